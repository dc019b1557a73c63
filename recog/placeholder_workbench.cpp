// Placeholder workbench screen, loop, messages and teach prompt until the real ones land.
#include "recog/recog.h"

namespace glyvanta {

bool strictly_inside(const Rect& r, std::int16_t px, std::int16_t py) {
    return r.left < px && px < r.right && r.top < py && py < r.bottom;
}
std::int16_t prog_start() { return 0; }
std::int16_t interface() { return 0; }
std::int16_t clear_area() { return 0; }
std::int16_t prog_run() { return 0; }
std::int16_t display_message(std::int16_t, std::int16_t, const char*, const char*, std::int16_t) { return 0; }
std::int16_t get_char() { return 1; }

}  // namespace glyvanta
