// DataBase.dat and UserData.dat: opening, the text-stream rules, the record
// format, and appends that leave either the whole text or nothing.
#include "recog/database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/data_file.h"
#include "platform/platform.h"

namespace glyvanta {

namespace {

// Unbuffered, and at its start, which only a stream that can go back there has.
std::FILE* opened_unbuffered(std::FILE* stream) {
    if (!stream) return nullptr;
    if (std::setvbuf(stream, nullptr, _IONBF, 0) == 0 && std::fseek(stream, 0, SEEK_SET) == 0) return stream;
    const int error = errno;
    std::fclose(stream);
    errno = error;
    return nullptr;
}

// A stream that did not open is over for the host as a closed one is; errno
// still says why it did not open.
std::FILE* opened_or_over(std::FILE* stream) {
    if (stream) return stream;
    const int error = errno;
    file_closed();
    errno = error;
    return nullptr;
}

}  // namespace

std::FILE* open_for_append(const char* name) {
    file_opening(name, true);
    return opened_or_over(opened_unbuffered(std::fopen(name, "a+b")));
}

std::FILE* open_for_reading(const char* name) {
    file_opening(name, false);
    // Opening a FIFO to read waits for a writer, perhaps for ever: it is
    // refused before it is opened.
    std::error_code error;
    if (std::filesystem::status(name, error).type() == std::filesystem::file_type::fifo) {
        errno = ESPIPE;
        return opened_or_over(nullptr);
    }
    return opened_or_over(opened_unbuffered(std::fopen(name, "rb")));
}

void close_stream(std::FILE*& stream) {
    if (!stream) return;
    std::fclose(stream);
    stream = nullptr;
    file_closed();
}

// ---- TextReader -----------------------------------------------------------------

TextReader::TextReader(std::FILE* stream, std::uint64_t start_offset) : stream_(stream), base_(start_offset) {}

bool TextReader::refill() {
    if (pos_ < len_) return true;
    if (last_chunk_) return false;
    base_ += len_;
    pos_ = 0;
    end_if_quit_asked();
    len_ = platform::read_fully(stream_, buffer_, sizeof buffer_);
    if (len_ < sizeof buffer_) last_chunk_ = true;  // end of file or a read error
    if (const void* stop = std::memchr(buffer_, end_of_text, len_)) {
        len_ = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - buffer_);
        last_chunk_ = true;
    }
    return len_ > 0;
}

bool TextReader::at_end() {
    for (;;) {
        if (!refill()) return true;
        if (buffer_[pos_] != carriage_return) return false;
        ++pos_;
    }
}

int TextReader::get() {
    if (at_end()) return EOF;
    return buffer_[pos_++];
}

std::size_t TextReader::read(char* out, std::size_t n, std::uint64_t* offsets) {
    std::size_t got = 0;
    while (got < n && refill()) {
        std::size_t run = std::min(n - got, len_ - pos_);
        const unsigned char* from = buffer_ + pos_;
        const std::uint64_t from_offset = offset();
        if (const void* cr = std::memchr(from, carriage_return, run)) {
            run = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - from);
            ++pos_;  // the CR itself, dropped
        }
        if (offsets)
            for (std::size_t k = 0; k < run; ++k) offsets[got + k] = from_offset + k;
        std::memcpy(out + got, from, run);
        got += run;
        pos_ += run;
    }
    return got;
}

std::uint64_t TextReader::count_to_signed_end(char wanted) {
    std::uint64_t seen = 0;
    while (refill()) {
        const unsigned char* from = buffer_ + pos_;
        std::size_t run = len_ - pos_;
        const void* stop = std::memchr(from, count_end, run);
        if (stop) run = static_cast<std::size_t>(static_cast<const unsigned char*>(stop) - from);
        seen += static_cast<std::uint64_t>(std::count(from, from + run, static_cast<unsigned char>(wanted)));
        pos_ += run;
        if (stop) {
            ++pos_;
            break;
        }
    }
    return seen;
}

void TextReader::skip_to_end() {
    while (refill()) pos_ = len_;
}

// ---- appending ------------------------------------------------------------------

namespace {

// What one try of an append came to.
enum class Appended { to_the_named_file, taken_back, failed };

// The text as a text stream stores it, each line feed as CR LF; its size.
std::size_t stored_form(const char* text, std::size_t length, char (&stored)[2 * record_text_length]) {
    std::size_t size = 0;
    for (std::size_t k = 0; k < length; ++k) {
        if (text[k] == '\n') stored[size++] = '\r';
        stored[size++] = text[k];
    }
    return size;
}

// Cuts the file back to `length`, trying again when the first cut-back fails:
// a record left behind a failure notice would be taught twice by the next try.
void cut_back_surely(std::FILE* stream, std::uint64_t length) {
    for (int tries = 0; tries < 3; ++tries)
        if (platform::cut_back(stream, length)) return;
}

// One try on the open stream: under the lock, the pass, the write of
// `stored` in one piece, the sync, and on failure the cut-back.
Appended append_once(std::FILE* stream, const char* name, const char* stored, std::size_t size, AppendPass pass,
                     void (*before_cut_back)()) {
    if (!platform::lock_exclusive(stream, append_lock_wait_ms)) return Appended::failed;
    pass(stream);
    std::uint64_t before = 0;
    if (!platform::file_length(stream, before)) return Appended::failed;
    if (platform::reserve(stream, before, size) == platform::Reservation::no_room) return Appended::failed;
    // A pass that read the stream need not have reached its end; going there
    // makes the switch from reading to writing well defined.  The stream is
    // unbuffered, so the text is one write, and a crash leaves all or nothing.
    bool written = std::fseek(stream, 0, SEEK_END) == 0 && platform::write_fully(stream, stored, size);
    if (std::fflush(stream) != 0 || std::ferror(stream)) written = false;
    if (written) written = platform::sync_data(stream) && (before > 0 || platform::sync_folder_of(name));
    if (!written) {
        if (before_cut_back) before_cut_back();
        cut_back_surely(stream, before);
        return Appended::failed;
    }
    if (platform::names_file_of(name, stream)) return Appended::to_the_named_file;
    // The name was given to another file, or taken away, meanwhile: the text
    // leaves the file that nobody sees by that name any more.
    cut_back_surely(stream, before);
    return Appended::taken_back;
}

}  // namespace

bool append_and_close(std::FILE*& stream, const char* name, const char* text, std::size_t length, AppendPass pass,
                      void (*before_cut_back)()) {
    char stored[2 * record_text_length];
    const bool fits = length <= record_text_length;
    const std::size_t size = fits ? stored_form(text, length, stored) : 0;
    for (int tries = 1;; ++tries) {
        const Appended result = fits ? append_once(stream, name, stored, size, pass, before_cut_back)
                                     : Appended::failed;
        close_stream(stream);
        if (result != Appended::taken_back) return result == Appended::to_the_named_file;
        // Once more to the file the name leads to now; a name that keeps
        // changing hands is a failure.
        if (tries == 2) return false;
        stream = open_for_append(name);
        if (!stream) return false;
    }
}

// ---- template records -------------------------------------------------------------

std::uint64_t count_records(TextReader& in) { return in.count_to_signed_end('='); }

std::uint64_t count_records(std::FILE* stream) {
    TextReader in(stream);
    return count_records(in);
}

void read_record(TextReader& in, TemplateRecord& record, std::uint64_t* offsets) {
    record.begin = in.offset();
    const std::size_t got = in.read(record.text, record_text_length, offsets);
    std::memset(record.text + got, static_cast<char>(count_end), record_text_length - got);
    record.characters = got;
    record.end = in.offset();
}

bool append_record(std::FILE*& stream, char character, const char* cells) {
    char text[record_text_length];
    text[0] = character;
    text[1] = '=';
    std::memcpy(text + 2, cells, cell_count);
    text[record_text_length - 1] = '\n';
    return append_and_close(stream, database_file, text, record_text_length,
                            [](std::FILE* to_count) { count_records(to_count); });
}

void read_to_end(std::FILE* stream) {
    TextReader to_end(stream);
    to_end.skip_to_end();
}

}  // namespace glyvanta
