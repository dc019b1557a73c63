// Placeholder capture, teaching, recognition and store until the real ones land.
#include "recog/recog.h"

namespace glyvanta {

std::int16_t find_boundary(std::int16_t, std::int16_t, std::int16_t, std::int16_t) { return 0; }
std::int16_t scale_char() { return 0; }
std::int16_t teach_char() { return 0; }
std::int16_t match_matrix() { return 0; }
std::int16_t recog_char() { return 0; }
std::int16_t store_char() { return 0; }

}  // namespace glyvanta
