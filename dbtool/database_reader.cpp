// Opening and counting the database for glyvanta-db's commands.
#include "dbtool/database_reader.h"

#include <cerrno>

#include "dbtool/command.h"

namespace glyvanta::dbtool {

std::FILE* open_database(const std::string& file) {
    std::FILE* stream = open_for_reading(file.c_str());
    if (stream) return stream;
    if (errno == ESPIPE)
        throw Failure(file +
                      ": a pipe or another stream that cannot be read again from its start; "
                      "glyvanta-db reads a database as recognition does, twice: give it the file itself");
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
