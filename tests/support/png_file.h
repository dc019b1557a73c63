// Reading and writing PNG files as rows of 8-bit RGB, for the tests and the
// benchmarks that compare pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/machine.h"

namespace glyvanta::test_support {

bool read_png_rgb(const std::filesystem::path& path, std::vector<std::uint8_t>& rgb, int& width, int& height);
bool write_png_rgb(const std::filesystem::path& path, const std::vector<std::uint8_t>& rgb, int width, int height);

// A picture read back, its pixels by position.
struct RgbPicture {
    std::vector<std::uint8_t> rgb;
    int width = 0;
    int height = 0;
    platform::Rgb at(int px, int py) const {
        const auto k = static_cast<std::size_t>(3 * (py * width + px));
        return {rgb[k], rgb[k + 1], rgb[k + 2]};
    }
};

}  // namespace glyvanta::test_support
