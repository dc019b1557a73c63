/*
 * Moves the whole process into a new temporary directory, then back before deleting it, so
 * overlapping objects must end in reverse order.
 */
#include "tests/support/temp_work_dir.h"

#include <cstdio>
#include <random>
#include <system_error>

namespace glyvanta::test_support {

TempWorkDir::TempWorkDir() : previous_(std::filesystem::current_path()) {
    std::random_device entropy;
    std::mt19937_64 generator(entropy());
    for (;;) {
        char name[64];
        std::snprintf(name, sizeof name, "glyvanta-test-%016llx", static_cast<unsigned long long>(generator()));
        path_ = std::filesystem::temp_directory_path() / name;
        // False means the directory already exists, so another name is drawn; other errors throw.
        if (std::filesystem::create_directory(path_)) break;
    }
    std::filesystem::current_path(path_);
}

TempWorkDir::~TempWorkDir() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Restores owner rights a test may have removed, which would block deletion.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace glyvanta::test_support
