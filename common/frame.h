// The furniture every screen draws with: rectangles of the screen, the
// screen frame, the title banner and the bevelled buttons and panels.
#pragma once

#include <cstdint>

namespace glyvanta {

// A rectangle of the screen: left, top, right, bottom, all inclusive.  For a
// button or panel it is the face; the three-pixel ring lies outside it.
struct Rect {
    std::int16_t left;
    std::int16_t top;
    std::int16_t right;
    std::int16_t bottom;
    bool operator==(const Rect&) const = default;
};

// A rectangle from coordinates worked out in int.
inline Rect rect(int left, int top, int right, int bottom) {
    return {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(right),
            static_cast<std::int16_t>(bottom)};
}

// How far the ring of a button or panel reaches out of its face.
constexpr std::int16_t ring_width = 3;

// A face with its ring: all the pixels a button or panel covers.
inline Rect with_ring(const Rect& face) {
    return rect(face.left - ring_width, face.top - ring_width, face.right + ring_width, face.bottom + ring_width);
}

// A point strictly inside a rectangle, never on its edge.
bool strictly_inside(const Rect& r, std::int16_t px, std::int16_t py);

std::int16_t draw_border();
std::int16_t display_name();
std::int16_t button(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t c1,
                    std::int16_t c2, std::int16_t c3);
std::int16_t press_button(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t c1,
                          std::int16_t c2);

// The bevelled looks over a face: the panel look of the panels and windows,
// the raised look of a clickable button, and the pressed look of a click
// (the ring only).
void draw_panel_look(const Rect& face);
void draw_raised_look(const Rect& face);
void draw_pressed_look(const Rect& face);

}  // namespace glyvanta
