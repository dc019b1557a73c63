// Placeholder workbench until the real one lands.
#include "recog/recog.h"

namespace glyvanta {

// A point on an edge counts as outside: with left 80 and right 230, px passes from 81 to 229.
bool strictly_inside(const Rect& r, std::int16_t px, std::int16_t py) {
    return r.left < px && px < r.right && r.top < py && py < r.bottom;
}
std::int16_t prog_start() { return 0; }
std::int16_t interface() { return 0; }
std::int16_t clear_area() { return 0; }
std::int16_t prog_run() { return 0; }
std::int16_t display_message(std::int16_t, std::int16_t, const char*, const char*, std::int16_t) { return 0; }
std::int16_t find_boundary(std::int16_t, std::int16_t, std::int16_t, std::int16_t) { return 0; }
std::int16_t scale_char() { return 0; }
// 1 means a rejected key, so a caller does not enter teach mode; 0 would claim an accepted
// character.
std::int16_t get_char() { return 1; }
std::int16_t teach_char() { return 0; }
std::int16_t match_matrix() { return 0; }
std::int16_t recog_char() { return 0; }
std::int16_t store_char() { return 0; }

}  // namespace glyvanta
