/*
 * Runs short programs inside a HeadlessHost and checks what the mouse driver tells them. A test
 * first scripts the pointer with the host's then_ calls, then passes run() a lambda that brings
 * graphics up, resets the driver and copies what it sees into locals, which are compared after the
 * run. The driver is reached in two ways: raw int86 calls through the shared register blocks i and
 * o, and the program's own functions such as init_mouse and poll_mouse. poll_mouse returns the
 * button mask and leaves the position in the shared x and y.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/state.h"
#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "tests/support/case_name.h"

namespace glyvanta::headless {
namespace {

// Functions used below, chosen by ax: 0 resets, 1 shows, 3 polls, 7 and 8 set the horizontal and
// vertical range.
constexpr int mouse_interrupt = 0x33;

// The program's own start: graphics up, then the driver reset and shown.
void start_with_mouse() {
    init_graph();
    // A failed ASSERT leaves only this function, so the calling lambda still goes on with its own
    // steps.
    ASSERT_EQ(init_mouse(), 1);
}

// Goes through the shared i and o, so it overwrites ax, cx and dx there, while bx and the other
// fields go in as the previous call left them.
REGS call(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    i.x.ax = function;
    i.x.cx = cx;
    i.x.dx = dx;
    int86(mouse_interrupt, &i, &o);
    return o;
}

TEST(MouseDriver, ResetAnswersWhetherADriverIsInstalled) {
    for (bool installed : {true, false}) {
        Options options;
        options.mouse_driver = installed;
        REGS out{};
        // Neither expected answer is -1, so a run that stores no result fails in both cases.
        std::int16_t result = -1;
        bool visible = true;
        HeadlessHost host(options);
        host.run([&] {
            init_graph();
            out = call(0);
            result = init_mouse();
            visible = platform::pointer_visible();
        });
        SCOPED_TRACE(installed ? "installed" : "absent");
        EXPECT_EQ(out.x.ax != 0, installed);
        EXPECT_EQ(result, installed ? 1 : 0);
        EXPECT_EQ(visible, installed);
        // The comparison is exact: the message must appear once, although the driver is asked
        // twice, by the raw reset and by init_mouse.
        EXPECT_EQ(host.console_output(), installed ? "" : "Mouse driver not loaded");
    }
}

TEST(MouseDriver, FieldsACallDoesNotSetKeepTheirValues) {
    REGS after_show{}, after_poll{};
    HeadlessHost host;
    host.then_pointer(100, 200, 1);
    host.run([&] {
        start_with_mouse();
        // Loaded after the start, so that nothing the start does with the shared registers can
        // replace these marks.
        i.x.bx = 0x1234;
        i.x.cx = 0x5678;
        i.x.si = 0x9ABC;
        i.x.di = 0x0DEF;
        i.x.ax = 1;
        int86(mouse_interrupt, &i, &o);
        after_show = o;
        // Only ax changes between the two calls. The marks in bx and cx are still in the input, so
        // the 1 and 100 expected later have to come from the driver.
        i.x.ax = 3;
        int86(mouse_interrupt, &i, &o);
        after_poll = o;
    });
    EXPECT_EQ(after_show.x.ax, 1);
    EXPECT_EQ(after_show.x.bx, 0x1234);
    EXPECT_EQ(after_show.x.cx, 0x5678);
    EXPECT_EQ(after_show.x.si, 0x9ABC);
    EXPECT_EQ(after_poll.x.ax, 3);
    EXPECT_EQ(after_poll.x.bx, 1);
    EXPECT_EQ(after_poll.x.cx, 100);
    EXPECT_EQ(after_poll.x.dx, 200);
    EXPECT_EQ(after_poll.x.si, 0x9ABC);
    EXPECT_EQ(after_poll.x.di, 0x0DEF);
    // The byte view is the same registers.
    EXPECT_EQ(after_poll.h.cl, 100);
    // 100 is 0x64 and fits in the low byte, which leaves the high byte of cx at 0.
    EXPECT_EQ(after_poll.h.ch, 0);
}

TEST(MouseDriver, ThePollReportsPositionAndEveryButtonBit) {
    struct Case {
        int px, py;
        std::uint16_t buttons;
    };
    // One bit for each button: 0, 1, 2 and 4 test none or one alone, while 3 (1 + 2) and 7 (1 + 2
    // + 4) test buttons held together.
    const std::vector<Case> cases{{320, 240, 0}, {10, 80, 1}, {600, 400, 2}, {55, 77, 3}, {300, 300, 4}, {1, 2, 7}};
    for (const Case& c : cases) {
        std::int16_t mask = -1, px = -1, py = -1;
        HeadlessHost host;
        host.then_pointer(c.px, c.py, c.buttons);
        host.run([&] {
            start_with_mouse();
            mask = poll_mouse();
            // x and y are shared variables that the poll fills, so they are copied while the run's
            // values are still in them.
            px = x;
            py = y;
        });
        EXPECT_EQ(mask, c.buttons);
        EXPECT_EQ(px, c.px);
        EXPECT_EQ(py, c.py);
    }
}

// A scripted device position and the position the program must be told once the pointer is
// confined.
struct ConfineCase {
    int device_x, device_y;
    int reported_x, reported_y;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConfineCase.
void PrintTo(const ConfineCase& c, std::ostream* os) { *os << "device (" << c.device_x << ", " << c.device_y << ")"; }

// "From_m40_900": the device's position, a minus sign as m.
std::string confine_case_name(const ::testing::TestParamInfo<ConfineCase>& info) {
    // GoogleTest accepts only letters, digits and underscores in a parameter name, so -40 becomes
    // "m40".
    auto number = [](int v) { return (v < 0 ? "m" : "") + std::to_string(v < 0 ? -v : v); };
    return "From_" + number(info.param.device_x) + "_" + number(info.param.device_y);
}

class Confinement : public ::testing::TestWithParam<ConfineCase> {};

TEST_P(Confinement, HoldsThePointerInsideTheRangesBoundsIncluded) {
    const ConfineCase& c = GetParam();
    std::int16_t px = 0, py = 0;
    int drawn_x = 0, drawn_y = 0;
    HeadlessHost host;
    host.then_pointer(c.device_x, c.device_y);
    host.run([&] {
        start_with_mouse();
        // The ranges must be set before the poll, since the poll is what brings the confined
        // position into x and y.
        restrict_mouse();
        poll_mouse();
        px = x;
        py = y;
        drawn_x = platform::pointer_x();
        drawn_y = platform::pointer_y();
    });
    EXPECT_EQ(px, c.reported_x);
    EXPECT_EQ(py, c.reported_y);
    // The arrow is drawn where the poll reports the pointer.
    EXPECT_EQ(drawn_x, c.reported_x);
    EXPECT_EQ(drawn_y, c.reported_y);
}

// The bounds are 5 to 634 across and 75 to 474 down, both ends included. The cases stand on each
// corner, one pixel outside it and far outside. Each axis is held by itself: (300, 10) keeps its
// 300 and becomes (300, 75), and (-40, 900) becomes (5, 474).
INSTANTIATE_TEST_SUITE_P(Edges, Confinement,
                         ::testing::Values(ConfineCase{320, 240, 320, 240}, ConfineCase{5, 75, 5, 75},
                                           ConfineCase{634, 474, 634, 474}, ConfineCase{4, 74, 5, 75},
                                           ConfineCase{635, 475, 634, 474}, ConfineCase{0, 0, 5, 75},
                                           ConfineCase{639, 479, 634, 474}, ConfineCase{-40, 900, 5, 474},
                                           ConfineCase{700, 100, 634, 100}, ConfineCase{300, 10, 300, 75}),
                         confine_case_name);

TEST(MouseDriver, WithoutConfinementThePointerCoversTheScreen) {
    std::vector<std::pair<int, int>> seen;
    HeadlessHost host;
    // The delay of 5 in the program outlasts the scripted wait of 2, so the second poll meets the
    // second position. (-5, -5) is held at (0, 0) and (700, 500) at (639, 479).
    host.then_pointer(-5, -5).then_wait(2).then_pointer(700, 500);
    host.run([&] {
        start_with_mouse();
        poll_mouse();
        seen.emplace_back(x, y);
        delay(5);
        poll_mouse();
        seen.emplace_back(x, y);
    });
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 0}, {639, 479}}));
}

TEST(MouseDriver, RangesGivenInEitherOrderAreTheSame) {
    std::vector<std::pair<int, int>> seen;
    HeadlessHost host;
    host.then_pointer(0, 0);
    host.run([&] {
        start_with_mouse();
        // Both ranges are given larger end first. A pointer at (0, 0) must then be held at the
        // smaller ends, 100 and 20.
        call(7, 600, 100);
        call(8, 50, 20);
        poll_mouse();
        seen.emplace_back(x, y);
    });
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{100, 20}}));
}

TEST(MouseDriver, AHeldButtonIsReportedByEveryPoll) {
    std::vector<std::int16_t> masks;
    HeadlessHost host;
    host.then_pointer(200, 200, 1).then_wait(10).then_pointer(200, 200, 0);
    host.run([&] {
        start_with_mouse();
        for (int k = 0; k < 14; ++k) masks.push_back(poll_mouse());
    });
    // Each poll costs one tick: the ten milliseconds of the press span nine
    // whole polls, and every one of them sees the button; none after it.
    std::vector<std::int16_t> expected(9, 1);
    // Growing the vector keeps the nine ones and appends five zeros, one entry for each of the
    // fourteen polls.
    expected.resize(14, 0);
    EXPECT_EQ(masks, expected);
}

TEST(MouseDriver, KeepsNoQueueOfClicks) {
    std::int16_t after_pause = -1;
    HeadlessHost host;
    // The click begins at 20 and is over by 50, well within the program's pause of 200.
    host.then_wait(20).then_click(200, 200, 30);
    host.run([&] {
        start_with_mouse();
        delay(200);
        after_pause = poll_mouse();
    });
    EXPECT_EQ(after_pause, 0) << "a click wholly inside a pause is not seen";
}

TEST(MouseDriver, ABusyLoopSeesAShortClick) {
    std::int16_t mask = 0;
    int passes = 0;
    HeadlessHost host;
    host.then_wait(37).then_click(300, 300, 5);
    host.run([&] {
        start_with_mouse();
        // The limit of 1000 ends the loop if the click is never seen. With a poll costing one
        // tick, a press of 5 that begins after 37 cannot fall between two polls, so about forty
        // passes are enough.
        while ((mask & 1) != 1 && passes < 1000) {
            mask = poll_mouse();
            ++passes;
        }
    });
    EXPECT_EQ(mask & 1, 1);
    EXPECT_LT(passes, 100);
}

struct VisibilityCase {
    const char* calls;  // 'h' hide, 's' show, after the reset and show of init_mouse
    bool visible;
};

void PrintTo(const VisibilityCase& c, std::ostream* os) { *os << "calls \"" << c.calls << '"'; }

// "HideHideShow" for "hhs"; "NoCall" for none.
std::string visibility_case_name(const ::testing::TestParamInfo<VisibilityCase>& info) {
    std::string name;
    for (const char* c = info.param.calls; *c; ++c) name += *c == 'h' ? "Hide" : "Show";
    // GoogleTest rejects an empty parameter name, so the case without calls needs a word of its
    // own.
    return name.empty() ? "NoCall" : name;
}

class Visibility : public ::testing::TestWithParam<VisibilityCase> {};

TEST_P(Visibility, FollowsTheDriversCounter) {
    bool visible = false;
    HeadlessHost host;
    host.run([&] {
        start_with_mouse();
        for (const char* c = GetParam().calls; *c; ++c) *c == 'h' ? hide_mouse() : show_mouse();
        visible = platform::pointer_visible();
    });
    EXPECT_EQ(visible, GetParam().visible) << GetParam().calls;
}

// Hides add up: "hhs" is still hidden and needs a second show. Shows do not: after "ssh" a single
// hide is enough, although two extra shows came before it.
INSTANTIATE_TEST_SUITE_P(Pairs, Visibility,
                         ::testing::Values(VisibilityCase{"", true}, VisibilityCase{"h", false},
                                           VisibilityCase{"hs", true}, VisibilityCase{"hhs", false},
                                           VisibilityCase{"hhss", true}, VisibilityCase{"hshs", true},
                                           VisibilityCase{"ssh", false}, VisibilityCase{"sshs", true}),
                         visibility_case_name);

TEST(MouseDriver, ThePointerIsHiddenUntilTheDriverShowsIt) {
    // Each flag starts at the opposite of what is expected, so a reading that is never taken fails
    // the test.
    bool before = true, after_reset = true, after_show = false;
    HeadlessHost host;
    host.run([&] {
        init_graph();
        before = platform::pointer_visible();
        call(0);
        after_reset = platform::pointer_visible();
        call(1);
        after_show = platform::pointer_visible();
    });
    EXPECT_FALSE(before);
    EXPECT_FALSE(after_reset);
    EXPECT_TRUE(after_show);
}

TEST(MouseDriver, ThePointerNeverReachesTheFramebuffer) {
    std::vector<std::uint8_t> hidden, shown;
    std::uint64_t version_hidden = 0, version_shown = 0;
    std::uint16_t under_pointer = 99;
    HeadlessHost host;
    // This lies inside the bar drawn from 50 to 150, so an arrow written into the framebuffer
    // would change pixels of colour 7.
    host.then_pointer(100, 100);
    host.run([&] {
        init_graph();
        setfillstyle(SOLID_FILL, 7);
        bar(50, 50, 150, 150);
        call(0);
        hidden = host.snapshot();
        version_hidden = platform::picture_version();
        call(1);
        poll_mouse();
        shown = host.snapshot();
        version_shown = platform::picture_version();
        under_pointer = getpixel(101, 105);
    });
    EXPECT_EQ(hidden, shown);
    EXPECT_EQ(under_pointer, 7);
    // The pixels are equal, yet the version must rise: a host that redraws only on a new version
    // would otherwise miss the pointer.
    EXPECT_GT(version_shown, version_hidden) << "hosts must present the newly shown pointer";
}

}  // namespace
}  // namespace glyvanta::headless
