// A fresh, empty working directory for one test or benchmark, removed again
// afterwards; the process works in it while the object lives.
#pragma once

#include <filesystem>

namespace glyvanta::test_support {

class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

}  // namespace glyvanta::test_support
