// The graphics surface: a 640 × 480 screen of 16 colour indices with the
// drawing primitives the program uses.  Rasterisation is integer-only, so
// every machine covers the same pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/parts.h"
#include "platform/platform.h"
#include "platform/surface.h"

namespace glyvanta {

namespace platform {

const Rgb vga_palette[colour_count] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

namespace detail {

Surface& surface() {
    static Surface the_surface;
    return the_surface;
}

void plot(int x, int y, int colour) {
    const Viewport& vp = surface().viewport;
    int sx = x + vp.left;
    int sy = y + vp.top;
    if (vp.clip && (sx < vp.left || sx > vp.right || sy < vp.top || sy > vp.bottom)) return;
    if (sx < 0 || sy < 0 || sx >= screen_width || sy >= screen_height) return;
    surface().pixels[sy * screen_width + sx] = static_cast<std::uint8_t>(colour & 15);
}

void thin_line(int x1, int y1, int x2, int y2, int colour) {
    int dx = std::abs(x2 - x1);
    int dy = -std::abs(y2 - y1);
    int step_x = x1 < x2 ? 1 : -1;
    int step_y = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(x1, y1, colour);
        if (x1 == x2 && y1 == y2) break;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += step_x;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += step_y;
        }
    }
}

}  // namespace detail

std::uint64_t picture_version() { return detail::surface().version; }
const std::uint8_t* framebuffer() { return detail::surface().pixels; }
bool graphics_active() { return detail::surface().active; }

Rgb shown_colour(std::uint8_t index) {
    if (index == 0) return vga_palette[detail::surface().background & 15];
    return vga_palette[index & 15];
}

}  // namespace platform

using platform::detail::plot;
using platform::detail::surface;
using platform::detail::thin_line;
using platform::detail::touch;

namespace {

// The host's reason when the display did not start, for grapherrormsg.
std::string& start_error() {
    static std::string message;
    return message;
}

// A line in the current colour and thickness.  Thickness 3 is three pixels
// wide, centred on the thin line; every other thickness (1, and the 2 that
// the library hands on unchanged) draws one pixel wide.
void styled_line(int x1, int y1, int x2, int y2) {
    const int colour = surface().colour;
    thin_line(x1, y1, x2, y2, colour);
    if (surface().thickness != THICK_WIDTH) return;
    if (std::abs(x2 - x1) >= std::abs(y2 - y1)) {
        thin_line(x1, y1 - 1, x2, y2 - 1, colour);
        thin_line(x1, y1 + 1, x2, y2 + 1, colour);
    } else {
        thin_line(x1 - 1, y1, x2 - 1, y2, colour);
        thin_line(x1 + 1, y1, x2 + 1, y2, colour);
    }
}

// One pixel of an outline: thick outlines (thickness 3) also cover the four
// pixels next to it, so that they are three pixels wide and have no holes.
void outline_dot(int x, int y, int colour, bool thick) {
    plot(x, y, colour);
    if (!thick) return;
    plot(x - 1, y, colour);
    plot(x + 1, y, colour);
    plot(x, y - 1, colour);
    plot(x, y + 1, colour);
}

// The eight symmetric points of a midpoint circle of radius r.
void circle_outline(int cx, int cy, int r, int colour, bool thick) {
    if (r <= 0) {
        outline_dot(cx, cy, colour, thick);
        return;
    }
    int px = r;
    int py = 0;
    int err = 1 - r;
    while (px >= py) {
        outline_dot(cx + px, cy + py, colour, thick);
        outline_dot(cx + py, cy + px, colour, thick);
        outline_dot(cx - py, cy + px, colour, thick);
        outline_dot(cx - px, cy + py, colour, thick);
        outline_dot(cx - px, cy - py, colour, thick);
        outline_dot(cx - py, cy - px, colour, thick);
        outline_dot(cx + py, cy - px, colour, thick);
        outline_dot(cx + px, cy - py, colour, thick);
        ++py;
        if (err < 0) {
            err += 2 * py + 1;
        } else {
            --px;
            err += 2 * (py - px) + 1;
        }
    }
}

void horizontal_span(int x1, int x2, int y, int colour) {
    for (int x = x1; x <= x2; ++x) plot(x, y, colour);
}

// For each row offset dy in 0 … ry, the half-width of the ellipse with radii
// (rx, ry), by the integer test (x/rx)² + (y/ry)² ≤ 1 at pixel centres.
int ellipse_half_width(int rx, int ry, int dy) {
    if (ry == 0) return rx;
    // Largest dx with dx²·ry² + dy²·rx² ≤ rx²·ry².
    const long long rx2 = 1LL * rx * rx;
    const long long ry2 = 1LL * ry * ry;
    const long long limit = rx2 * ry2 - 1LL * dy * dy * rx2;
    int dx = rx;
    while (dx > 0 && 1LL * dx * dx * ry2 > limit) --dx;
    return dx;
}

}  // namespace

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* /*pathtodriver*/) {
    auto& s = surface();
    std::string error = platform::host().start_graphics();
    if (!error.empty()) {
        start_error() = error;
        s.result = grNotDetected;
        s.active = false;
        if (graphdriver) *graphdriver = grNotDetected;
        return;
    }
    // The VGA driver in its 640 × 480, 16-colour mode.
    if (graphdriver) *graphdriver = 9;
    if (graphmode) *graphmode = 2;
    s.result = grOk;
    s.active = true;
    std::memset(s.pixels, 0, sizeof s.pixels);
    touch();
}

std::int16_t graphresult() {
    std::int16_t result = surface().result;
    surface().result = grOk;
    return result;
}

const char* grapherrormsg(std::int16_t errorcode) {
    if (errorcode == grOk) return "No error";
    if (!start_error().empty()) return start_error().c_str();
    return "Graphics hardware not detected";
}

void closegraph() {
    if (!surface().active) return;
    surface().active = false;
    platform::host().stop_graphics();
}

void restorecrtmode() {}

std::int16_t getmaxx() { return platform::screen_width - 1; }
std::int16_t getmaxy() { return platform::screen_height - 1; }
std::int16_t getmaxcolor() { return platform::colour_count - 1; }

void setviewport(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom, std::int16_t clip) {
    auto& vp = surface().viewport;
    vp.left = std::clamp<int>(left, 0, platform::screen_width - 1);
    vp.top = std::clamp<int>(top, 0, platform::screen_height - 1);
    vp.right = std::clamp<int>(right, vp.left, platform::screen_width - 1);
    vp.bottom = std::clamp<int>(bottom, vp.top, platform::screen_height - 1);
    vp.clip = clip != 0;
}

void clearviewport() {
    const auto& vp = surface().viewport;
    for (int y = vp.top; y <= vp.bottom; ++y)
        std::memset(surface().pixels + y * platform::screen_width + vp.left, 0,
                    static_cast<std::size_t>(vp.right - vp.left + 1));
    touch();
}

void cleardevice() {
    std::memset(surface().pixels, 0, sizeof surface().pixels);
    touch();
}

void setcolor(std::int16_t color) { surface().colour = color & 15; }
std::int16_t getcolor() { return static_cast<std::int16_t>(surface().colour); }

void setbkcolor(std::int16_t color) {
    surface().background = color & 15;
    touch();
}

std::int16_t getbkcolor() { return static_cast<std::int16_t>(surface().background); }

void setlinestyle(std::int16_t linestyle, std::uint16_t /*upattern*/, std::int16_t thickness) {
    surface().line_style = linestyle;
    surface().thickness = thickness;
}

void setfillstyle(std::int16_t pattern, std::int16_t color) {
    surface().fill_pattern = pattern;
    surface().fill_colour = color & 15;
}

void putpixel(std::int16_t x, std::int16_t y, std::int16_t color) {
    plot(x, y, color);
    touch();
}

std::uint16_t getpixel(std::int16_t x, std::int16_t y) {
    const auto& vp = surface().viewport;
    int sx = x + vp.left;
    int sy = y + vp.top;
    if (sx < 0 || sy < 0 || sx >= platform::screen_width || sy >= platform::screen_height) return 0;
    return surface().pixels[sy * platform::screen_width + sx];
}

void line(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2) {
    styled_line(x1, y1, x2, y2);
    touch();
}

void rectangle(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    // Thick edges: the top and bottom ones reach over the corners, so that
    // the corners come out square.
    const int corner = surface().thickness == THICK_WIDTH ? 1 : 0;
    styled_line(left - corner, top, right + corner, top);
    styled_line(right, top, right, bottom);
    styled_line(right + corner, bottom, left - corner, bottom);
    styled_line(left, bottom, left, top);
    touch();
}

void circle(std::int16_t x, std::int16_t y, std::int16_t radius) {
    circle_outline(x, y, radius, surface().colour, surface().thickness == THICK_WIDTH);
    touch();
}

void bar(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    int x1 = std::min(left, right), x2 = std::max(left, right);
    int y1 = std::min(top, bottom), y2 = std::max(top, bottom);
    // The empty fill pattern fills with the background; every other one is drawn solid.
    int colour = surface().fill_pattern == 0 ? 0 : surface().fill_colour;
    for (int y = y1; y <= y2; ++y) horizontal_span(x1, x2, y, colour);
    touch();
}

void fillellipse(std::int16_t x, std::int16_t y, std::int16_t xradius, std::int16_t yradius) {
    const int rx = std::abs(xradius);
    const int ry = std::abs(yradius);
    const int fill = surface().fill_pattern == 0 ? 0 : surface().fill_colour;
    const int outline = surface().colour;
    int previous = -1;
    for (int dy = ry; dy >= 0; --dy) {
        int half = ellipse_half_width(rx, ry, dy);
        horizontal_span(x - half, x + half, y - dy, fill);
        horizontal_span(x - half, x + half, y + dy, fill);
        // The outline: the span's end pixels, joined to the row above so
        // that the flat top and bottom close up.
        int from = previous < 0 ? 0 : previous + 1;
        if (from > half) from = half;
        for (int dx = from; dx <= half; ++dx) {
            plot(x - dx, y - dy, outline);
            plot(x + dx, y - dy, outline);
            plot(x - dx, y + dy, outline);
            plot(x + dx, y + dy, outline);
        }
        previous = half;
    }
    touch();
}

namespace platform::detail {

// The text style's fields belong to the text renderer, which resets them.
void reset_surface() {
    auto& s = surface();
    std::memset(s.pixels, 0, sizeof s.pixels);
    s.active = false;
    s.result = grOk;
    s.viewport = Viewport{};
    s.colour = 15;
    s.background = 0;
    s.line_style = SOLID_LINE;
    s.thickness = NORM_WIDTH;
    s.fill_pattern = SOLID_FILL;
    s.fill_colour = 15;
    start_error().clear();
    touch();
}

}  // namespace platform::detail

}  // namespace glyvanta
