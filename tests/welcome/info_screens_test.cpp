#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "recog/recog.h"
#include "support/menu_scenario.h"
#include "support/workbench_scenario.h"
#include "welcome/welcome.h"
#include "tests/support/case_name.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using namespace test_support;

struct BackCase {
    const char* what;
    Point opener;
    Screen screen;
    int x;
    int y;
    bool leaves;
};

std::ostream& operator<<(std::ostream& out, const BackCase& c) { return out << c.what; }

class BackClick : public ::testing::TestWithParam<BackCase> {};

// A left click on the help or credits screen; Back leaves for a freshly
// drawn main menu, anything else stays.
TEST_P(BackClick, LeavesOnlyStrictlyInsideTheBackFace) {
    const BackCase& c = GetParam();
    HeadlessHost host;
    Screen opened = Screen::other, after = Screen::other;
    to_menu(host);
    click_on(host, c.opener).then_do([&](HeadlessHost& h) { opened = screen_shown(h); });
    click_on(host, {c.x, c.y}).then_do([&](HeadlessHost& h) { after = screen_shown(h); });
    leave_program(host);
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_TRUE(host.script_done());
    EXPECT_EQ(to_string(opened), to_string(c.screen));
    EXPECT_EQ(to_string(after), to_string(c.leaves ? Screen::menu : c.screen));
}

INSTANTIATE_TEST_SUITE_P(
    Edges, BackClick,
    ::testing::Values(BackCase{"help, face's left column", help_spot, Screen::help, 484, 454, false},
                      BackCase{"help, face's right column", help_spot, Screen::help, 584, 454, false},
                      BackCase{"help, face's top row", help_spot, Screen::help, 534, 444, false},
                      BackCase{"help, face's bottom row", help_spot, Screen::help, 534, 464, false},
                      BackCase{"help, first pixel inside", help_spot, Screen::help, 485, 445, true},
                      BackCase{"help, last pixel inside", help_spot, Screen::help, 583, 463, true},
                      BackCase{"help, on the panel", help_spot, Screen::help, 300, 250, false},
                      BackCase{"help, on the banner's lines", help_spot, Screen::help, 300, 75, false},
                      BackCase{"credits, face's left column", submitted_by_spot, Screen::credits, 484, 454, false},
                      BackCase{"credits, face's bottom row", submitted_by_spot, Screen::credits, 534, 464, false},
                      BackCase{"credits, first pixel inside", submitted_by_spot, Screen::credits, 485, 445, true},
                      BackCase{"credits, last pixel inside", submitted_by_spot, Screen::credits, 583, 463, true},
                      BackCase{"credits, on an ellipse", submitted_by_spot, Screen::credits, 80, 185, false},
                      BackCase{"credits, on a credit panel", submitted_by_spot, Screen::credits, 400, 200, false}),
    test_support::CaseName());

// The information screens' Back and the workbench's Back are one button.
TEST(BackFace, IsTheWorkbenchBackFace) {
    const Rect ours = on_screen(back_face);
    const Rect workbench = face_of(back_button);
    EXPECT_EQ(ours.left, 484);
    EXPECT_EQ(ours.top, 444);
    EXPECT_EQ(ours.right, 584);
    EXPECT_EQ(ours.bottom, 464);
    EXPECT_EQ(workbench.left, ours.left);
    EXPECT_EQ(workbench.top, ours.top);
    EXPECT_EQ(workbench.right, ours.right);
    EXPECT_EQ(workbench.bottom, ours.bottom);
}

// Back's pressed look stands until the menu replaces the screen, and each
// visit leads back to a menu drawn anew: the same picture every time.
TEST(BackClick, PressedBackStaysUntilTheMenuIsRedrawnTheSameEachTime) {
    HeadlessHost host;
    std::vector<std::uint8_t> first_menu, menu_after_help, menu_after_credits;
    int pressed = -1;
    to_menu(host).then_wait(10).then_do([&](HeadlessHost& h) { first_menu = h.snapshot(); });
    click_on(host, help_spot);
    host.then_click(back_spot.x, back_spot.y).then_wait(100).then_do([&](HeadlessHost& h) {
        pressed = h.pixel(481, 441);
    });
    host.then_wait(settle_ms).then_do([&](HeadlessHost& h) { menu_after_help = h.snapshot(); });
    click_on(host, submitted_by_spot);
    click_on(host, back_spot).then_do([&](HeadlessHost& h) { menu_after_credits = h.snapshot(); });
    leave_program(host);
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_EQ(pressed, 8);
    EXPECT_FALSE(first_menu.empty());
    EXPECT_TRUE(first_menu == menu_after_help);
    EXPECT_TRUE(first_menu == menu_after_credits);
}

struct TextCase {
    const char* what;
    Point opener;
    int colour;
    std::vector<Rect> faces;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.what; }

class ScreenText : public ::testing::TestWithParam<TextCase> {};

// Every pixel of the screen's text colour below the banner lies on one of
// its faces.
TEST_P(ScreenText, LiesInsideItsPanels) {
    const TextCase& c = GetParam();
    HeadlessHost host;
    int text_pixels = 0, outside = 0;
    to_menu(host);
    click_on(host, c.opener).then_do([&](HeadlessHost& h) {
        for (int py = 80; py < platform::screen_height; ++py)
            for (int px = 0; px < platform::screen_width; ++px) {
                if (h.pixel(px, py) != c.colour) continue;
                ++text_pixels;
                bool inside = false;
                for (const Rect& f : c.faces) inside = inside || contains(f, px, py);
                if (!inside) {
                    ADD_FAILURE() << "(" << px << ", " << py << ")";
                    if (++outside > 5) return;
                }
            }
    });
    leave_program(host);
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_GT(text_pixels, 1000);
    EXPECT_EQ(outside, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenText,
    ::testing::Values(TextCase{"help text in the help panel", help_spot, 12, {{20, 85, 619, 429}}},
                      TextCase{"credits and Back label in their faces",
                               submitted_by_spot,
                               1,
                               {{170, 155, 629, 235}, {170, 305, 629, 385}, {484, 444, 584, 464}}}),
    test_support::CaseName());

}  // namespace
}  // namespace glyvanta
