// The program's access to the mouse driver through interrupt 0x33.
#include "common/state.h"

namespace glyvanta {

// call_driver passes `i` in and receives `o`; both keep their values between calls.
REGS i;
REGS o;
std::int16_t x;
std::int16_t y;

namespace {
constexpr int mouse_interrupt = 0x33;

// Other registers a function needs must be loaded into `i` beforehand.
void call_driver(std::uint16_t function) {
    i.x.ax = function;
    int86(mouse_interrupt, &i, &o);
}
}  // namespace

std::int16_t init_mouse() {
    call_driver(0);
    if (o.x.ax == 0) {
        printf("Mouse driver not loaded");
        return 0;
    }
    call_driver(1);
    return 1;
}

// Needs max_x and max_y set first. With max_x 639 the pointer keeps to columns 5 to 634; rows
// start at 75.
std::int16_t restrict_mouse() {
    i.x.cx = 5;
    i.x.dx = static_cast<std::uint16_t>(max_x - 5);
    call_driver(7);
    i.x.cx = 75;
    i.x.dx = static_cast<std::uint16_t>(max_y - 5);
    call_driver(8);
    return 0;
}

std::int16_t hide_mouse() {
    call_driver(2);
    return 0;
}

std::int16_t show_mouse() {
    call_driver(1);
    return 0;
}

// Returns the button bits, the left button in bit 0, and overwrites the shared `x` and `y`.
std::int16_t poll_mouse() {
    call_driver(3);
    std::int16_t mask = static_cast<std::int16_t>(o.x.bx);
    x = static_cast<std::int16_t>(o.x.cx);
    y = static_cast<std::int16_t>(o.x.dx);
    return mask;
}

}  // namespace glyvanta
