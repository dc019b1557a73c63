// glyvanta-db: the command-line inspector of GLYVANTA's template database.
#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "dbtool/db_tool.h"

int main(int argc, char** argv) {
    // run() reports every failure, of the output too, on standard error.
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return glyvanta::dbtool::run(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::fputs("glyvanta-db: out of memory\n", stderr);
        return glyvanta::dbtool::status_error;
    }
}
