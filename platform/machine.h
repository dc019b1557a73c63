// Facts of the machine the program runs on, which every layer may know: the
// screen's size and its sixteen colours, and the bits of a mouse poll's
// button mask.
#pragma once

#include <cstdint>

namespace glyvanta::platform {

constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int colour_count = 16;

struct Rgb {
    std::uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The colour of each index, 0 … 15.
extern const Rgb vga_palette[colour_count];

// The buttons' bits in a button mask: the driver's answer to a position
// poll and a host's pointer sample alike.
constexpr std::uint16_t mouse_left_button = 1;
constexpr std::uint16_t mouse_right_button = 2;
constexpr std::uint16_t mouse_middle_button = 4;
constexpr std::uint16_t mouse_buttons = mouse_left_button | mouse_right_button | mouse_middle_button;

}  // namespace glyvanta::platform
