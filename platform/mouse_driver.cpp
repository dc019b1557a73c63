// The resident mouse driver behind interrupt 0x33: functions 0 (reset and
// status), 1 (show), 2 (hide), 3 (position and buttons), 7 and 8 (ranges).
// It keeps no queue of clicks: a poll reports the buttons as they are.
#include <algorithm>

#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/parts.h"
#include "platform/platform.h"
#include "platform/surface.h"

namespace glyvanta {

namespace {

constexpr int mouse_interrupt = 0x33;

struct Driver {
    // Visible while the counter is 0; the reset leaves it at −1 (hidden),
    // each show raises it to at most 0, each hide lowers it.
    int visibility = -1;
    int min_x = 0;
    int max_x = platform::screen_width - 1;
    int min_y = 0;
    int max_y = platform::screen_height - 1;
};

Driver& driver() {
    static Driver the_driver;
    return the_driver;
}

int confined_x(int device_x) { return std::clamp(device_x, driver().min_x, driver().max_x); }
int confined_y(int device_y) { return std::clamp(device_y, driver().min_y, driver().max_y); }

void set_range(int& low, int& high, std::uint16_t a, std::uint16_t b) {
    int first = static_cast<std::int16_t>(a);
    int second = static_cast<std::int16_t>(b);
    low = std::min(first, second);
    high = std::max(first, second);
}

}  // namespace

namespace platform {

bool pointer_visible() { return driver().visibility == 0 && graphics_active(); }
int pointer_x() { return confined_x(host().pointer().x); }
int pointer_y() { return confined_y(host().pointer().y); }

// Set by the headless host: whether a driver answers function 0.
bool& mouse_driver_installed() {
    static bool installed = true;
    return installed;
}

void detail::reset_mouse_driver() {
    driver() = Driver{};
    mouse_driver_installed() = true;
}

}  // namespace platform

int int86(int intno, REGS* inregs, REGS* outregs) {
    REGS regs = *inregs;
    if (intno == mouse_interrupt) {
        auto& d = driver();
        switch (regs.x.ax) {
            case 0:
                if (!platform::mouse_driver_installed()) {
                    regs.x.ax = 0;
                    break;
                }
                d = Driver{};
                regs.x.ax = 0xFFFF;
                regs.x.bx = 2;
                platform::detail::touch();
                break;
            case 1:
                if (d.visibility < 0) ++d.visibility;
                platform::detail::touch();
                break;
            case 2:
                --d.visibility;
                platform::detail::touch();
                break;
            case 3: {
                platform::host().poll_tick();
                platform::PointerSample sample = platform::host().pointer();
                regs.x.bx = sample.buttons & platform::mouse_buttons;
                regs.x.cx = static_cast<std::uint16_t>(confined_x(sample.x));
                regs.x.dx = static_cast<std::uint16_t>(confined_y(sample.y));
                break;
            }
            case 7: set_range(d.min_x, d.max_x, regs.x.cx, regs.x.dx); break;
            case 8: set_range(d.min_y, d.max_y, regs.x.cx, regs.x.dx); break;
            default: break;
        }
    }
    *outregs = regs;
    return regs.x.ax;
}

}  // namespace glyvanta
