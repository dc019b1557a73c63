// Inside the graphics surface: its state and the pixel-level helpers that the
// primitives and the text renderer share.  Not for the program's code.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace glyvanta::platform::detail {

struct Viewport {
    int left = 0;
    int top = 0;
    int right = screen_width - 1;
    int bottom = screen_height - 1;
    bool clip = true;
};

struct Surface {
    std::uint8_t pixels[screen_width * screen_height] = {};
    bool active = false;
    std::int16_t result = 0;
    Viewport viewport;
    int colour = 15;
    int background = 0;
    int line_style = 0;
    int thickness = 1;
    int fill_pattern = 1;
    int fill_colour = 15;
    int font = 0;
    int direction = 0;
    int char_size = 1;
    std::uint64_t version = 0;
};

Surface& surface();

// Marks the picture as changed, so that hosts present it again.
inline void touch() { ++surface().version; }

// Sets one pixel given in viewport coordinates, clipped at the viewport.
void plot(int x, int y, int colour);
// A one-pixel-wide straight line in viewport coordinates, from (x1, y1) to
// (x2, y2), both ends included; the same pixels on every machine.
void thin_line(int x1, int y1, int x2, int y2, int colour);

}  // namespace glyvanta::platform::detail
