// The workbench's state: the glyph matrices, the box and sampling factors of
// the latest capture, the characters taught and recognised, and the two data
// files while they are open.  Only the workbench and glyvanta-db use it.  All
// are zero at program start.
#pragma once

#include <cstdint>
#include <cstdio>

#include "common/grid.h"

namespace glyvanta {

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

// Closes a data file the workbench left open and sets all of the above back
// to zero, as a fresh start of the program finds them.
void reset_workbench_state();

}  // namespace glyvanta
