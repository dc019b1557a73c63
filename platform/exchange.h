// What hosts and tests read from the platform and feed into it: the
// framebuffer and how it shows, the pointer the driver draws, the keyboard's
// type-ahead buffer, the mouse driver's presence, PNG pictures of the
// screen, and the reset of everything the platform keeps.  The program's own
// code reaches the platform through platform/platform.h only.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace glyvanta::platform {

// Everything the platform keeps, back to what a fresh program start sees:
// a blank screen, the initial drawing settings (colour 15, background 0,
// solid lines of thickness 1, the default text style), an empty type-ahead
// buffer and console line, the random generator at its first value, and the
// pointer hidden and not yet confined.
void reset();

// The framebuffer: one colour index per pixel, row-major, 640 × 480.
const std::uint8_t* framebuffer();
// What a pixel of index `index` shows now (index 0 shows the background colour).
Rgb shown_colour(std::uint8_t index);
// Grows whenever the picture changes: a drawing, the background colour, or
// the pointer being shown or hidden.  A host presents when it differs from
// the value at its last presentation, or when the pointer it drew has moved
// (pointer_x, pointer_y below).
std::uint64_t picture_version();
// Whether graphics mode is on (between initgraph and closegraph).
bool graphics_active();

// The pointer as the driver draws it: visible or not, and where.
bool pointer_visible();
int pointer_x();
int pointer_y();
// Draws the driver's arrow, with its top-left hotspot at (px, py), through
// `plot` (called with screen coordinates and an RGB colour), clipped to the
// screen.  Hosts paint it over the presented picture, never into the framebuffer.
template <typename Plot>
void draw_pointer_arrow(int px, int py, Plot plot);
// The arrow's bounding box relative to its hotspot, for tests that compare
// pictures outside it.
constexpr int pointer_arrow_width = 12;
constexpr int pointer_arrow_height = 19;

// The keyboard's type-ahead buffer, as the PC BIOS holds it (its size is in
// platform/pc_keys.h).
// `ascii` is the character code; an extended key has ascii 0 and its scan
// code.  A key that does not fit is dropped; returns whether it was taken.
bool push_key(std::uint8_t ascii, std::uint8_t scan = 0);
int keys_waiting();

// Whether a mouse driver answers its reset call: true unless a headless test
// runs the program without one.
bool& mouse_driver_installed();

// Writes the framebuffer, mapped through the palette and the background
// colour, to a PNG file.  Returns false when the file cannot be written.
bool write_png(const char* path);
// The same for the rectangle of `width` × `height` pixels at (`left`, `top`),
// each pixel as `scale` × `scale` pixels of the picture; false also when the
// rectangle leaves the screen.
bool write_png(const char* path, int left, int top, int width, int height, int scale = 1);
// A picture of colour indices of one's own, `width` × `height`, row-major,
// through the palette alone (index 0 black): one larger than the screen.
bool write_png(const char* path, const std::uint8_t* indices, int width, int height);

// ---- implementation of the arrow template --------------------------------

namespace detail {
// Rows of the arrow: '#' black outline, 'o' white fill, ' ' transparent.
extern const char* const pointer_arrow_rows[pointer_arrow_height];
}  // namespace detail

template <typename Plot>
void draw_pointer_arrow(int px, int py, Plot plot) {
    for (int row = 0; row < pointer_arrow_height; ++row) {
        const char* cells = detail::pointer_arrow_rows[row];
        for (int col = 0; cells[col] != '\0'; ++col) {
            int sx = px + col;
            int sy = py + row;
            if (sx < 0 || sy < 0 || sx >= screen_width || sy >= screen_height) continue;
            if (cells[col] == '#') plot(sx, sy, Rgb{0, 0, 0});
            if (cells[col] == 'o') plot(sx, sy, Rgb{255, 255, 255});
        }
    }
}

}  // namespace glyvanta::platform
