// Placeholder menu screens until the real ones land: the menu returns Exit.
#include "welcome/welcome.h"

namespace glyvanta {

std::int16_t draw_border() { return 0; }
std::int16_t display_name() { return 0; }
std::int16_t button(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                    std::int16_t) {
    return 0;
}
std::int16_t press_button(std::int16_t, std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                          std::int16_t) {
    return 0;
}
std::int16_t screen1() { return 4; }
std::int16_t display_buttons() { return 0; }
std::int16_t check_status() { return 4; }
std::int16_t help() { return 0; }
std::int16_t team_mem() { return 0; }
std::int16_t display_help() { return 0; }
std::int16_t display_team() { return 0; }
std::int16_t control_part() { return 0; }

}  // namespace glyvanta
