/*
 * Checks the arithmetic that places a 640 by 480 screen in a window of another size. It covers the
 * whole-number scale for opening the window, the centred box with bars around it, and the way back
 * from a window position to a screen pixel. The last test feeds the box from letterbox into
 * screen_x and screen_y, so an error in the box shows up there too.
 */
#include <gtest/gtest.h>

#include "hosts/common/screen_geometry.h"

namespace glyvanta::hosts {
namespace {

TEST(ScreenGeometry, OpensAtTheLargestWholeScaleThatFits) {
    struct Case {
        int width, height, scale;
    };
    // The tighter direction decides: 1920 x 1040 has room for 3 widths but just 2 heights, so the
    // scale is 2. At 1279 one pixel is missing for scale 2. An area smaller than the screen, such
    // as 320 x 200, still gets 1.
    for (const Case& c : {Case{1024, 768, 1}, Case{1279, 960, 1}, Case{1280, 960, 2}, Case{1920, 1040, 2},
                          Case{2560, 1440, 3}, Case{3840, 2100, 4}, Case{800, 600, 1}, Case{320, 200, 1}}) {
        EXPECT_EQ(opening_scale(c.width, c.height), c.scale) << c.width << " x " << c.height;
    }
}

TEST(ScreenGeometry, TheLetterboxKeepsTheAspectRatioCentred) {
    struct Case {
        int width, height;
        Letterbox box;
    };
    // At 1000 x 480 the height limits the picture to 640 wide, and the 360 spare columns split
    // into 180 on either side. At 801 the odd spare column halves to 0, so the box starts at the
    // left edge. A window of size 0 gets the full-size box, never an empty one.
    for (const Case& c :
         {Case{640, 480, {0, 0, 640, 480}}, Case{1280, 960, {0, 0, 1280, 960}}, Case{1000, 480, {180, 0, 640, 480}},
          Case{640, 600, {0, 60, 640, 480}}, Case{1920, 1080, {240, 0, 1440, 1080}}, Case{801, 600, {0, 0, 800, 600}},
          Case{0, 0, {0, 0, 640, 480}}}) {
        EXPECT_EQ(letterbox(c.width, c.height), c.box) << c.width << " x " << c.height;
    }
}

TEST(ScreenGeometry, WindowPositionsMapOntoTheScreenPixelUnderThem) {
    struct Case {
        int width, height, window_x, window_y, x, y;
    };
    // Division has to round down, not towards zero. At 1480 x 960 the scale is 2 and the box
    // starts at 100, so position 99 is half a pixel left of it. Rounding towards zero would give
    // pixel 0, inside the screen; rounding down gives -1.
    for (const Case& c : {
             Case{640, 480, 0, 0, 0, 0},
             Case{640, 480, 639, 479, 639, 479},
             Case{1280, 960, 1, 1, 0, 0},
             Case{1280, 960, 2, 3, 1, 1},
             Case{1280, 960, 1279, 959, 639, 479},
             // Bars on the left and right: their positions fall outside the screen.
             Case{1000, 480, 180, 10, 0, 10},
             Case{1000, 480, 179, 10, -1, 10},
             Case{1000, 480, 819, 10, 639, 10},
             Case{1000, 480, 820, 10, 640, 10},
             // Bars above and below.
             Case{640, 600, 5, 60, 5, 0},
             Case{640, 600, 5, 59, 5, -1},
             Case{640, 600, 5, 539, 5, 479},
             Case{640, 600, 5, 540, 5, 480},
             // A scale of 2.25.
             Case{1440, 1080, 1439, 1079, 639, 479},
             Case{1440, 1080, 720, 540, 320, 240},
             // Scales 2 and 3 with bars: a position left of or above the screen
             // lies in the scaled square of the pixel -1 (or -2), though its
             // distance from the screen is no whole number of pixels.
             Case{1480, 960, 99, 10, -1, 5},
             Case{1480, 960, 98, 10, -1, 5},
             Case{1480, 960, 97, 10, -2, 5},
             Case{1280, 1060, 10, 49, 5, -1},
             Case{1280, 1060, 10, 47, 5, -2},
             Case{2120, 1440, 99, 10, -1, 3},
             Case{2120, 1440, 97, 10, -1, 3},
             Case{2120, 1440, 96, 10, -2, 3},
             Case{1920, 1540, 10, 49, 3, -1},
             Case{1920, 1540, 10, 46, 3, -2},
         }) {
        const Letterbox box = letterbox(c.width, c.height);
        EXPECT_EQ(screen_x(box, c.window_x), c.x) << c.width << " x " << c.height << " at " << c.window_x;
        EXPECT_EQ(screen_y(box, c.window_y), c.y) << c.width << " x " << c.height << " at " << c.window_y;
    }
}

}  // namespace
}  // namespace glyvanta::hosts
