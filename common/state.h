// What every screen of the program shares: the screen's extent, the mouse
// driver's registers and the pointer position of the latest poll, and the
// program's access to the mouse driver.  The workbench's own state is in
// recog/state.h.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace glyvanta {

// ---- global state -----------------------------------------------------------
// The globals that several screens use.  All are zero at program start.

// Largest x and y of the screen (639 and 479), set once by init_graph.
extern std::int16_t max_x;
extern std::int16_t max_y;
// max_x / 2 and max_y / 2, truncating (319 and 239): most layout positions
// are written from these.
inline std::int16_t half_x() { return static_cast<std::int16_t>(max_x / 2); }
inline std::int16_t half_y() { return static_cast<std::int16_t>(max_y / 2); }

// Register blocks of every mouse driver call, and the pointer position of
// the latest poll.
extern REGS i;
extern REGS o;
extern std::int16_t x;
extern std::int16_t y;

// Sets all of the above back to zero, as a fresh start of the program finds
// them.
void reset_common_state();

// ---- mouse access -------------------------------------------------------------

// 1 when a driver answers (the pointer is then shown), 0 when not.
std::int16_t init_mouse();
// Confines the pointer to x 5 … max_x − 5 and y 75 … max_y − 5.
std::int16_t restrict_mouse();
std::int16_t hide_mouse();
std::int16_t show_mouse();
// The poll every waiting loop makes at the start of each pass: returns the
// button mask (mouse_left_button, mouse_right_button), and stores the
// position in `x` and `y`.
std::int16_t poll_mouse();

}  // namespace glyvanta
