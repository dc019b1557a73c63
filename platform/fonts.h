// Inside the text renderer: the glyph data that the build generates from
// Debian's font packages (the Hershey stroked fonts and an 8 × 8 console
// font) and compiles into the program.  Not for the program's code.
#pragma once

#include <cstdint>

namespace glyvanta::platform::detail {

// Every font holds the printable ASCII characters ' ' … '~'.
constexpr int first_glyph = 32;
constexpr int glyph_count = 95;

// A stroked glyph in Hershey units: x grows to the right, y downwards, the
// capital line at y = -12 and the baseline at y = 9.  The pen advances from
// `left` to `right`.  Its strokes are `count` points from `first` in the
// font's point list, x then y; a point whose x is `pen_up` lifts the pen.
struct StrokeGlyph {
    std::int8_t left;
    std::int8_t right;
    std::uint16_t first;
    std::uint16_t count;
};

constexpr std::int8_t pen_up = -128;
constexpr int capital_line = -12;

struct StrokeFont {
    const StrokeGlyph* glyphs;  // glyph_count of them
    const std::int8_t* points;  // two bytes per point
    std::int8_t bottom;         // the lowest y of any glyph (descenders)
};

extern const StrokeFont triplex_font;
extern const StrokeFont sans_serif_font;
extern const StrokeFont triplex_script_font;
extern const StrokeFont complex_font;

// The 8 × 8 bitmap font: eight rows per glyph, top row first, the most
// significant bit the leftmost pixel.
extern const std::uint8_t bitmap_font[glyph_count][8];

}  // namespace glyvanta::platform::detail
