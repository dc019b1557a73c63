/*
 * Checks the workbench screen: where its regions, buttons and captions lie, how it is drawn, what
 * Clear Area wipes and how each visit begins. The layout tests hold the region functions against
 * fixed coordinates. The others queue pointer, key and look steps on a headless host and then run
 * the program, which plays them against the host's clock. A step stores what it sees in locals
 * captured by reference, so they must outlive the run and the expectations come after it. The
 * picture tests compare the screen with stored golden images.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "recog/recog.h"
#include "recog/state.h"
#include "support/golden.h"
#include "support/menu_scenario.h"
#include "support/workbench_scenario.h"
#include "tests/support/temp_work_dir.h"
#include "welcome/welcome.h"

#if defined(__linux__)
#include <sys/wait.h>
#endif

namespace glyvanta {

// GoogleTest finds this through the argument's namespace, so it has to stand outside the unnamed
// namespace below. With it a failed comparison shows the corners as numbers.
void PrintTo(const Rect& r, std::ostream* out) {
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

using headless::HeadlessHost;
using namespace test_support;

// The region table on the 640 × 480 screen.
TEST(Layout, RegionsOnTheScreen) {
    struct Case {
        const char* name;
        Rect (*region)();
        Rect expected;
    };
    // Each interior lies one pixel inside its outline: 80-230 becomes 81-229, and 410-559 becomes
    // 411-558. The scan rectangles are not the interiors: both sit one row lower, 86-234 for
    // 85-233, and the teach scan also runs one column further right, to 559. The brush rectangles
    // lie 7 pixels in from the interior's left and bottom and 8 from its top and right.
    const Case cases[] = {
        {"draw panel", draw_panel, {54, 84, 254, 234}},        {"teach panel", teach_panel, {384, 84, 584, 234}},
        {"draw outline", draw_outline, {80, 84, 230, 234}},    {"teach outline", teach_outline, {410, 84, 559, 234}},
        {"draw interior", draw_interior, {81, 85, 229, 233}},  {"teach interior", teach_interior, {411, 85, 558, 233}},
        {"draw scan", draw_scan, {81, 86, 229, 234}},          {"teach scan", teach_scan, {411, 86, 559, 234}},
        {"draw brush", draw_brush, {88, 93, 221, 226}},        {"teach brush", teach_brush, {418, 93, 550, 226}},
        {"result window", result_window, {54, 294, 409, 374}}, {"message window", message_window, {54, 384, 409, 464}},
    };
    for (const Case& c : cases) EXPECT_EQ(on_screen(c.region), c.expected) << c.name;
}

TEST(Layout, ButtonColumnFacesAndLabels) {
    struct Case {
        WorkbenchButton button;
        Rect face;
        const char* text;
        int label_x;
        int label_y;
    };
    // The faces are 100 by 20 and start 30 rows apart, from 324 to 444. A label's y is 3 less than
    // its face's top, 321 for 324, while its x varies with the text: 5, 7 or 2 pixels from the
    // left edge.
    const Case cases[] = {
        {store_button, {484, 324, 584, 344}, "  Store....", 489, 321},
        {teach_button, {484, 354, 584, 374}, "  Teach....", 489, 351},
        {recognize_button, {484, 384, 584, 404}, "Recognize", 491, 381},
        {clear_button, {484, 414, 584, 434}, "Clear Area", 486, 411},
        {back_button, {484, 444, 584, 464}, "  Back....", 489, 441},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(face_of(c.button), c.face) << c.text;
        const Label l = on_screen([&] { return button_label(c.button); });
        EXPECT_EQ(std::string(l.text), c.text);
        EXPECT_EQ(l.x, c.label_x) << c.text;
        EXPECT_EQ(l.y, c.label_y) << c.text;
    }
}

TEST(Layout, CaptionLetterPlaces) {
    struct Case {
        AreaCaption caption;
        const char* letters;
        int white_x;
        std::vector<int> white_y;
    };
    // The letters are evenly spaced: four start at 96 with a pitch of 35, giving 96, 131, 166 and
    // 201, while the five of TEACH start at 86 with a pitch of 30 and end at 206.
    const Case cases[] = {
        {draw_left_caption, "DRAW", 64, {96, 131, 166, 201}},
        {draw_right_caption, "AREA", 240, {96, 131, 166, 201}},
        {teach_left_caption, "TEACH", 394, {86, 116, 146, 176, 206}},
        {teach_right_caption, "AREA", 570, {96, 131, 166, 201}},
    };
    for (const Case& c : cases) {
        const Caption caption = on_screen([&] { return area_caption(c.caption); });
        EXPECT_EQ(std::string(caption.letters), c.letters);
        EXPECT_EQ(caption.x, c.white_x) << c.letters;
        for (std::size_t k = 0; k < c.white_y.size(); ++k)
            EXPECT_EQ(caption.top + caption.pitch * static_cast<int>(k), c.white_y[k]) << c.letters << k;
    }
}

TEST(Workbench, FreshScreenHasWhiteAreaOutlines) {
    HeadlessHost host;
    // The counts start at -1, which the expectations of 0 reject, so a look that never ran cannot
    // pass for a faultless outline.
    int draw_wrong = -1;
    int teach_wrong = -1;
    host.then_wait(1).then_do([&](HeadlessHost& h) {
        draw_wrong = outline_pixels_not(h, draw_outline(), 15);
        teach_wrong = outline_pixels_not(h, teach_outline(), 15);
    });
    click_back(host);
    run_workbench(host);
    EXPECT_EQ(draw_wrong, 0);
    EXPECT_EQ(teach_wrong, 0);
}

// The workbench leaves solid lines of thickness 2 in force, for everything
// drawn on it later: the buttons raised again and the brush's circles.  (The
// surface draws thickness 2 one pixel wide, like 1, so only the setting
// itself shows it.)
TEST(Workbench, InterfaceLeavesSolidLinesOfThicknessTwoInForce) {
    HeadlessHost host;
    int thickness = 0;
    int style = -1;
    int thickness_after_action = 0;
    host.run([&] {
        start_platform();
        // Another width is set first, so the 2 read afterwards has to come from interface().
        setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
        interface();
        thickness = platform::detail::surface().thickness;
        style = platform::detail::surface().line_style;
    });
    EXPECT_EQ(thickness, 2);
    EXPECT_EQ(style, SOLID_LINE);

    // And as the event loop finds it, after Clear Area raised its button again.
    HeadlessHost loop;
    click_and_settle(loop, centre_of(clear_button), 100);
    loop.then_do([&](HeadlessHost&) { thickness_after_action = platform::detail::surface().thickness; });
    click_back(loop);
    run_workbench(loop);
    EXPECT_EQ(thickness_after_action, 2);
}

// Clear Area wipes exactly the two interiors and forgets the recognised
// character; the outlines and everything else stay as they were.
TEST(Workbench, ClearAreaWipesExactlyBothInteriors) {
    HeadlessHost host;
    std::vector<std::uint8_t> before;
    std::vector<Change> wiped;
    char remembered = 1;
    host.then_wait(1).then_do([&](HeadlessHost& h) {
        // Taken before the ink goes on, so the later comparison is with the fresh screen. Ink left
        // in an interior shows up as a change to colour 8 and fails the test for 7; a wipe that
        // reaches too far shows up as a change outside both interiors.
        before = h.snapshot();
        for (const Rect& r : {draw_outline(), teach_outline()}) {
            // ink from corner to corner of each outline, the outline included
            setcolor(8);
            line(r.left, r.top, r.right, r.bottom);
            line(r.left, r.bottom, r.right, r.top);
        }
        // The diagonals end on the outlines' corners, for example (80, 84), outside the interior
        // that starts at (81, 85). Redrawing the outlines in white makes those pixels equal to the
        // snapshot again; otherwise they would count as changes outside.
        setcolor(15);
        for (const Rect& r : {draw_outline(), teach_outline()}) rectangle(r.left, r.top, r.right, r.bottom);
        recognized_char = 'Q';
    });
    click_and_settle(host, centre_of(clear_button), 100);
    host.then_do([&](HeadlessHost& h) {
        wiped = changes(before, h.snapshot());
        remembered = recognized_char;
    });
    click_back(host);
    run_workbench(host);

    const Rect draw = on_screen(draw_interior);
    const Rect teach = on_screen(teach_interior);
    for (const Change& c : wiped) {
        EXPECT_TRUE(contains(draw, c.x, c.y) || contains(teach, c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.now, 7) << c.x << "," << c.y;
    }
    EXPECT_EQ(remembered, 0);
}

TEST(Workbench, AfterClearAreaTheInteriorsAreGreyAndTheOutlinesWhole) {
    HeadlessHost host;
    int grey_wrong = -1;
    int outline_wrong = -1;
    host.then_wait(1);
    host.then_pointer(100, 100, 1).then_glide(220, 225, 100, 1).then_pointer(450, 200, 2).then_wait(3);
    host.then_pointer(300, 300, 0);
    click_and_settle(host, centre_of(clear_button), 100);
    host.then_do([&](HeadlessHost& h) {
        grey_wrong = pixels_not(h, draw_interior(), 7) + pixels_not(h, teach_interior(), 7);
        outline_wrong = outline_pixels_not(h, draw_outline(), 15) + outline_pixels_not(h, teach_outline(), 15);
    });
    click_back(host);
    run_workbench(host);
    EXPECT_EQ(grey_wrong, 0);
    EXPECT_EQ(outline_wrong, 0);
}

// Each button of the fresh workbench is the raised look with its label in
// blue triplex at the label's place, all of it inside the face.
TEST(Workbench, ButtonLabelsStandAtTheirPlacesInsideTheFaces) {
    struct Case {
        WorkbenchButton button;
        const char* text;
        std::int16_t x, y;
    };
    const Case cases[] = {{store_button, "  Store....", 489, 321},
                          {teach_button, "  Teach....", 489, 351},
                          {recognize_button, "Recognize", 491, 381},
                          {clear_button, "Clear Area", 486, 411},
                          {back_button, "  Back....", 489, 441}};
    HeadlessHost host;
    std::vector<std::uint8_t> fresh;
    host.then_wait(1).then_do([&](HeadlessHost& h) { fresh = h.snapshot(); });
    click_back(host);
    run_workbench(host);

    for (const Case& c : cases) {
        const Rect f = face_of(c.button);
        // The expected button is drawn on a picture of its own, with the label's place taken from
        // the table above and not from button_label, so a label that moved in the layout shows up
        // as differing pixels.
        const std::vector<std::uint8_t> expected = picture_of([&] {
            setlinestyle(SOLID_LINE, 0, 2);
            button(f.left, f.top, f.right, f.bottom, 15, 8, 7);
            settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
            setcolor(1);
            outtextxy(c.x, c.y, c.text);
        });
        int differing = 0;
        int blue_outside = 0;
        int blue_inside = 0;
        // The look reaches 3 pixels beyond the face because a label's y is 3 above the face's top,
        // 321 for a face from 324. Blue that spills over an edge within that margin is counted as
        // outside.
        for (int py = f.top - 3; py <= f.bottom + 3; ++py)
            for (int px = f.left - 3; px <= f.right + 3; ++px) {
                const std::size_t k = static_cast<std::size_t>(py * platform::screen_width + px);
                differing += fresh[k] != expected[k];
                (contains(f, px, py) ? blue_inside : blue_outside) += fresh[k] == 1;
            }
        EXPECT_EQ(differing, 0) << c.text;
        // Without this, a label missing from both pictures would pass.
        EXPECT_GT(blue_inside, 0) << c.text;
        EXPECT_EQ(blue_outside, 0) << c.text;
    }
}

// Through the whole program: Main Program opens the workbench, Back returns
// to the menu, and the next visit starts from a cleared workbench with teach
// mode off even though it was on when the last visit ended.
TEST(Workbench, EachVisitFromTheMenuStartsAfresh) {
    HeadlessHost host;
    std::vector<Screen> screens;
    auto note_screen = [&](HeadlessHost& h) { screens.push_back(screen_shown(h)); };
    int ink_left = -1;
    std::vector<std::uint8_t> before;
    std::vector<Change> teach_paint;
    to_menu(host);
    click_on(host, main_program_spot).then_do(note_screen);
    host.then_key('A');
    click_and_settle(host, centre_of(teach_button));  // teach mode on
    host.then_pointer(120, 120, left_button).then_glide(200, 200, 50, left_button).then_pointer(200, 200, 0);
    int ink_before_back = 0;
    // Proves that the stroke did leave ink; otherwise finding none on the second visit would say
    // nothing about clearing.
    host.then_do([&](HeadlessHost& h) { ink_before_back = pixels_not(h, draw_interior(), 7); });
    click_on(host, back_spot).then_do(note_screen);
    click_on(host, main_program_spot).then_do(note_screen);
    host.then_do([&](HeadlessHost& h) {
        ink_left = pixels_not(h, draw_interior(), 7);
        before = h.snapshot();
    });
    // The press is well inside the teach brush rectangle, 418-550 by 93-226. That it changes no
    // pixel is how the test sees that teach mode is off again.
    host.then_pointer(480, 160, left_button).then_wait(3).then_pointer(480, 160, 0).then_wait(2);
    host.then_do([&](HeadlessHost& h) { teach_paint = changes(before, h.snapshot()); });
    leave_program(host);
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_TRUE(host.script_done());
    EXPECT_EQ(screens, (std::vector<Screen>{Screen::workbench, Screen::menu, Screen::workbench}));
    EXPECT_GT(ink_before_back, 0);
    EXPECT_EQ(ink_left, 0);
    EXPECT_TRUE(teach_paint.empty());
}

// ---- pictures -----------------------------------------------------------------

TEST(WorkbenchPicture, Fresh) {
    HeadlessHost host;
    ::testing::AssertionResult same = ::testing::AssertionFailure() << "not looked at";
    // The verdict starts as a failure and is replaced only when this step runs, so a script that
    // never gets here fails. It is kept until after the run, where EXPECT_TRUE prints its reason.
    host.then_wait(1).then_do([&](HeadlessHost& h) { same = matches_golden(h, "workbench_fresh"); });
    click_back(host);
    run_workbench(host);
    EXPECT_TRUE(same);
}

// The accepted-key messages of a first Teach press, all three lines, with
// Teach pressed.
TEST(WorkbenchPicture, MessageWindow) {
    HeadlessHost host;
    ::testing::AssertionResult same = ::testing::AssertionFailure() << "not looked at";
    host.then_key('A').then_wait(1);
    // The look follows this click by 3650 ms: 50 + 1000 + 2000 + 500, and 100 more so that it does
    // not fall on the very moment of a change.
    host.then_click(centre_of(teach_button).x, centre_of(teach_button).y);
    // pressed 50, echo 1000, the two accepted lines 2000, the line below 500
    host.then_wait(50 + 1000 + 2000 + 500 + 100).then_do([&](HeadlessHost& h) {
        same = matches_golden(h, "workbench_message_window");
    });
    host.then_wait(3000);
    click_back(host);
    run_workbench(host);
    EXPECT_TRUE(same);
}

#if defined(__linux__)
// Renewing a golden picture compares nothing, and the test says so: it is
// reported skipped, never passed.  The test program runs itself on the fresh
// workbench's picture, renewing it in a folder of its own.
TEST(WorkbenchPicture, RenewingAGoldenReportsTheTestSkipped) {
    test_support::TempWorkDir dir;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    // The filter names only the Fresh test, so the child does not come back to this one and start
    // itself without end. The quotes keep paths with spaces whole, and both output streams go to
    // out.txt.
    const std::string command = "GLYVANTA_UPDATE_GOLDEN=1 GLYVANTA_GOLDEN_DIR='" + dir.path().string() + "' '" +
                                self.string() + "' --gtest_filter=WorkbenchPicture.Fresh >out.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string out = file_text("out.txt");
    // WEXITSTATUS means something only for a child that exited normally, so this is settled first.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // A skipped test leaves GoogleTest's exit status at 0, just as a passed one does, so only the
    // printed report tells them apart.
    EXPECT_NE(out.find("[  SKIPPED ] WorkbenchPicture.Fresh"), std::string::npos) << out;
    EXPECT_NE(out.find("[  PASSED  ] 0 tests."), std::string::npos) << out;

    // What it wrote is the picture the golden in the tree holds.
    std::vector<std::uint8_t> renewed, kept;
    int width = 0, height = 0;
    ASSERT_TRUE(read_png_rgb(dir.path() / "workbench_fresh.png", renewed, width, height));
    ASSERT_TRUE(read_png_rgb(std::filesystem::path(GLYVANTA_TEST_DATA_DIR) / "golden" / "workbench_fresh.png", kept,
                             width, height));
    EXPECT_TRUE(renewed == kept);
}
#endif

// A recognition result: the character and, on the line below, the score.
TEST(WorkbenchPicture, ResultWindow) {
    HeadlessHost host;
    ::testing::AssertionResult same = ::testing::AssertionFailure() << "not looked at";
    // The look falls 2600 ms in. The run below has no event loop and ends with its lambda, so the
    // calls in it must take at least that long, or the verdict stays a failure.
    host.then_wait(500 + 1500 + 500 + 100).then_do([&](HeadlessHost& h) {
        same = matches_golden(h, "workbench_result_window");
    });
    host.run([] {
        start_platform();
        hide_mouse();
        cleardevice();
        draw_border();
        display_name();
        interface();
        display_message(message_x, 305, "Recognized character is --> ", "W", msg_result_char);
        display_message(message_x, 335, "Percentage of matching --> ", "87", msg_result_percent);
    });
    EXPECT_TRUE(same);
}

}  // namespace
}  // namespace glyvanta
