// A screenshot of the program's screen, read back into the framebuffer as
// colour indices, so that the program's own capture can run on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace glyvanta::dbtool {

struct ScreenshotLoad {
    // Empty when the picture was loaded; otherwise why not.
    std::string error;
    // Pixels whose colour is none of the palette's sixteen.
    long unmatched = 0;
};

// Reads a 640 × 480 PNG and puts each pixel into the framebuffer of a fresh
// platform and workbench (load_screenshot_pixels) as the
// first palette index that shows its colour.  Index 0 shows the background
// colour, which is another index's colour too (blue on the workbench): such
// a pixel reads as the lower index, and neither is ever the ink or the
// background of a drawing.  A colour outside the palette reads as index 0.
ScreenshotLoad load_screenshot(const std::string& path);

// The same for a screenshot already decoded: 640 × 480 pixels of `channels`
// bytes (red, green, blue, then any others), row-major, on the screen of a
// fresh platform (platform::reset()) and workbench (reset_workbench_state()),
// as rank captures a drawing.  The page's "Why?" gives the program's screen so.
ScreenshotLoad load_screenshot_pixels(const std::uint8_t* pixels, std::size_t channels);

}  // namespace glyvanta::dbtool
