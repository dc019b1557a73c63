// The state that every screen shares, statically allocated and zero at
// start: the screen's extent here, the mouse's registers and pointer
// position with the mouse access (common/mouse.cpp).
#include <cstring>

#include "common/state.h"

namespace glyvanta {

std::int16_t max_x;
std::int16_t max_y;

void reset_common_state() {
    max_x = max_y = 0;
    x = y = 0;
    std::memset(&i, 0, sizeof i);
    std::memset(&o, 0, sizeof o);
}

}  // namespace glyvanta
