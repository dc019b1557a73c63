// Where the 640 × 480 screen sits in a window or page: the largest whole-number
// scale the desktop allows at start, and the letterbox that keeps the aspect
// ratio in a window of any size.  Plain arithmetic, shared by the picture and
// the pointer so that both agree on every pixel.
#pragma once

#include <algorithm>

#include "platform/machine.h"

namespace glyvanta::hosts {

// The largest whole-number scale at which the screen fits an area of the
// desktop (at least 1).
constexpr int opening_scale(int desktop_width, int desktop_height) {
    int scale = std::min(desktop_width / platform::screen_width, desktop_height / platform::screen_height);
    return std::max(scale, 1);
}

// The rectangle of the window (in its own units) that shows the screen.
struct Letterbox {
    int x = 0;
    int y = 0;
    int width = platform::screen_width;
    int height = platform::screen_height;
    bool operator==(const Letterbox&) const = default;
};

// The screen at the size that fills as much of a `width` × `height` window as
// the aspect ratio allows, centred, with bars on the two other sides.
constexpr Letterbox letterbox(int width, int height) {
    constexpr int sw = platform::screen_width;
    constexpr int sh = platform::screen_height;
    if (width <= 0 || height <= 0) return Letterbox{0, 0, sw, sh};
    Letterbox box;
    if (static_cast<long long>(width) * sh <= static_cast<long long>(height) * sw) {
        box.width = width;
        box.height = static_cast<int>(static_cast<long long>(width) * sh / sw);
    } else {
        box.height = height;
        box.width = static_cast<int>(static_cast<long long>(height) * sw / sh);
    }
    box.x = (width - box.width) / 2;
    box.y = (height - box.height) / 2;
    return box;
}

namespace detail {
constexpr int floor_div(long long a, long long b) {
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int>(q);
}
}  // namespace detail

// The screen pixel under a window position: the pixel whose scaled square
// holds it.  Positions on the bars lie outside 0 … 639 × 0 … 479.
constexpr int screen_x(const Letterbox& box, int window_x) {
    return detail::floor_div(static_cast<long long>(window_x - box.x) * platform::screen_width, box.width);
}
constexpr int screen_y(const Letterbox& box, int window_y) {
    return detail::floor_div(static_cast<long long>(window_y - box.y) * platform::screen_height, box.height);
}

}  // namespace glyvanta::hosts
