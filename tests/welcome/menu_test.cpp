#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "support/menu_scenario.h"
#include "tests/support/case_name.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using namespace test_support;

struct ClickCase {
    const char* what;
    int x;
    int y;
    std::uint16_t buttons;
    Screen opens;
};

std::ostream& operator<<(std::ostream& out, const ClickCase& c) { return out << c.what; }

class MenuClick : public ::testing::TestWithParam<ClickCase> {};

// A press at the point for 20 ms on the main menu, then the screen that
// stands once the pressed look's pause is over.
TEST_P(MenuClick, OpensTheScreenOfTheFirstHitRectangleStrictlyAroundThePoint) {
    const ClickCase& c = GetParam();
    HeadlessHost host;
    Screen seen = Screen::other;
    to_menu(host)
        .then_pointer(c.x, c.y, c.buttons)
        .then_wait(20)
        .then_pointer(c.x, c.y, 0)
        .then_wait(settle_ms)
        .then_do([&](HeadlessHost& h) { seen = screen_shown(h); });
    leave_program(host);
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_TRUE(host.script_done());
    EXPECT_EQ(to_string(seen), to_string(c.opens));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, MenuClick,
    ::testing::Values(
        ClickCase{"Main Program's hit starts right of its face's left column", 235, 200, left_button, Screen::menu},
        ClickCase{"Main Program at its first column that fires", 236, 200, left_button, Screen::workbench},
        ClickCase{"Main Program at its face's bottom-right corner", 394, 219, left_button, Screen::workbench},
        ClickCase{"Main Program's face top row", 300, 179, left_button, Screen::menu},
        ClickCase{"Submitted By at its first row that fires", 300, 241, left_button, Screen::credits},
        ClickCase{"Submitted By's face top row", 300, 239, left_button, Screen::menu},
        ClickCase{"Help at its face's left column", 234, 320, left_button, Screen::menu},
        ClickCase{"Help just inside its face's left column", 235, 320, left_button, Screen::help},
        ClickCase{"Help's face right column", 394, 320, left_button, Screen::menu},
        ClickCase{"Help just inside its face's right column", 393, 320, left_button, Screen::help},
        ClickCase{"Exit at its last row that fires", 300, 398, left_button, Screen::other},
        ClickCase{"Exit's face bottom row", 300, 399, left_button, Screen::menu},
        ClickCase{"between Main Program and Submitted By", 300, 230, left_button, Screen::menu},
        ClickCase{"between Submitted By and Help", 300, 290, left_button, Screen::menu},
        ClickCase{"between Help and Exit", 300, 350, left_button, Screen::menu},
        ClickCase{"on Help's left ring", 232, 320, left_button, Screen::menu},
        ClickCase{"on Exit's bottom ring", 300, 401, left_button, Screen::menu},
        ClickCase{"the right button alone on Help", 300, 320, right_button, Screen::menu},
        ClickCase{"both buttons on Help", 300, 320, left_button | right_button, Screen::help}),
    test_support::CaseName());

// Exit opens nothing: the closing screen follows, on black, with the pointer
// hidden.  Until then the pressed Exit button stays.
TEST(MenuExit, ShowsExitPressedThenTheClosingScreen) {
    HeadlessHost host;
    int pressed_top_left = -1, pressed_bottom_right = -1;
    bool pointer_shown_at_close = true;
    int background_at_close = -1;
    to_menu(host)
        .then_click(exit_spot.x, exit_spot.y)
        .then_wait(100)
        .then_do([&](HeadlessHost& h) {
            pressed_top_left = h.pixel(233, 358);
            pressed_bottom_right = h.pixel(395, 400);
        })
        .then_wait(settle_ms)
        .then_do([&](HeadlessHost&) {
            pointer_shown_at_close = platform::pointer_visible();
            background_at_close = getbkcolor();
        })
        .then_key(' ');
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_EQ(pressed_top_left, 8);
    EXPECT_EQ(pressed_bottom_right, 7);
    EXPECT_FALSE(pointer_shown_at_close);
    EXPECT_EQ(background_at_close, 0);
}

struct HeldCase {
    const char* what;
    Point spot;
    Screen opens;
};

std::ostream& operator<<(std::ostream& out, const HeldCase& c) { return out << c.what; }

class HeldButton : public ::testing::TestWithParam<HeldCase> {};

// The left button goes down on a menu button and stays down throughout: the
// new screen's Back does not fire under it, Back fires as soon as the
// pointer lands on it, and the redrawn menu fires nothing under Back until
// the pointer lands on Exit.
TEST_P(HeldButton, FiresOnlyWhereTheHeldPointerLandsOnAButton) {
    const HeldCase& c = GetParam();
    HeadlessHost host;
    Screen opened = Screen::other, still = Screen::other, back = Screen::other, back_still = Screen::other;
    Screen exited = Screen::menu;
    to_menu(host)
        .then_pointer(c.spot.x, c.spot.y, left_button)
        .then_wait(settle_ms)
        .then_do([&](HeadlessHost& h) { opened = screen_shown(h); })
        .then_wait(1000)
        .then_do([&](HeadlessHost& h) { still = screen_shown(h); })
        .then_pointer(back_spot.x, back_spot.y, left_button)
        .then_wait(settle_ms)
        .then_do([&](HeadlessHost& h) { back = screen_shown(h); })
        .then_wait(1000)
        .then_do([&](HeadlessHost& h) { back_still = screen_shown(h); })
        .then_pointer(exit_spot.x, exit_spot.y, left_button)
        .then_wait(settle_ms)
        .then_do([&](HeadlessHost& h) { exited = screen_shown(h); })
        .then_pointer(exit_spot.x, exit_spot.y, 0)
        .then_key(' ');
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_EQ(to_string(opened), to_string(c.opens));
    EXPECT_EQ(to_string(still), to_string(c.opens));
    EXPECT_EQ(to_string(back), "menu");
    EXPECT_EQ(to_string(back_still), "menu");
    EXPECT_EQ(to_string(exited), "other");
}

INSTANTIATE_TEST_SUITE_P(Screens, HeldButton,
                         ::testing::Values(HeldCase{"Main Program", main_program_spot, Screen::workbench},
                                           HeldCase{"Submitted By", submitted_by_spot, Screen::credits},
                                           HeldCase{"Help", help_spot, Screen::help}),
                         test_support::CaseName());

struct DragCase {
    const char* what;
    int y;
    // The ring pixel above the face's top-left corner, dark grey once pressed.
    Point ring;
    int first_firing_x;
};

std::ostream& operator<<(std::ostream& out, const DragCase& c) { return out << c.what; }

class DragIn : public ::testing::TestWithParam<DragCase> {};

// With the left button held, the pointer steps right into a button a pixel
// at a time: the button fires at the first position inside its hit
// rectangle, with neither a release nor a fresh press.
TEST_P(DragIn, FiresAtTheFirstPollInsideTheHitRectangle) {
    const DragCase& c = GetParam();
    HeadlessHost host;
    int fired_at = -1;
    to_menu(host);
    for (int px = 225; px <= 245; ++px) {
        host.then_pointer(px, c.y, left_button).then_wait(2).then_do([&, px](HeadlessHost& h) {
            if (fired_at < 0 && h.pixel(c.ring.x, c.ring.y) == 8) fired_at = px;
        });
    }
    host.then_pointer(back_spot.x, back_spot.y, 0).then_wait(settle_ms);
    leave_program(host);
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_EQ(fired_at, c.first_firing_x);
}

INSTANTIATE_TEST_SUITE_P(Buttons, DragIn,
                         ::testing::Values(DragCase{"Main Program on fixed numbers", 200, {233, 178}, 236},
                                           DragCase{"Help relative to the screen", 320, {233, 298}, 235}),
                         test_support::CaseName());

}  // namespace
}  // namespace glyvanta
