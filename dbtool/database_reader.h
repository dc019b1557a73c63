// The database as recognition reads it, for the commands of glyvanta-db: a
// pass that counts the records, then a pass that reads that many.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "recog/database.h"

namespace glyvanta::dbtool {

// Opens the database to read it.  A file that cannot be read twice (a pipe)
// is refused before any read; a failure throws Failure.
std::FILE* open_database(const std::string& file);

// Closes the stream; throws Failure when reading it failed (reading a folder, say).
void close_after_reading(std::FILE*& stream, const std::string& file, bool failed);

// The database opened and its records counted by recognition's counting
// pass; read() is then the reading pass over the same stream from its start.
class Database {
public:
    explicit Database(const std::string& file);
    // The database open in `stream` (seekable, at its start), which the
    // object closes when it goes; `name` names it in failures.
    Database(std::FILE* stream, const std::string& name);
    ~Database() { close_stream(stream_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::uint64_t count() const { return count_; }

    // Calls `visit(number, record)` for the records, numbered from 1, until
    // it returns false.
    template <typename Visit>
    void read(Visit visit) {
        read_records(stream_, count_, visit);
        if (std::ferror(stream_)) close_after_reading(stream_, file_, true);
    }

    // The stream, for reading on past the counted records.
    std::FILE* stream() const { return stream_; }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::FILE* stream_ = nullptr;
    std::uint64_t count_ = 0;
};

}  // namespace glyvanta::dbtool
