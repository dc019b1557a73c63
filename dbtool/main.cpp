// glyvanta-db: the command-line inspector of GLYVANTA's template database.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "dbtool/db_tool.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// A standard stream that was closed (">&-") is held open on /dev/null for
// reading: no file the tool opens takes its number, and a write to it fails
// as a write to a closed stream does.
void hold_closed_standard_streams() {
#if !defined(_WIN32)
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && open("/dev/null", O_RDONLY) != fd) return;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    hold_closed_standard_streams();
    // run() reports every failure, of the output too, on standard error.
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return glyvanta::dbtool::run(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::fputs("glyvanta-db: out of memory\n", stderr);
        return glyvanta::dbtool::status_error;
    }
}
