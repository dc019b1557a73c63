// Text drawn into a picture of the caller's own, colour indices row-major of
// any size, in the 8 × 8 font the screen's default text style uses: for
// pictures that are not the screen (glyvanta-db's sheet), which neither read
// nor touch the program's screen and drawing settings.
#pragma once

#include <cstdint>

namespace glyvanta::platform {

// A rectangle of width × height colour indices, row-major, `stride` indices
// from the start of one row to the next: a whole picture, or a part of one.
struct PictureView {
    std::uint8_t* pixels;
    int width;
    int height;
    int stride;
};

// Draws `text` with its top-left corner at (x, y), each glyph 8 × 8 pixels,
// in colour `colour`.  Only the text's own pixels are set; those that fall
// outside the rectangle are left out.  A character outside printable ASCII
// shows as a space, as on the screen.
void draw_text(PictureView picture, int x, int y, const char* text, std::uint8_t colour);

// The width of `text` in that font, in pixels.
int text_width(const char* text);

}  // namespace glyvanta::platform
