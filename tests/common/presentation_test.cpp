// When a host presents the picture: whenever what a viewer would see has
// changed since the last presentation (a drawing, the pointer shown, hidden
// or moved while shown, the window's picture lost), and at most once a
// display refresh.
#include <gtest/gtest.h>

#include <functional>

#include "common/state.h"
#include "hosts/common/presentation.h"
#include "hosts/headless/headless_host.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "tests/support/case_name.h"

namespace glyvanta::hosts {
namespace {

using headless::HeadlessHost;

// Graphics up and the pointer shown at the headless host's start position.
void start_with_pointer() {
    init_graph();
    init_mouse();
}

struct DueCase {
    const char* name;
    // Before the first presentation.
    std::function<void(HeadlessHost&)> before;
    // Between it and the question whether another is due.
    std::function<void(HeadlessHost&, Presentation&)> change;
    bool due;
};

void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

// The pointer put at (px, py) by the host, and a poll that sees it there.
void move_pointer(HeadlessHost& host, int px, int py) {
    host.then_pointer(px, py);
    poll_mouse();
}

const DueCase due_cases[] = {
    {"NothingChanged", [](HeadlessHost&) {}, [](HeadlessHost&, Presentation&) {}, false},
    {"APolledPointerThatStoodStill", [](HeadlessHost&) {},
     [](HeadlessHost& host, Presentation&) { move_pointer(host, 320, 240); }, false},
    {"APointerMoveWhileShown", [](HeadlessHost&) {},
     [](HeadlessHost& host, Presentation&) { move_pointer(host, 400, 300); }, true},
    {"APointerMoveAlongOneAxis", [](HeadlessHost&) {},
     [](HeadlessHost& host, Presentation&) { move_pointer(host, 320, 241); }, true},
    {"APointerMoveWhileHidden", [](HeadlessHost&) { hide_mouse(); },
     [](HeadlessHost& host, Presentation&) { move_pointer(host, 400, 300); }, false},
    {"ThePointerHidden", [](HeadlessHost&) {}, [](HeadlessHost&, Presentation&) { hide_mouse(); }, true},
    {"ThePointerShownAgain", [](HeadlessHost&) { hide_mouse(); }, [](HeadlessHost&, Presentation&) { show_mouse(); },
     true},
    {"APixelDrawn", [](HeadlessHost&) {}, [](HeadlessHost&, Presentation&) { putpixel(5, 5, 14); }, true},
    {"ThePictureLost", [](HeadlessHost&) {}, [](HeadlessHost&, Presentation& p) { p.must_redraw(); }, true},
};

class Due : public ::testing::TestWithParam<DueCase> {};

TEST_P(Due, WhenWhatAViewerSeesHasChanged) {
    const DueCase& c = GetParam();
    HeadlessHost host;
    bool stale = false, due = false;
    host.run([&] {
        start_with_pointer();
        c.before(host);
        Presentation presentation;
        presentation.presented(host.now());
        c.change(host, presentation);
        stale = presentation.stale();
        due = presentation.due(host.now() + presentation.refresh_ms());
    });
    EXPECT_EQ(stale, c.due);
    EXPECT_EQ(due, c.due);
}

INSTANTIATE_TEST_SUITE_P(Changes, Due, ::testing::ValuesIn(due_cases), test_support::CaseName());

// A changed picture waits for the refresh period from the last presentation,
// and a wait for input lasts no longer than that.
TEST(Presentation, WaitsForTheRefreshPeriodFromTheLastPresentation) {
    HeadlessHost host;
    host.run([&] {
        start_with_pointer();
        Presentation presentation;
        presentation.set_refresh_ms(16);
        EXPECT_TRUE(presentation.due(0));  // the first one, at once
        presentation.presented(100);
        putpixel(5, 5, 14);
        EXPECT_EQ(presentation.until_allowed(100), 16u);
        EXPECT_EQ(presentation.until_allowed(110), 6u);
        EXPECT_FALSE(presentation.due(115));
        EXPECT_TRUE(presentation.due(116));
        EXPECT_EQ(presentation.wait_limit_ms(110, 500), 6u);
        // Presented: nothing stale, so a wait may last its full time.
        presentation.presented(116);
        EXPECT_EQ(presentation.wait_limit_ms(120, 500), 500u);
        // Never shorter than the floor, even when a presentation is due now.
        putpixel(6, 6, 14);
        EXPECT_EQ(presentation.wait_limit_us(132, 9000, 250), 250u);
    });
}

}  // namespace
}  // namespace glyvanta::hosts
