// The platform's state back to a fresh program start, and the driver's arrow.
#include "platform/exchange.h"
#include "platform/parts.h"

namespace glyvanta::platform {

void reset() {
    detail::reset_surface();
    detail::reset_text();
    detail::reset_console();
    detail::reset_mouse_driver();
}

namespace detail {

const char* const pointer_arrow_rows[pointer_arrow_height] = {
    "#",         "##",         "#o#",        "#oo#",        "#ooo#",       "#oooo#",   "#ooooo#",
    "#oooooo#",  "#ooooooo#",  "#oooooooo#", "#ooooooooo#", "#oooooo####", "#ooo#oo#", "#oo# #oo#",
    "#o#  #oo#", "##    #oo#", "#     #oo#", "       #oo#", "        ##",
};

}  // namespace detail

}  // namespace glyvanta::platform
