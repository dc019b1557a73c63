// The program's spine: its entry point and lifecycle, and the opening and
// closing screens.  Hosts start the program here and set its state back here.
#pragma once

#include <cstdint>

namespace glyvanta {

// ---- lifecycle --------------------------------------------------------------

void main();
void init_graph();
// Sets the program's state back to how a fresh start finds it: every
// global of every screen zero, a data file left open closed.  A host that
// runs the program more than once calls it before and after each run.
void reset_globals();

// ---- opening and closing screens --------------------------------------------

std::int16_t splash_screen();
std::int16_t end_screen();

}  // namespace glyvanta
