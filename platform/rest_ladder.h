// How long a host rests in a mouse poll (the driver's function 3) that finds
// nothing new.  The screens poll the driver flat out; resting in the poll
// leaves the processor idle while nothing happens.  The rests grow in steps
// while the polls stay quiet, and fall back to the shortest as soon as input
// comes or a button is down, so that a held button repeats and a drag paints
// as densely as ever.
//
// A host whose rest ends at once when input arrives (the window host waiting
// on its window system's connection) loses no click however long the rest;
// one that cannot be woken keeps the longest step within one display refresh.
#pragma once

#include <cstdint>

namespace glyvanta::platform {

class RestLadder {
public:
    // The first step, and how many quiet rests each step lasts before the
    // next, twice as long, begins.
    static constexpr std::uint32_t shortest_us = 900;
    static constexpr int rests_per_step = 4;

    explicit RestLadder(std::uint32_t longest_us);

    // The rest the next quiet poll takes.
    std::uint32_t rest_us() const { return rest_us_; }
    // The longest step, where a host at rest stays.
    std::uint32_t longest_us() const { return longest_us_; }
    void set_longest_us(std::uint32_t longest_us);
    // A poll rested its full step and found nothing new: one rest further
    // up the ladder.
    void rested();
    // Input came, or a button is down: back to the shortest rest.
    void woken();

private:
    std::uint32_t longest_us_;
    std::uint32_t rest_us_ = shortest_us;
    int rests_at_step_ = 0;
};

}  // namespace glyvanta::platform
