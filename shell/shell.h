// The program's spine: its entry point and lifecycle, and the opening and
// closing screens.  Hosts start the program here; the program's state,
// which hosts and tests look at, comes with it.
#pragma once

#include <cstdint>

#include "common/state.h"

namespace glyvanta {

// ---- lifecycle --------------------------------------------------------------

void main();
void init_graph();

// ---- opening and closing screens --------------------------------------------

std::int16_t splash_screen();
std::int16_t end_screen();

}  // namespace glyvanta
