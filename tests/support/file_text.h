// A whole file's bytes, for tests that look at what the program wrote or
// craft what it reads.
#pragma once

#include <filesystem>
#include <string>

namespace glyvanta::test_support {

// Empty when the file cannot be read.
std::string file_text(const std::filesystem::path& path);

// Writes `bytes` as the whole file, replacing what it held.
void write_file_text(const std::filesystem::path& path, const std::string& bytes);

}  // namespace glyvanta::test_support
