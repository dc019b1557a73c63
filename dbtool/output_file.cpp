// Output files written beside their place and renamed into it.
#include "dbtool/output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "dbtool/command.h"

namespace glyvanta::dbtool {

void write_whole(const std::string& path, const std::function<bool(const std::string& part)>& write) {
    std::FILE* part = nullptr;
    std::string part_name;
    for (unsigned n = 1; !part; ++n) {
        part_name = path + format(".part%u", n);
        // Created exclusively, so no file of another is overwritten.
        part = std::fopen(part_name.c_str(), "wbx");
        if (!part && (errno != EEXIST || n == 1000)) throw Failure(system_error(path));
    }
    std::fclose(part);
    std::error_code error;
    if (write(part_name)) {
        std::filesystem::rename(part_name, path, error);
        if (!error) return;
    } else {
        error = std::error_code(errno, std::generic_category());
    }
    std::error_code ignored;
    std::filesystem::remove(part_name, ignored);
    throw Failure(path + ": " + error.message());
}

}  // namespace glyvanta::dbtool
