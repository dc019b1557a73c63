// Reading and writing PNG files as rows of 8-bit RGB, for the tests and the
// benchmarks that compare pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace glyvanta::test_support {

bool read_png_rgb(const std::filesystem::path& path, std::vector<std::uint8_t>& rgb, int& width, int& height);
bool write_png_rgb(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgb, int width, int height);

}  // namespace glyvanta::test_support
