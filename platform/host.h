// What stands under the platform layer: a host gives it a display, a clock,
// input and a console.  Two hosts exist, the desktop window and the headless
// twin the tests drive; the program's own code never sees either.
//
// Hosts and tests also reach the platform's state through the functions at
// the end of this header: the framebuffer, the pointer the driver draws, and
// the keyboard's type-ahead buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glyvanta::platform {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int colour_count = 16;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The device pointer as the host sees it, in screen pixels (already mapped
// from window coordinates, but not yet confined by the driver), and the
// buttons: bit 0 left, bit 1 right, bit 2 middle.
struct PointerSample {
    int x = 0;
    int y = 0;
    std::uint16_t buttons = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Brings the display up.  Returns an empty string on success, otherwise
    // the reason, which the program shows after "Graphics error: ".
    virtual std::string start_graphics() = 0;
    // Gives the display back (closegraph); the picture disappears.
    virtual void stop_graphics() = 0;

    // Milliseconds since some fixed start.
    virtual std::uint64_t now_ms() = 0;
    // Blocks for `ms` milliseconds; window events are handled and the picture
    // presented meanwhile, keys typed go into the type-ahead buffer.
    virtual void pause(std::uint32_t ms) = 0;
    // Handles what is pending without blocking.
    virtual void pump() = 0;
    // Blocks until some input arrives or `max_ms` have passed.
    virtual void wait_input(std::uint32_t max_ms) = 0;
    // The driver's own working at every position poll (function 3).
    virtual void poll_tick() = 0;
    // The pointer device now.
    virtual PointerSample pointer() = 0;

    // Console text (standard output).
    virtual void console_write(std::string_view text) = 0;
    // One key from the terminal, raw and without echo; -1 at end of input.
    virtual int console_read_key() = 0;
    // Ends the program with `status`.  Open streams are already flushed.
    [[noreturn]] virtual void end_program(int status) = 0;
};

// The host in use; the platform calls it for everything outside itself.
void install_host(Host* host);
Host& host();

// Everything the platform keeps, back to what a fresh program start sees:
// a blank screen, the initial drawing settings (colour 15, background 0,
// solid lines of thickness 1, the default text style), an empty type-ahead
// buffer and console line, the random generator at its first value, and the
// pointer hidden and not yet confined.
void reset();

// ---- for hosts and tests ----------------------------------------------------

extern const Rgb vga_palette[colour_count];

// The framebuffer: one colour index per pixel, row-major, 640 × 480.
const std::uint8_t* framebuffer();
// What a pixel of index `index` shows now (index 0 shows the background colour).
Rgb shown_colour(std::uint8_t index);
// Grows whenever the picture changes: a drawing, the background colour, or
// the pointer being shown, hidden or moved.  A host presents when it differs
// from the value at its last presentation.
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
// The same for the rectangle of `width` × `height` pixels at (`left`, `top`);
// false also when the rectangle leaves the screen.
bool write_png(const char* path, int left, int top, int width, int height);

// ---- implementation of the arrow template --------------------------------

namespace detail {
// Rows of the arrow: '#' black outline, 'o' white fill, ' ' transparent.
extern const char* const pointer_arrow_rows[pointer_arrow_height];
}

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
