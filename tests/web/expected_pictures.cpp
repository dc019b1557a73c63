// Writes what the browser tests expect (tests/web/web_journeys.h).
//
//   glyvanta_web_expected OUT
#include <cstdio>
#include <filesystem>

#include "tests/web/web_journeys.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyvanta_web_expected OUT\n");
        return 2;
    }
    glyvanta::web_test::write_web_journeys(std::filesystem::absolute(argv[1]));
    return 0;
}
