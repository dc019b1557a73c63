#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "recog/recog.h"
#include "support/workbench_scenario.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using namespace test_support;

constexpr std::uint16_t left = 1;
constexpr std::uint16_t right = 2;
constexpr std::uint16_t middle = 4;

struct Box {
    int left = 10000, top = 10000, right = -1, bottom = -1;
    void add(int px, int py) {
        left = std::min(left, px);
        top = std::min(top, py);
        right = std::max(right, px);
        bottom = std::max(bottom, py);
    }
};

// Holds the buttons at p for a few polls, then lets go.
void press(HeadlessHost& host, Point p, std::uint16_t buttons) {
    host.then_pointer(p.x, p.y, buttons).then_wait(3).then_pointer(p.x, p.y, 0).then_wait(2);
}

void ink_interiors() {
    for (const Rect& r : {draw_interior(), teach_interior()})
        for (int py = r.top; py <= r.bottom; ++py)
            for (int px = r.left; px <= r.right; ++px)
                putpixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), 8);
}

TEST(Brush, OneStampReachesFromXMinus8ToXPlus9AndFromYMinus9ToYPlus8) {
    for (Point p : {Point{150, 160}, Point{89, 94}, Point{220, 225}}) {
        HeadlessHost host;
        std::vector<std::uint8_t> before;
        std::vector<Change> ink;
        host.then_wait(1).then_do([&](HeadlessHost& h) { before = h.snapshot(); });
        press(host, p, left);
        host.then_do([&](HeadlessHost& h) { ink = changes(before, h.snapshot()); });
        click_back(host);
        run_workbench(host);

        Box box;
        for (const Change& c : ink) {
            box.add(c.x, c.y);
            EXPECT_EQ(c.now, 8) << c.x << "," << c.y;
        }
        EXPECT_EQ(box.left, p.x - 8);
        EXPECT_EQ(box.right, p.x + 9);
        EXPECT_EQ(box.top, p.y - 9);
        EXPECT_EQ(box.bottom, p.y + 8);
    }
}

TEST(Brush, StrokeFromTheExtremePositionsInksTheInteriorUpToTheOutlineButNeverIt) {
    HeadlessHost host;
    std::vector<std::uint8_t> before;
    std::vector<Change> ink;
    int outline_not_white = -1;
    host.then_wait(1).then_do([&](HeadlessHost& h) { before = h.snapshot(); });
    host.then_pointer(89, 94, left)
        .then_glide(220, 94, 150, left)
        .then_glide(220, 225, 150, left)
        .then_glide(89, 225, 150, left)
        .then_glide(89, 94, 150, left)
        .then_glide(220, 225, 150, left)
        .then_pointer(220, 225, 0)
        .then_wait(2)
        .then_do([&](HeadlessHost& h) {
            ink = changes(before, h.snapshot());
            outline_not_white = outline_pixels_not(h, draw_outline(), 15);
        });
    click_back(host);
    run_workbench(host);

    Box box;
    for (const Change& c : ink) {
        box.add(c.x, c.y);
        EXPECT_EQ(c.now, 8) << c.x << "," << c.y;
        EXPECT_TRUE(contains(on_screen(draw_interior), c.x, c.y)) << c.x << "," << c.y;
    }
    EXPECT_EQ(outline_not_white, 0);
    // The first pixel inside the outline is reached on every side.
    EXPECT_EQ(box.left, 81);
    EXPECT_EQ(box.right, 229);
    EXPECT_EQ(box.top, 85);
    EXPECT_EQ(box.bottom, 233);
}

TEST(Brush, BothButtonsDownLeaveAnErasedStamp) {
    const Point p{150, 160};
    HeadlessHost host;
    std::vector<std::uint8_t> before;
    std::vector<Change> painted;
    std::vector<Change> net;
    int not_erased = -1;
    host.then_wait(1).then_do([&](HeadlessHost& h) { before = h.snapshot(); });
    press(host, p, left);
    host.then_do([&](HeadlessHost& h) { painted = changes(before, h.snapshot()); });
    press(host, p, left | right);
    host.then_do([&](HeadlessHost& h) {
        net = changes(before, h.snapshot());
        not_erased = 0;
        for (const Change& c : painted) not_erased += h.pixel(c.x, c.y) != 7;
    });
    click_back(host);
    run_workbench(host);

    EXPECT_FALSE(painted.empty());
    EXPECT_EQ(not_erased, 0);
    for (const Change& c : net) EXPECT_EQ(c.now, 7) << c.x << "," << c.y;
}

struct BrushCase {
    Point at;
    std::uint16_t buttons;
    bool marks;  // whether the press changes the (inked) interiors
};

class BrushEdge : public ::testing::TestWithParam<BrushCase> {};

// With both interiors inked, a press paints or erases only strictly inside a
// brush rectangle, and the left button never works in the teach area while
// teach mode is off.
TEST_P(BrushEdge, MarksOnlyStrictlyInsideTheBrushRectangle) {
    const BrushCase c = GetParam();
    HeadlessHost host;
    std::vector<std::uint8_t> before;
    std::vector<Change> marks;
    host.then_wait(1).then_do([&](HeadlessHost& h) {
        ink_interiors();
        if (c.buttons == left) clear_area();  // something to paint on
        before = h.snapshot();
    });
    press(host, c.at, c.buttons);
    host.then_do([&](HeadlessHost& h) { marks = changes(before, h.snapshot()); });
    click_back(host);
    run_workbench(host);
    EXPECT_EQ(!marks.empty(), c.marks) << c.at.x << "," << c.at.y << " buttons " << c.buttons;
}

INSTANTIATE_TEST_SUITE_P(
    Edges, BrushEdge,
    ::testing::Values(
        // draw area, left button paints
        BrushCase{{88, 150}, left, false}, BrushCase{{89, 150}, left, true}, BrushCase{{220, 150}, left, true},
        BrushCase{{221, 150}, left, false}, BrushCase{{150, 93}, left, false}, BrushCase{{150, 94}, left, true},
        BrushCase{{150, 225}, left, true}, BrushCase{{150, 226}, left, false},
        // draw area, right button erases
        BrushCase{{88, 150}, right, false}, BrushCase{{89, 150}, right, true},
        // teach area with teach mode off: the left button does nothing, the right one erases
        BrushCase{{480, 160}, left, false}, BrushCase{{418, 150}, right, false},
        BrushCase{{419, 150}, right, true}, BrushCase{{549, 150}, right, true},
        BrushCase{{550, 150}, right, false}, BrushCase{{480, 93}, right, false},
        BrushCase{{480, 94}, right, true}, BrushCase{{480, 225}, right, true},
        BrushCase{{480, 226}, right, false},
        // the middle button does nothing
        BrushCase{{150, 160}, middle, false}));

// ---- the button column ------------------------------------------------------

// Watches, for `ms` from when it is taken up, whether the pointer is ever
// hidden at a moment the program waits: every action with a pause hides it.
HeadlessHost& watch_hidden(HeadlessHost& host, std::uint64_t ms, bool& hidden) {
    bool started = false;
    std::uint64_t until = 0;
    return host.then([=, &hidden](HeadlessHost& h) mutable {
        if (!started) {
            started = true;
            until = h.now() + ms;
        }
        if (!platform::pointer_visible()) hidden = true;
        return h.now() >= until;
    });
}

struct DispatchCase {
    WorkbenchButton target;
    int dx;  // offset from the face's left (dx >= 0) or right (dx < 0) edge
    int dy;  // offset from the face's top (dy >= 0) or bottom (dy < 0) edge
    bool fires;
};

Point on_face(const DispatchCase& c) {
    const Rect f = face_of(c.target);
    return {c.dx >= 0 ? f.left + c.dx : f.right + c.dx + 1, c.dy >= 0 ? f.top + c.dy : f.bottom + c.dy + 1};
}

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, AButtonFiresOnlyStrictlyInsideItsFace) {
    const DispatchCase c = GetParam();
    const Point p = on_face(c);
    HeadlessHost host;
    bool hidden = false;
    bool ran_on = false;  // the loop still ran after the click
    host.then_key('-');  // the Teach prompt's answer
    host.then_wait(1).then_pointer(p.x, p.y, left);
    watch_hidden(host, 20, hidden).then_pointer(p.x, p.y, 0);
    watch_hidden(host, 80, hidden).then_wait(6000);
    host.then_do([&](HeadlessHost&) { ran_on = true; });
    click_back(host);
    run_workbench(host);

    const bool fired = c.target == back_button ? !ran_on : hidden;
    EXPECT_EQ(fired, c.fires) << "at " << p.x << "," << p.y;
}

std::vector<DispatchCase> dispatch_cases() {
    std::vector<DispatchCase> cases;
    for (int k = 0; k < workbench_button_count; ++k) {
        const auto b = static_cast<WorkbenchButton>(k);
        cases.push_back({b, 1, 1, true});      // just inside the top left corner
        cases.push_back({b, -2, -2, true});    // just inside the bottom right corner
        cases.push_back({b, 0, 10, false});    // left edge
        cases.push_back({b, -1, 10, false});   // right edge
        cases.push_back({b, 50, 0, false});    // top edge
        cases.push_back({b, 50, -1, false});   // bottom edge
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faces, Dispatch, ::testing::ValuesIn(dispatch_cases()));

}  // namespace
}  // namespace glyvanta
