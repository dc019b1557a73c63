// The program's two data files, DataBase.dat and UserData.dat, and the one
// place that knows how their bytes are read and written.
//
// Both are text streams in the DOS convention: a line end is stored as CR LF,
// a reader drops every CR wherever it stands and stops at a byte 0x1A.  The
// files are opened in binary mode and these rules are applied here, so every
// platform writes the same bytes (each line feed as CR LF, nothing else
// added or changed) and reads them back the same way.
//
// DataBase.dat is a plain sequence of template records of 629 bytes each: the
// taught character, "=", the 625 cells of the glyph matrix row by row, CR LF.
// A reader sees 628 characters of a record (the CR is dropped), and the
// number of records is the number of "=" a reader sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "common/grid.h"

namespace glyvanta {

inline constexpr char database_file[] = "DataBase.dat";
inline constexpr char user_file[] = "UserData.dat";

// ---- text streams ---------------------------------------------------------------

// The bytes with a meaning in a text stream: the line end CR LF, which a
// reader sees as LF alone; the end of the data, 0x1A; and 0xFF, which is -1
// as a signed 8-bit character and so ends recognition's count of records.
constexpr unsigned char carriage_return = 0x0D;
constexpr unsigned char line_feed = 0x0A;
constexpr unsigned char end_of_text = 0x1A;
constexpr unsigned char count_end = 0xFF;

// Reading and appending ("a+"): creates a missing file, fails on one that
// cannot be written.  Reading starts at the beginning of the file.
std::FILE* open_for_append(const char* name);
// Reading only ("r").
std::FILE* open_for_reading(const char* name);
// Both open the stream unbuffered: the readers below read it in blocks of
// their own, and each append reaches the system in one write.  Both fail,
// with errno ESPIPE where the system says so, on a file that cannot be read
// again from its start (a pipe, a FIFO, a terminal): its reads may wait for
// ever, and the records cannot be read twice.  open_for_reading refuses a
// FIFO before opening it, since opening one to read waits for a writer.

// Closes a stream the program holds and forgets it.
void close_stream(std::FILE*& stream);

// Reads a stream by the text rules, in bulk: CR bytes are dropped and a byte
// 0x1A ends the data.  Every result is the one that reading a character at a
// time through a DOS text stream gives.
//
// Before each block it reads, the reader lets the program end when the user
// has asked it to close (end_if_quit_asked): a file of any length, or one
// that never ends, holds nobody up.
class TextReader {
public:
    // Reads from the stream's current position, taken as byte offset
    // `start_offset` of the file.
    explicit TextReader(std::FILE* stream, std::uint64_t start_offset = 0);
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // The next character (0 … 255), or EOF at the end of the data.
    int get();
    // Up to `n` next characters into `out`; fewer only at the end of the data.
    // Returns how many were read.  With `offsets`, the byte offset in the
    // file of each character read goes there too.
    std::size_t read(char* out, std::size_t n, std::uint64_t* offsets = nullptr);
    // A pass to the end that holds each character as a signed 8-bit value and
    // compares it with -1, so that a byte 0xFF ends it as the end of the data
    // does.  Returns how many characters `wanted` it saw (never a CR).
    std::uint64_t count_to_signed_end(char wanted);
    // A pass to the end that compares the full result of each read with EOF,
    // so that a byte 0xFF does not end it.
    void skip_to_end();
    // Byte offset in the file of the next byte not yet consumed.
    std::uint64_t offset() const { return base_ + pos_; }
    // Whether the data has ended (end of file, a read error or a byte 0x1A).
    bool at_end();

private:
    bool refill();

    std::FILE* stream_;
    std::uint64_t base_;  // file offset of buffer_[0]
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool last_chunk_ = false;
    unsigned char buffer_[32 * 1024];
};

// How long an append waits for another program's lock on the file before it
// gives up and reports the write as failed.
constexpr std::uint32_t append_lock_wait_ms = 2000;

// The reading pass an append makes to the end of its stream before it writes:
// teaching's count of the records, Store's read to the end.
using AppendPass = void (*)(std::FILE* stream);

// Appends `length` characters (at most record_text_length) to the data file
// `name`, open in `stream` (open_for_append), whole or not at all, so that two
// programs appending to one file never tear each other's records:
//   - takes the file's exclusive lock for the whole append, waiting at most
//     append_lock_wait_ms for another program that holds it;
//   - makes the reading pass `pass`, then measures the file on its descriptor;
//   - reserves the room where the file system can, so that a full disk or the
//     file size limit is found before any byte is written;
//   - writes the text as a text stream stores it (each line feed as CR LF) in
//     one write, and syncs the file to the disk (and its folder too when the
//     file was empty: it may just have been created);
//   - on any failure cuts the file back to its length before, still locked;
//   - checks that `name` still leads to the file written.  When another file
//     has taken the name (or none has), the text is taken back out of the old
//     file and appended once more to the file the name leads to now.
// Returns whether the file that `name` leads to holds the text.  The stream
// is closed and null afterwards.  `before_cut_back`, when given, is called
// between a failed write and its cut-back (a seam for tests).
bool append_and_close(std::FILE*& stream, const char* name, const char* text, std::size_t length, AppendPass pass,
                      void (*before_cut_back)() = nullptr);

// ---- template records ------------------------------------------------------------

// The characters teaching accepts, and so the only ones a taught record
// holds: a letter or a digit.
constexpr bool is_letter_or_digit(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A record as a reader sees it: the character, "=", the cells, a line feed
// (628 characters).
constexpr std::size_t record_text_length = 1 + 1 + cell_count + 1;
// A record as it stands in a file written by teaching, its line feed stored
// as CR LF (629 bytes).
constexpr std::size_t record_length = record_text_length + 1;

struct TemplateRecord {
    char text[record_text_length];
    // How many of the characters came from the file: fewer than all only for
    // a record that the end of the data cuts short.
    std::size_t characters = 0;
    // Byte offsets in the file where reading the record began and ended.
    std::uint64_t begin = 0;
    std::uint64_t end = 0;

    char character() const { return text[0]; }
    char separator() const { return text[1]; }
    const char* cells() const { return text + 2; }
    char line_end() const { return text[record_text_length - 1]; }
};

// ---- the records as recognition sees them ----------------------------------------
//
// Recognition sees the records of a file thus: the counting pass over one
// stream, then read_records of that many over a second stream from the
// file's start.  Recognition, glyvanta-db and the database check all read the
// records through these.

// The counting pass: the number of "=" before the end of the data or a byte
// 0xFF, counted in a type wide enough for any file.
std::uint64_t count_records(TextReader& in);
// The counting pass over a stream from its current position.
std::uint64_t count_records(std::FILE* stream);
// The reading pass, one record: 628 characters whatever they hold; past the
// end of the data each read gives -1, kept as the byte 0xFF.  With `offsets`
// (room for record_text_length), the byte offset of each character that
// came from the file goes there too.
void read_record(TextReader& in, TemplateRecord& record, std::uint64_t* offsets = nullptr);
// The reading pass: `count` records from the stream's current position, the
// file's start, in file order; calls visit(number, record) for each, numbered
// from 1.  A visit that returns false ends the pass there.
template <typename Visit>
void read_records(std::FILE* stream, std::uint64_t count, Visit&& visit) {
    TextReader in(stream);
    TemplateRecord record;
    for (std::uint64_t n = 1; n <= count; ++n) {
        read_record(in, record);
        if (!visit(n, static_cast<const TemplateRecord&>(record))) return;
    }
}

// Teaching's append on a stream of DataBase.dat opened with open_for_append:
// the counting pass to the end, then the record of `character` and `cells`
// (625, row-major) at the end of the file, then the close, as
// append_and_close does it.  Whole or not at all; returns whether written.
bool append_record(std::FILE*& stream, char character, const char* cells);

// Store's reading pass: to the end, a byte 0xFF included.
void read_to_end(std::FILE* stream);

}  // namespace glyvanta
