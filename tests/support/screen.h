// Looking at the framebuffer in tests: the box around the pixels of one
// colour, pixel sets, and golden pictures kept as PNG files in tests/data.
//
// A golden picture is compared as the screen shows it (palette and
// background applied).  Run the tests with GLYVANTA_UPDATE_GOLDEN=1 to write
// the golden files afresh from the current drawing, then look at them.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace glyvanta::test_support {

// The smallest rectangle holding every pixel that `wanted` accepts, edges
// included; empty when there is none.
struct PixelBox {
    int left = platform::screen_width;
    int top = platform::screen_height;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left; }
};

inline PixelBox box_where(const std::function<bool(std::uint8_t)>& wanted) {
    PixelBox box;
    const std::uint8_t* pixels = platform::framebuffer();
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x)
            if (wanted(pixels[y * platform::screen_width + x])) {
                if (x < box.left) box.left = x;
                if (x > box.right) box.right = x;
                if (y < box.top) box.top = y;
                if (y > box.bottom) box.bottom = y;
            }
    return box;
}

// The box around the pixels that are not background (index 0).
inline PixelBox ink_box() {
    return box_where([](std::uint8_t c) { return c != 0; });
}

inline int count_where(const std::function<bool(std::uint8_t)>& wanted) {
    int count = 0;
    const std::uint8_t* pixels = platform::framebuffer();
    for (int k = 0; k < platform::screen_width * platform::screen_height; ++k) count += wanted(pixels[k]);
    return count;
}

// The framebuffer's colour indices, row-major.
inline std::vector<std::uint8_t> screen_indices() {
    const std::uint8_t* pixels = platform::framebuffer();
    return {pixels, pixels + platform::screen_width * platform::screen_height};
}

// An RGB picture read from a PNG file (8-bit RGB, as write_png makes them).
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<platform::Rgb> pixels;
    platform::Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline bool read_png(const std::string& path, RgbPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.clear();
    for (std::size_t k = 0; k + 2 < bytes.size(); k += 3) picture.pixels.push_back({bytes[k], bytes[k + 1], bytes[k + 2]});
    return true;
}

// Whether the screen as shown equals tests/data/NAME.png; reports the first
// differing pixel and the number of differences.
inline ::testing::AssertionResult matches_golden(const std::string& name) {
    const std::string path = std::string(GLYVANTA_TEST_DATA_DIR) + "/" + name + ".png";
    if (std::getenv("GLYVANTA_UPDATE_GOLDEN")) {
        if (!platform::write_png(path.c_str())) return ::testing::AssertionFailure() << "cannot write " << path;
        return ::testing::AssertionSuccess() << "wrote " << path;
    }
    RgbPicture golden;
    if (!read_png(path, golden))
        return ::testing::AssertionFailure() << "cannot read " << path
                                             << " (GLYVANTA_UPDATE_GOLDEN=1 writes it)";
    if (golden.width != platform::screen_width || golden.height != platform::screen_height)
        return ::testing::AssertionFailure() << path << " is " << golden.width << " x " << golden.height;
    const std::uint8_t* pixels = platform::framebuffer();
    int differences = 0, first_x = -1, first_y = -1;
    for (int y = 0; y < golden.height; ++y)
        for (int x = 0; x < golden.width; ++x)
            if (!(platform::shown_colour(pixels[y * golden.width + x]) == golden.at(x, y))) {
                if (differences++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
    if (differences == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences << " pixels differ from " << path << ", the first at ("
                                         << first_x << ", " << first_y << ")";
}

}  // namespace glyvanta::test_support
