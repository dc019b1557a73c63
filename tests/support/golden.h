// Comparing the headless framebuffer with a golden picture, a PNG file under
// tests/data/golden.  With GLYVANTA_UPDATE_GOLDEN=1 in the environment the
// golden files are written from the framebuffer instead, and every test that
// renews one reports itself skipped: it compared nothing.  GLYVANTA_GOLDEN_DIR
// names another folder to read and write them in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "tests/support/png_file.h"

namespace glyvanta::test_support {

inline std::filesystem::path golden_path(const std::string& name) {
    const char* dir = std::getenv("GLYVANTA_GOLDEN_DIR");
    if (dir != nullptr && *dir != '\0') return std::filesystem::path(dir) / (name + ".png");
    return std::filesystem::path(GLYVANTA_TEST_DATA_DIR) / "golden" / (name + ".png");
}

// Marks the running test skipped (failed, if anything else in it fails): a
// renewal compares nothing, so it never passes.
inline void report_renewed(const std::filesystem::path& golden) {
    [&] { GTEST_SKIP() << "renewed " << golden << "; run the test again without GLYVANTA_UPDATE_GOLDEN to compare"; }();
}

// Whether the picture on the screen now equals the golden `name`, pixel for
// pixel.  On a difference the picture is written next to the temporary files
// for a look, and the first differing pixel is named.
// Whether GLYVANTA_UPDATE_GOLDEN=1 asks for the golden pictures to be renewed.
inline bool renewing_golden() {
    const char* update = std::getenv("GLYVANTA_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

inline ::testing::AssertionResult matches_golden(const headless::HeadlessHost& host, const std::string& name) {
    const std::filesystem::path golden = golden_path(name);
    if (renewing_golden()) {
        std::filesystem::create_directories(golden.parent_path());
        if (!host.save_png(golden)) return ::testing::AssertionFailure() << "cannot write " << golden;
        report_renewed(golden);
        return ::testing::AssertionSuccess();
    }
    std::vector<std::uint8_t> expected;
    int width = 0;
    int height = 0;
    if (!read_png_rgb(golden, expected, width, height))
        return ::testing::AssertionFailure() << "cannot read " << golden;
    if (width != platform::screen_width || height != platform::screen_height)
        return ::testing::AssertionFailure() << golden << " is " << width << " x " << height;
    const std::vector<platform::Rgb> actual = host.shown_picture();
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t k = 0; k < actual.size(); ++k) {
        if (actual[k] == platform::Rgb{expected[3 * k], expected[3 * k + 1], expected[3 * k + 2]}) continue;
        if (differing++ == 0) first = k;
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    const std::filesystem::path seen = std::filesystem::temp_directory_path() / ("glyvanta-actual-" + name + ".png");
    host.save_png(seen);
    return ::testing::AssertionFailure() << differing << " pixels differ from " << golden << ", the first at ("
                                         << first % platform::screen_width << ", " << first / platform::screen_width
                                         << "); the picture is " << seen;
}

// The same for a PNG file that a command wrote (of any size): renewing copies
// it to the golden `name`; a difference names the first differing pixel.
inline ::testing::AssertionResult file_matches_golden(const std::filesystem::path& picture, const std::string& name) {
    const std::filesystem::path golden = golden_path(name);
    if (renewing_golden()) {
        std::filesystem::create_directories(golden.parent_path());
        std::error_code error;
        if (!std::filesystem::copy_file(picture, golden, std::filesystem::copy_options::overwrite_existing, error))
            return ::testing::AssertionFailure() << "cannot write " << golden << ": " << error.message();
        report_renewed(golden);
        return ::testing::AssertionSuccess();
    }
    std::vector<std::uint8_t> expected, actual;
    int width = 0, height = 0, actual_width = 0, actual_height = 0;
    if (!read_png_rgb(golden, expected, width, height))
        return ::testing::AssertionFailure() << "cannot read " << golden;
    if (!read_png_rgb(picture, actual, actual_width, actual_height))
        return ::testing::AssertionFailure() << "cannot read " << picture;
    const std::filesystem::path seen = std::filesystem::temp_directory_path() / ("glyvanta-actual-" + name + ".png");
    std::error_code ignored;
    if (actual_width != width || actual_height != height) {
        std::filesystem::copy_file(picture, seen, std::filesystem::copy_options::overwrite_existing, ignored);
        return ::testing::AssertionFailure()
               << picture << " is " << actual_width << " x " << actual_height << ", " << golden << " " << width << " x "
               << height << "; the picture is " << seen;
    }
    const auto first = std::mismatch(actual.begin(), actual.end(), expected.begin()).first;
    if (first == actual.end()) return ::testing::AssertionSuccess();
    std::filesystem::copy_file(picture, seen, std::filesystem::copy_options::overwrite_existing, ignored);
    const auto pixel = static_cast<int>((first - actual.begin()) / 3);
    return ::testing::AssertionFailure() << picture << " differs from " << golden << ", first at (" << pixel % width
                                         << ", " << pixel / width << "); the picture is " << seen;
}

}  // namespace glyvanta::test_support
