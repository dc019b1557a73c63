/*
 * Checks RestLadder, which gives the length of the rest between polls in microseconds. Each
 * rested() counts one quiet rest, and after every few of them rest_us() doubles until it reaches
 * the longest rest allowed. woken() drops it back to the shortest at once, and set_longest_us()
 * can lower the top during a climb.
 */
#include "platform/rest_ladder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/case_name.h"

namespace glyvanta::platform {
namespace {

// Microseconds in a millisecond, so 50 * ms reads as fifty milliseconds.
constexpr std::uint32_t ms = 1000;

struct LadderCase {
    const char* name;
    std::uint32_t longest_us;
    int quiet_rests;
    std::uint32_t rest_us;
};

void PrintTo(const LadderCase& c, std::ostream* os) { *os << c.name; }

class RestLadderSteps : public ::testing::TestWithParam<LadderCase> {};

TEST_P(RestLadderSteps, GrowsInStepsWhileThePollsStayQuiet) {
    const LadderCase& c = GetParam();
    RestLadder ladder(c.longest_us);
    for (int k = 0; k < c.quiet_rests; ++k) ladder.rested();
    EXPECT_EQ(ladder.rest_us(), c.rest_us);
}

// A step lasts four rests and doubles the 900: 4 quiet rests give 1800 and 8 give 3600. After 24
// the sixth doubling would be 57600, so a longest of 50000 holds it there.
INSTANTIATE_TEST_SUITE_P(Steps, RestLadderSteps,
                         ::testing::Values(LadderCase{"FirstRestIsTheShortest", 64 * ms, 0, 900},
                                           LadderCase{"FirstStepLastsFourRests", 64 * ms, 3, 900},
                                           LadderCase{"SecondStepIsTwiceAsLong", 64 * ms, 4, 1800},
                                           LadderCase{"ThirdStep", 64 * ms, 8, 3600},
                                           LadderCase{"TopIsTheLongestGivenNotTheNextDoubling", 50 * ms, 24, 50 * ms},
                                           LadderCase{"StaysAtTheTopForTenSecondsOfRests", 50 * ms, 24 + 10 * 1000 / 50,
                                                      50 * ms},
                                           LadderCase{"LongestBelowTheShortestKeepsTheShortest", 100, 100, 900}),
                         test_support::CaseName());

TEST(RestLadder, InputOrAHeldButtonBringsBackTheShortestRestAtOnceFromAnyStep) {
    RestLadder ladder(64 * ms);
    for (int quiet : {1, 8, 9, 40, 1000}) {
        for (int k = 0; k < quiet; ++k) ladder.rested();
        ladder.woken();
        EXPECT_EQ(ladder.rest_us(), RestLadder::shortest_us) << "after " << quiet << " quiet rests";
        // And the climb starts afresh: a whole first step again.
        for (int k = 0; k < RestLadder::rests_per_step - 1; ++k) ladder.rested();
        EXPECT_EQ(ladder.rest_us(), RestLadder::shortest_us);
        // The ladder is shared by all passes, so each must leave it at the bottom for the next
        // count of quiet rests.
        ladder.woken();
    }
}

// What a screen that has rested for ten seconds shows is what it shows once
// the ladder has reached its top: the climb takes well under a second of
// quiet, and nothing changes after it.
TEST(RestLadder, ReachesItsTopWithinHalfASecondOfQuiet) {
    for (std::uint32_t longest : {17 * ms, 50 * ms, 64 * ms}) {
        RestLadder ladder(longest);
        std::uint64_t rested_us = 0;
        // With a longest of 64 ms, seven steps from 900 to 57600 add up to 114300, and four rests
        // of each make 457200 µs, just under the limit.
        while (ladder.rest_us() < ladder.longest_us()) {
            rested_us += ladder.rest_us();
            ladder.rested();
        }
        EXPECT_LE(rested_us, 500u * ms) << "longest " << longest << " µs";
    }
}

TEST(RestLadder, ALowerLongestStepShortensARestAlreadyLonger) {
    RestLadder ladder(64 * ms);
    for (int k = 0; k < 100; ++k) ladder.rested();
    // No rest follows the change, so the new top must shorten the current rest by itself.
    ladder.set_longest_us(16 * ms);
    EXPECT_EQ(ladder.rest_us(), 16 * ms);
    EXPECT_EQ(ladder.longest_us(), 16 * ms);
}

}  // namespace
}  // namespace glyvanta::platform
