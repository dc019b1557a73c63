// A whole file's bytes, for tests that look at what the program wrote.
#pragma once

#include <filesystem>
#include <string>

namespace glyvanta::test_support {

// Empty when the file cannot be read.
std::string file_text(const std::filesystem::path& path);

}  // namespace glyvanta::test_support
