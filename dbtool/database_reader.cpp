// Opening and counting the database for glyvanta-db's commands.
#include "dbtool/database_reader.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "dbtool/command.h"
#include "dbtool/whole_file.h"

namespace glyvanta::dbtool {

namespace {

namespace fs = std::filesystem;

const char pipe_refusal[] =
    ": a pipe or another stream that cannot be read again from its start; "
    "glyvanta-db reads a database as recognition does, twice: give it the file itself";

// Anything but a regular file is refused before it is opened: a FIFO would
// keep the opening waiting, a device such as /dev/zero would never end.
void refuse_unless_regular(const std::string& file) {
    const fs::file_type type = status_of(file).type();
    if (type == fs::file_type::fifo) throw Failure(file + pipe_refusal);
    if (type != fs::file_type::regular && type != fs::file_type::not_found)
        throw Failure(file + ": " + file_kind(type) +
                      ", not a regular file; glyvanta-db reads a database file, to its end, twice");
}

}  // namespace

std::FILE* open_database(const std::string& file) {
    refuse_unless_regular(file);
    std::FILE* stream = open_for_reading(file.c_str());
    if (stream) return stream;
    if (errno == ESPIPE) throw Failure(file + pipe_refusal);
    throw Failure(system_error(file));
}

void close_after_reading(std::FILE*& stream, const std::string& file, bool failed) {
    const int error = errno;
    close_stream(stream);
    if (failed) throw Failure(system_error(file, error));
}

Database::Database(const std::string& file) : Database(open_database(file), file) {}

Database::Database(std::FILE* stream, const std::string& name) : file_(name), stream_(stream) {
    count_ = count_records(stream_);
    if (std::ferror(stream_) || std::fseek(stream_, 0, SEEK_SET) != 0) close_after_reading(stream_, file_, true);
}

}  // namespace glyvanta::dbtool
