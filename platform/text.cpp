// Text on the graphics surface: the 8 × 8 bitmap font and the stroked fonts.
//
// A text's position is its top-left corner.  Stroked glyphs are scaled from
// Hershey units by an exact fraction per size and rounded to whole pixels in
// integer arithmetic, then drawn as one-pixel lines; bitmap glyphs are
// magnified to size × size pixel blocks.  Text sets only its own pixels.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/fonts.h"
#include "platform/parts.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "platform/surface.h"

namespace glyvanta {

using platform::detail::surface;

namespace {

namespace detail = platform::detail;

constexpr int smallest_size = 1;
constexpr int largest_size = 10;
constexpr int bitmap_cell = 8;

// Hershey units from the top of a text down to the capital line.
constexpr int top_margin = 12;
constexpr int text_top = detail::capital_line - top_margin;

// The scale of a stroked font at each size, as an exact fraction.
struct Scale {
    int numerator;
    int denominator;
};

Scale stroke_scale(int size) {
    switch (size) {
        case 1: return {1, 2};
        case 2: return {3, 5};
        case 3: return {3, 4};
        default: return {size, 4};
    }
}

// `units` Hershey units in pixels, rounded to the nearest (halves upwards).
int to_pixels(int units, Scale s) {
    const int twice = 2 * units * s.numerator + s.denominator;
    const int divisor = 2 * s.denominator;
    // Floor division, also for negative amounts.
    return twice >= 0 ? twice / divisor : -((-twice + divisor - 1) / divisor);
}

const detail::StrokeFont* stroke_font(int font) {
    switch (font) {
        case TRIPLEX_FONT: return &detail::triplex_font;
        case SANS_SERIF_FONT: return &detail::sans_serif_font;
        case TRIPLEX_SCR_FONT: return &detail::triplex_script_font;
        case COMPLEX_FONT: return &detail::complex_font;
        default: return nullptr;
    }
}

// The glyph index of a character; anything outside the printable ASCII
// range shows as a space.
int glyph_index(char c) {
    const int code = static_cast<unsigned char>(c);
    if (code < detail::first_glyph || code >= detail::first_glyph + detail::glyph_count) return 0;
    return code - detail::first_glyph;
}

// Hershey units from the text's start to the pen after `count` characters.
int stroke_advance(const detail::StrokeFont& font, const char* text, std::size_t count) {
    int pen = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const detail::StrokeGlyph& g = font.glyphs[glyph_index(text[k])];
        pen += g.right - g.left;
    }
    return pen;
}

void draw_stroked(const detail::StrokeFont& font, Scale s, int x, int y, const char* text, int colour) {
    int pen = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        const detail::StrokeGlyph& g = font.glyphs[glyph_index(*c)];
        const std::int8_t* p = font.points + 2 * g.first;
        bool down = false;
        int last_x = 0, last_y = 0;
        for (int k = 0; k < g.count; ++k, p += 2) {
            if (p[0] == detail::pen_up) {
                down = false;
                continue;
            }
            const int px = x + to_pixels(pen + p[0] - g.left, s);
            const int py = y + to_pixels(p[1] - text_top, s);
            if (down) detail::thin_line(last_x, last_y, px, py, colour);
            last_x = px;
            last_y = py;
            down = true;
        }
        pen += g.right - g.left;
    }
}

// The bitmap glyphs of `text` at (x, y), magnified `size` times, each of
// their pixels handed to plot(x, y).
template <typename Plot>
void draw_bitmap(int size, int x, int y, const char* text, Plot plot) {
    for (const char* c = text; *c != '\0'; ++c, x += bitmap_cell * size) {
        const std::uint8_t* rows = detail::bitmap_font[glyph_index(*c)];
        for (int row = 0; row < bitmap_cell; ++row)
            for (int col = 0; col < bitmap_cell; ++col) {
                if (!(rows[row] & (0x80 >> col))) continue;
                for (int dy = 0; dy < size; ++dy)
                    for (int dx = 0; dx < size; ++dx) plot(x + col * size + dx, y + row * size + dy);
            }
    }
}

}  // namespace

void settextstyle(std::int16_t font, std::int16_t direction, std::int16_t charsize) {
    auto& s = surface();
    s.direction = direction;
    if (font != DEFAULT_FONT && stroke_font(font) == nullptr) {
        // A font the library has no file for: the default font at size 1.
        s.font = DEFAULT_FONT;
        s.char_size = 1;
        return;
    }
    s.font = font;
    s.char_size = charsize < smallest_size ? smallest_size : charsize > largest_size ? largest_size : charsize;
}

void outtextxy(std::int16_t x, std::int16_t y, const char* textstring) {
    if (textstring == nullptr) return;
    const auto& s = surface();
    if (const detail::StrokeFont* font = stroke_font(s.font))
        draw_stroked(*font, stroke_scale(s.char_size), x, y, textstring, s.colour);
    else
        draw_bitmap(s.char_size, x, y, textstring, [&](int px, int py) { detail::plot(px, py, s.colour); });
    detail::touch();
}

std::int16_t textwidth(const char* textstring) {
    if (textstring == nullptr) return 0;
    const auto& s = surface();
    // A text too long for the screen's coordinates measures as the longest.
    const std::size_t length = std::min<std::size_t>(std::strlen(textstring), INT16_MAX / bitmap_cell);
    long width = 0;
    if (const detail::StrokeFont* font = stroke_font(s.font))
        width = to_pixels(stroke_advance(*font, textstring, length), stroke_scale(s.char_size));
    else
        width = static_cast<long>(length) * bitmap_cell * s.char_size;
    return static_cast<std::int16_t>(std::min<long>(width, INT16_MAX));
}

std::int16_t textheight(const char* /*textstring*/) {
    const auto& s = surface();
    if (const detail::StrokeFont* font = stroke_font(s.font))
        return static_cast<std::int16_t>(to_pixels(font->bottom - text_top, stroke_scale(s.char_size)) + 1);
    return static_cast<std::int16_t>(bitmap_cell * s.char_size);
}

namespace platform {

void draw_text(PictureView picture, int x, int y, const char* text, std::uint8_t colour) {
    if (text == nullptr) return;
    draw_bitmap(1, x, y, text, [&](int px, int py) {
        if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) return;
        picture.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(picture.stride) +
                       static_cast<std::size_t>(px)] = colour;
    });
}

int text_width(const char* text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)) * bitmap_cell; }

}  // namespace platform

namespace platform::detail {
void reset_text() {
    surface().font = DEFAULT_FONT;
    surface().direction = HORIZ_DIR;
    surface().char_size = 1;
}
}  // namespace platform::detail

}  // namespace glyvanta
