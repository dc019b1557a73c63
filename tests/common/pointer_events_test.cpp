// The rule by which every host hands its raw pointer events to the polls:
// each event applied to the sample, in order, a poll taking them only up to
// the next change of the buttons.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <vector>

#include "hosts/common/pointer_events.h"
#include "platform/machine.h"
#include "tests/support/case_name.h"

// Samples compared and printed where the assertions find them.
namespace glyvanta::platform {
// These operators live in PointerSample's own namespace because the assertions, and the comparison
// of whole vectors, find them by argument-dependent lookup.
static bool operator==(const PointerSample& a, const PointerSample& b) {
    return a.x == b.x && a.y == b.y && a.buttons == b.buttons;
}
// Buttons print as the number of their bit mask, so a failure shows the combined state.
static std::ostream& operator<<(std::ostream& out, const PointerSample& s) {
    return out << "(" << s.x << ", " << s.y << ") buttons " << s.buttons;
}
}  // namespace glyvanta::platform

namespace glyvanta::hosts {
namespace {

// Buttons are bits of a mask: left | right means both are held.
constexpr std::uint16_t left = platform::mouse_left_button;
constexpr std::uint16_t right = platform::mouse_right_button;

// ---- one event ----------------------------------------------------------------

struct ApplyCase {
    // The name serves both as the printed form of the case and as part of the test's name.
    const char* name;
    platform::PointerSample before;
    PointerEvent event;
    platform::PointerSample after;
    // What apply must return: true when the mask differs afterwards, not whenever a button event
    // arrives.
    bool buttons_changed;
};

// Without this, the test library would print a case as raw bytes.
void PrintTo(const ApplyCase& c, std::ostream* os) { *os << c.name; }

class Apply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(Apply, MovesThePointerAndChangesOnlyTheEventsButton) {
    // apply works in place, so the case's starting sample is copied and both the return value and
    // the changed copy are checked.
    const ApplyCase& c = GetParam();
    platform::PointerSample sample = c.before;
    EXPECT_EQ(apply(sample, c.event), c.buttons_changed);
    EXPECT_EQ(sample, c.after);
}

// Each kind of event uses just part of its fields. A move carries buttons 0 yet leaves left held,
// and buttons_now carries the place 99, 99 yet leaves the pointer at 10, 20. A press or release
// names one button: releasing left from left | right leaves right. Repeating a press, or releasing
// a button not held, leaves the mask alone and so returns false.
const ApplyCase apply_cases[] = {
    {"MoveKeepsTheButtons", {10, 20, left}, {PointerEvent::move, 30, 40, 0}, {30, 40, left}, false},
    {"PressAddsItsButton", {10, 20, right}, {PointerEvent::press, 11, 21, left}, {11, 21, left | right}, true},
    {"PressOfAHeldButtonChangesNothing", {10, 20, left}, {PointerEvent::press, 10, 20, left}, {10, 20, left}, false},
    {"ReleaseTakesItsButtonAway", {10, 20, left | right}, {PointerEvent::release, 12, 22, left}, {12, 22, right}, true},
    {"ReleaseOfTheLastButton", {10, 20, left}, {PointerEvent::release, 10, 20, left}, {10, 20, 0}, true},
    {"ReleaseOfAButtonNotHeld", {10, 20, right}, {PointerEvent::release, 10, 20, left}, {10, 20, right}, false},
    {"ButtonsNowSetsThemAllAndKeepsThePlace",
     {10, 20, left},
     {PointerEvent::buttons_now, 99, 99, right},
     {10, 20, right},
     true},
    {"ButtonsNowAsTheyAre", {10, 20, left}, {PointerEvent::buttons_now, 0, 0, left}, {10, 20, left}, false},
};

INSTANTIATE_TEST_SUITE_P(Events, Apply, ::testing::ValuesIn(apply_cases), test_support::CaseName());

// ---- a batch of events --------------------------------------------------------

struct BatchCase {
    const char* name;
    std::vector<PointerEvent> batch;  // pending together before the first poll
    // True ends a poll right after an event that changes the buttons; false lets one poll drain
    // the batch.
    bool stop_at_button;
    // What each poll finds, until none is left: the sample after it.
    std::vector<platform::PointerSample> polls;
};

void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class Batch : public ::testing::TestWithParam<BatchCase> {};

// Every poll takes the pending events through handle_pending and apply, as
// the hosts do; the events left wait for the next poll.
TEST_P(Batch, EachPollSeesTheEventsUpToTheNextChangeOfTheButtons) {
    const BatchCase& c = GetParam();
    std::size_t next_event = 0;
    // Stands in for a host's event queue: it hands out the events one by one, and an empty
    // optional says that nothing is pending.
    auto next = [&]() -> std::optional<PointerEvent> {
        if (next_event == c.batch.size()) return std::nullopt;
        return c.batch[next_event++];
    };
    // One sample lives through all the polls, so a button pressed in one poll is still held in the
    // next.
    platform::PointerSample sample{0, 0, 0};
    std::vector<platform::PointerSample> seen;
    // handle_pending returns false once it finds nothing to take, which ends the loop. The
    // callback passes on apply's result, and that tells handle_pending where a poll has to stop.
    while (handle_pending(
        next, [&](const PointerEvent& event) { return apply(sample, event); }, c.stop_at_button))
        seen.push_back(sample);
    EXPECT_EQ(seen, c.polls);
    // No event may be left behind, even if the samples seen happen to match.
    EXPECT_EQ(next_event, c.batch.size());
}

// In the case of moves around a click, the first poll takes the move to 1, 1 and the press at 2,
// 2, then stops. The second passes through 3, 3 and 4, 4 and stops at the release at 5, 5. The
// third takes the last move. Places in between are not seen, but both button states are. A press
// of a held button changes no bit, so the poll runs on past it to the move behind it.
const BatchCase batch_cases[] = {
    {"APressAndAReleaseAreSeenByTwoPollsInOrder",
     {{PointerEvent::press, 5, 6, left}, {PointerEvent::release, 5, 6, left}},
     true,
     {{5, 6, left}, {5, 6, 0}}},
    {"MovesAroundAClickGoWithTheButtonChangeAfterThem",
     {{PointerEvent::move, 1, 1, 0},
      {PointerEvent::press, 2, 2, left},
      {PointerEvent::move, 3, 3, 0},
      {PointerEvent::move, 4, 4, 0},
      {PointerEvent::release, 5, 5, left},
      {PointerEvent::move, 6, 6, 0}},
     true,
     {{2, 2, left}, {5, 5, 0}, {6, 6, 0}}},
    {"MovesAloneAreAllTakenByOnePoll",
     {{PointerEvent::move, 1, 1, 0}, {PointerEvent::move, 2, 2, 0}, {PointerEvent::move, 3, 3, 0}},
     true,
     {{3, 3, 0}}},
    {"APressOfAHeldButtonDoesNotEndThePoll",
     {{PointerEvent::press, 1, 1, left}, {PointerEvent::press, 2, 2, left}, {PointerEvent::move, 3, 3, 0}},
     true,
     {{1, 1, left}, {3, 3, left}}},
    {"BothButtonsPressedAndReleasedOneAtATime",
     {{PointerEvent::press, 1, 1, left},
      {PointerEvent::press, 1, 1, right},
      {PointerEvent::release, 1, 1, left},
      {PointerEvent::buttons_now, 0, 0, 0}},
     true,
     {{1, 1, left}, {1, 1, left | right}, {1, 1, right}, {1, 1, 0}}},
    {"WithoutTheStopOnePollTakesTheWholeBatch",
     {{PointerEvent::press, 5, 6, left}, {PointerEvent::release, 7, 8, left}},
     false,
     {{7, 8, 0}}},
};

INSTANTIATE_TEST_SUITE_P(Batches, Batch, ::testing::ValuesIn(batch_cases), test_support::CaseName());

}  // namespace
}  // namespace glyvanta::hosts
