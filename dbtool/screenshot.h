// A screenshot of the program's screen, read back into the framebuffer as
// colour indices, so that the program's own capture can run on it.
#pragma once

#include <string>

namespace glyvanta::dbtool {

struct ScreenshotLoad {
    // Empty when the picture was loaded; otherwise why not.
    std::string error;
    // Pixels whose colour is none of the palette's sixteen.
    long unmatched = 0;
};

// Reads a 640 × 480 PNG and puts each pixel into the framebuffer as the
// first palette index that shows its colour.  Index 0 shows the background
// colour, which is another index's colour too (blue on the workbench): such
// a pixel reads as the lower index, and neither is ever the ink or the
// background of a drawing.  A colour outside the palette reads as index 0.
ScreenshotLoad load_screenshot(const std::string& path);

}  // namespace glyvanta::dbtool
