// DataBase.dat and UserData.dat: opening, the text-stream rules, the record
// format, and appends that leave either the whole text or nothing.
#include "recog/database.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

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
    len_ = std::fread(buffer_, 1, sizeof buffer_, stream_);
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

bool append_and_close(std::FILE*& stream, const char* name, const char* text, std::size_t length) {
    std::error_code error;
    const std::uintmax_t length_before = std::filesystem::file_size(name, error);
    const bool can_cut = !error;
    // The bytes as they are stored, handed over whole: the stream is
    // unbuffered, so this is one write, and a crash leaves all or nothing.
    char stored[2 * record_text_length];
    std::size_t size = 0;
    bool written = length <= record_text_length;
    for (std::size_t k = 0; written && k < length; ++k) {
        if (text[k] == '\n') stored[size++] = '\r';
        stored[size++] = text[k];
    }
    // A pass that read the stream need not have reached its end; going there
    // makes the switch from reading to writing well defined.
    if (written) written = std::fseek(stream, 0, SEEK_END) == 0;
    if (written) written = std::fwrite(stored, 1, size, stream) == size;
    if (std::fflush(stream) != 0) written = false;
    if (std::ferror(stream)) written = false;
    if (std::fclose(stream) != 0) written = false;
    stream = nullptr;
    if (!written && can_cut) std::filesystem::resize_file(name, length_before, error);
    file_closed();
    return written;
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
    count_records(stream);
    char text[record_text_length];
    text[0] = character;
    text[1] = '=';
    std::memcpy(text + 2, cells, cell_count);
    text[record_text_length - 1] = '\n';
    return append_and_close(stream, database_file, text, record_text_length);
}

}  // namespace glyvanta
