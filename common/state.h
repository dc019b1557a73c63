// What every screen of the program shares: its whole global state, the
// glyph matrix's size, and the program's access to the mouse driver.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/grid.h"
#include "platform/platform.h"

namespace glyvanta {

// ---- global state -----------------------------------------------------------
// Every global of the program.  All are zero at program start.

// Largest x and y of the screen (639 and 479), set once by init_graph.
extern std::int16_t max_x;
extern std::int16_t max_y;
// max_x / 2 and max_y / 2, truncating (319 and 239): most layout positions
// are written from these.
inline std::int16_t half_x() { return static_cast<std::int16_t>(max_x / 2); }
inline std::int16_t half_y() { return static_cast<std::int16_t>(max_y / 2); }

// The glyph matrices: the latest capture and the template being compared.
extern char arr[grid_size][grid_size];
extern char arr1[grid_size][grid_size];

// Bounding box of the ink in the scanned area, its size and the scale factors.
extern std::int16_t minx;
extern std::int16_t maxx;
extern std::int16_t miny;
extern std::int16_t maxy;
extern float char_wt;
extern float char_ht;
extern float sx;
extern float sy;

// The character being taught; the last recognised character (0 for none)
// and its percentage.
extern char teached_char;
extern char recognized_char;
extern std::int16_t recognized_per;

// DataBase.dat and UserData.dat while they are open.
extern std::FILE* fp;
extern std::FILE* fp1;

// Register blocks of every mouse driver call, and the pointer position of
// the latest poll.
extern REGS i;
extern REGS o;
extern std::int16_t x;
extern std::int16_t y;

// Closes any stream the program left open and sets every global back to
// zero, as a fresh start of the program finds them.
void reset_globals();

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
