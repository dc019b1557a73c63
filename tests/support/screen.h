// Looking at the framebuffer in tests: the box around the pixels of some
// colours, and how many there are.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/exchange.h"

namespace glyvanta::test_support {

// The smallest rectangle holding every pixel that `wanted` accepts, edges
// included; empty when there is none.
struct PixelBox {
    int left = platform::screen_width;
    int top = platform::screen_height;
    int right = -1;
    int bottom = -1;
    bool empty() const { return right < left; }
};

inline PixelBox box_where(const std::function<bool(std::uint8_t)>& wanted) {
    PixelBox box;
    const std::uint8_t* pixels = platform::framebuffer();
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x)
            if (wanted(pixels[y * platform::screen_width + x])) {
                if (x < box.left) box.left = x;
                if (x > box.right) box.right = x;
                if (y < box.top) box.top = y;
                if (y > box.bottom) box.bottom = y;
            }
    return box;
}

// The box around the pixels that are not background (index 0).
inline PixelBox ink_box() {
    return box_where([](std::uint8_t c) { return c != 0; });
}

inline int count_where(const std::function<bool(std::uint8_t)>& wanted) {
    int count = 0;
    const std::uint8_t* pixels = platform::framebuffer();
    for (int k = 0; k < platform::screen_width * platform::screen_height; ++k) count += wanted(pixels[k]);
    return count;
}

}  // namespace glyvanta::test_support
