// glyvanta-db: the command-line inspector of GLYVANTA's template database.
#include <iostream>
#include <string>
#include <vector>

#include "dbtool/db_tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = glyvanta::dbtool::run(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : glyvanta::dbtool::status_error;
}
