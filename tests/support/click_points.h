// Where the tests press: the one set of points on the buttons of the main
// menu, the workbench and the information screens, and the mouse's button
// bits.  The workbench's points come from its own layout; the menu's are the
// middle of each menu button's face (x 234 … 394, y 179 + 60k … 219 + 60k).
#pragma once

#include <cstdint>

#include "common/state.h"
#include "platform/machine.h"
#include "recog/recog.h"

namespace glyvanta::test_support {

struct Point {
    int x;
    int y;
};

constexpr std::uint16_t left_button = platform::mouse_left_button;
constexpr std::uint16_t right_button = platform::mouse_right_button;

// The value of a geometry function as the running program computes it on
// the 640 × 480 screen, for use before the program has started or after it
// has ended (when max_x and max_y are 0).
template <typename F>
auto on_screen(F geometry) {
    const std::int16_t saved_x = max_x;
    const std::int16_t saved_y = max_y;
    max_x = platform::screen_width - 1;
    max_y = platform::screen_height - 1;
    auto value = geometry();
    max_x = saved_x;
    max_y = saved_y;
    return value;
}

inline Rect face_of(WorkbenchButton k) {
    return on_screen([k] { return button_face(k); });
}

// The middle of button k's face, strictly inside it.
inline Point centre_of(WorkbenchButton k) {
    const Rect f = face_of(k);
    return {(f.left + f.right) / 2, (f.top + f.bottom) / 2};
}

// The main menu's buttons.
constexpr Point main_program_spot{314, 200};
constexpr Point submitted_by_spot{314, 260};
constexpr Point help_spot{314, 320};
constexpr Point exit_spot{314, 380};
// Back, on the workbench and on the help and credits screens alike.
inline const Point back_spot = centre_of(back_button);

}  // namespace glyvanta::test_support
