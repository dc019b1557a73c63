// The menu screens: the main menu, and the help and credits screens with
// their Back button.
#pragma once

#include <cstdint>

#include "common/frame.h"

namespace glyvanta {

// ---- main menu --------------------------------------------------------------

// The name each menu screen gives itself as it appears (announce_screen).
inline constexpr char menu_screen_name[] = "Main menu";
inline constexpr char help_screen_name[] = "Help";
inline constexpr char credits_screen_name[] = "Credits";

// The menu's buttons, top to bottom, in the order they are drawn and tested.
enum MenuButton : int { main_program_button = 0, submitted_by_button, help_button, exit_button };
constexpr int menu_button_count = 4;

struct MenuEntry {
    Rect face;
    // A left click strictly inside fires the button.
    Rect hit;
    const char* label;
    std::int16_t label_x;
    std::int16_t label_y;
};
MenuEntry menu_entry(MenuButton k);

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
