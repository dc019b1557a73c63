#include "platform/rest_ladder.h"

#include <algorithm>

namespace glyvanta::platform {

RestLadder::RestLadder(std::uint32_t longest_us) : longest_us_(std::max(longest_us, shortest_us)) {}

void RestLadder::set_longest_us(std::uint32_t longest_us) {
    longest_us_ = std::max(longest_us, shortest_us);
    rest_us_ = std::min(rest_us_, longest_us_);
}

void RestLadder::rested() {
    if (rest_us_ >= longest_us_ || ++rests_at_step_ < rests_per_step) return;
    rests_at_step_ = 0;
    rest_us_ = std::min(rest_us_ * 2, longest_us_);
}

void RestLadder::woken() {
    rest_us_ = shortest_us;
    rests_at_step_ = 0;
}

}  // namespace glyvanta::platform
