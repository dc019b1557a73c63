/*
 * Checks how screenshots are named, numbered and written. save_screenshot takes a directory, picks
 * the lowest free number there and returns the path it wrote, or an empty path when it cannot
 * write. One test reads the PNG back and compares it with the picture the headless host shows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/screenshot_file.h"
#include "support/golden.h"
#include "support/program_run.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::test_support {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotFile, NamesCountFromOneInFourDigits) {
    // Four digits is a minimum width: 42 is padded to 0042, while 12345 keeps all five.
    EXPECT_EQ(platform::screenshot_name(1), fs::path("GLYVANTA-0001.png"));
    EXPECT_EQ(platform::screenshot_name(42), fs::path("GLYVANTA-0042.png"));
    EXPECT_EQ(platform::screenshot_name(12345), fs::path("GLYVANTA-12345.png"));
}

TEST(ScreenshotFile, TakesTheFirstFreeNumberAndNeverOverwrites) {
    test_support::TempWorkDir dir;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first save looks for a number.
    std::ofstream("GLYVANTA-0002.png") << "kept";
    // A braced list is evaluated from left to right, so the saves run in this order and take 1, 3
    // and 4, stepping over the kept 2.
    const fs::path saved[] = {platform::save_screenshot({}), platform::save_screenshot({}),
                              platform::save_screenshot({})};
    EXPECT_EQ(saved[0], fs::path("GLYVANTA-0001.png"));
    EXPECT_EQ(saved[1], fs::path("GLYVANTA-0003.png"));
    EXPECT_EQ(saved[2], fs::path("GLYVANTA-0004.png"));
    std::ifstream kept("GLYVANTA-0002.png");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "kept");
    // A gap left by a deleted screenshot is filled first.
    fs::remove("GLYVANTA-0001.png");
    EXPECT_EQ(platform::save_screenshot({}), fs::path("GLYVANTA-0001.png"));
}

TEST(ScreenshotFile, IsTheScreenThroughThePaletteWithoutThePointer) {
    test_support::TempWorkDir dir;
    headless::HeadlessHost host;
    fs::path saved;
    int px = 0, py = 0;
    host.run([&] {
        start_platform();
        setbkcolor(1);
        setfillstyle(SOLID_FILL, 8);
        bar(100, 100, 300, 200);
        // Without a visible pointer its absence from the file would prove nothing. A failure here
        // leaves only the lambda, and saved stays empty for the check after the run.
        ASSERT_TRUE(platform::pointer_visible());
        px = platform::pointer_x();
        py = platform::pointer_y();
        saved = platform::save_screenshot(dir.path());
    });
    ASSERT_EQ(saved, dir.path() / "GLYVANTA-0001.png");
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(read_png_rgb(saved, rgb, width, height));
    // The size is settled first, because the pixel index at the end is computed from width.
    ASSERT_EQ(width, platform::screen_width);
    ASSERT_EQ(height, platform::screen_height);
    std::vector<platform::Rgb> picture;
    // Three bytes make one pixel, so byte k = 3 begins the second one.
    for (std::size_t k = 0; k + 2 < rgb.size(); k += 3) picture.push_back({rgb[k], rgb[k + 1], rgb[k + 2]});
    EXPECT_EQ(picture, host.shown_picture());
    // Where the arrow's black tip stands, the picture shows the background.
    EXPECT_EQ(picture[static_cast<std::size_t>(py * width + px)], (platform::Rgb{0, 0, 170}));
}

TEST(ScreenshotFile, DirectoryThatCannotHoldItGivesNoPath) {
    test_support::TempWorkDir dir;
    EXPECT_EQ(platform::save_screenshot("no/such/folder"), fs::path());
}

}  // namespace
}  // namespace glyvanta::test_support
