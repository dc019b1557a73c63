// The menu screens: the main menu, and the help and credits screens with
// their Back button.
#pragma once

#include <cstdint>

#include "common/frame.h"

namespace glyvanta {

// ---- main menu --------------------------------------------------------------

// 1 when the menu is to be shown again, 4 after Exit.
std::int16_t screen1();
std::int16_t display_buttons();
std::int16_t check_status();

// ---- help and credits -------------------------------------------------------

// The face of the Back button that the help and credits screens share (the
// workbench's Back button has the same face).  A left click strictly inside
// the face fires it.
Rect back_face();

std::int16_t help();
std::int16_t team_mem();
std::int16_t display_help();
std::int16_t display_team();
std::int16_t control_part();

}  // namespace glyvanta
