/*
 * Runs the workbench loop against a scripted headless host with a virtual clock, and checks what
 * brush strokes and button presses do to the screen, to recognized_char, to the data files and to
 * the time that passes. A test first queues its whole script of pointer moves, keys, waits and
 * checks; the script is played while run_workbench runs the program. Steps therefore write what
 * they see into local variables captured by reference, and the expectations on them stand after
 * run_workbench. A press on Back ends one visit to the loop, so the number of visits handed to
 * run_workbench has to match the Back presses in the script.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

#include "recog/recog.h"
#include "recog/state.h"
#include "support/workbench_scenario.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/case_name.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using namespace test_support;

// Separate bits, so that buttons held together are combined with a bitwise or: left | right is 3.
constexpr std::uint16_t left = 1;
constexpr std::uint16_t right = 2;
constexpr std::uint16_t middle = 4;

// The bounding box of the pixels added to it, with all four sides inclusive. It starts inside out,
// so the first pixel sets every side, and a box that got no pixel keeps 10000 and -1 and fails the
// edge checks. Within the struct, the member left hides the button constant of the same name.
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
    // The waits give the loop polls in which to see the buttons down and then up again, so a step
    // queued after the press finds the stamp finished.
    host.then_pointer(p.x, p.y, buttons).then_wait(3).then_pointer(p.x, p.y, 0).then_wait(2);
}

// Fills both drawing interiors with colour 8, the ink, by writing pixels directly instead of using
// the brush. Rect sides are inclusive, hence the <= in both loops.
void ink_interiors() {
    for (const Rect& r : {draw_interior(), teach_interior()})
        for (int py = r.top; py <= r.bottom; ++py)
            for (int px = r.left; px <= r.right; ++px)
                putpixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), 8);
}

TEST(Brush, OneStampReachesFromXMinus8ToXPlus9AndFromYMinus9ToYPlus8) {
    // One point in the middle of the draw area and the two opposite corners of the positions the
    // brush accepts there, so the stamp is also seen whole where it comes closest to the outline.
    for (Point p : {Point{150, 160}, Point{89, 94}, Point{220, 225}}) {
        HeadlessHost host;
        std::vector<std::uint8_t> before;
        std::vector<Change> ink;
        // The screen without the stamp. The pixels that differ from it after the press are the
        // stamp alone, whatever else the workbench shows.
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
        // The stamp is 18 pixels wide and 18 high but not centred on the pointer. For p = (150,
        // 160) it covers x 142 to 159 and y 151 to 168.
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
    // Starts at a value the expectation refuses, so the test also fails if the step that fills it
    // is never reached.
    int outline_not_white = -1;
    bool shown = false;
    host.then_wait(1).then_do([&](HeadlessHost& h) { before = h.snapshot(); });
    // Goes round the four limits of the brush positions, x 89 and 220 with y 94 and 225, and then
    // across the diagonal, all with the left button held.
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
            shown = platform::pointer_visible();
        });
    click_back(host);
    run_workbench(host);

    // The box follows from the stamp's reach at those limits: 89 - 8 = 81, 220 + 9 = 229, 94 - 9 =
    // 85 and 225 + 8 = 233.
    Box box;
    for (const Change& c : ink) {
        box.add(c.x, c.y);
        EXPECT_EQ(c.now, 8) << c.x << "," << c.y;
        EXPECT_TRUE(contains(on_screen(draw_interior), c.x, c.y)) << c.x << "," << c.y;
    }
    EXPECT_EQ(outline_not_white, 0);
    EXPECT_TRUE(shown);
    // The first pixel inside the outline is reached on every side.
    EXPECT_EQ(box.left, 81);
    EXPECT_EQ(box.right, 229);
    EXPECT_EQ(box.top, 85);
    EXPECT_EQ(box.bottom, 233);
}

// Paints a stamp, then presses both buttons at the same place. The result has to be that of
// erasing, so no ink may remain from the left button being down as well.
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
        // Set to 0 only here, so the -1 it starts with tells a step that did not run from a count
        // of no ink left. Each painted pixel that does not read 7, the erased colour, adds one.
        not_erased = 0;
        for (const Change& c : painted) not_erased += h.pixel(c.x, c.y) != 7;
    });
    click_back(host);
    run_workbench(host);

    EXPECT_FALSE(painted.empty());
    EXPECT_EQ(not_erased, 0);
    // A pixel may still differ from the first snapshot, because erasing sets 7 whatever was there
    // before, but it may not differ in any other colour.
    for (const Change& c : net) EXPECT_EQ(c.now, 7) << c.x << "," << c.y;
}

struct BrushCase {
    Point at;
    std::uint16_t buttons;
    bool marks;  // whether the press changes the (inked) interiors
};

std::string buttons_name(std::uint16_t buttons) {
    // A combination of buttons has no name of its own and shows its number: left | right gives
    // "buttons3".
    return buttons == left     ? "left"
           : buttons == right  ? "right"
           : buttons == middle ? "middle"
                               : "buttons" + std::to_string(buttons);
}

// Cases read by their place and buttons in the test output.
void PrintTo(const BrushCase& c, std::ostream* os) {
    *os << buttons_name(c.buttons) << " button at (" << c.at.x << ", " << c.at.y << ")"
        << (c.marks ? " marks" : " marks nothing");
}

// GoogleTest wants parameter names that are unique within the suite and made of letters, digits
// and underscores. The place and the button together give that, as in left_at_88_150.
std::string brush_case_name(const ::testing::TestParamInfo<BrushCase>& info) {
    const BrushCase& c = info.param;
    return buttons_name(c.buttons) + "_at_" + std::to_string(c.at.x) + "_" + std::to_string(c.at.y);
}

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
        // Painting ink over ink would change no pixel, so a left button case needs blank interiors
        // to show a mark. A right button case needs the ink to stay, since erasing a blank area
        // would show nothing either.
        if (c.buttons == left) clear_area();  // something to paint on
        // Taken after the interiors are prepared, so that the preparation does not count as a
        // mark.
        before = h.snapshot();
    });
    press(host, c.at, c.buttons);
    host.then_do([&](HeadlessHost& h) { marks = changes(before, h.snapshot()); });
    click_back(host);
    run_workbench(host);
    EXPECT_EQ(!marks.empty(), c.marks) << c.at.x << "," << c.at.y << " buttons " << c.buttons;
}

// The cases stand in pairs on either side of a limit. The draw area accepts x 89 to 220 and y 94
// to 225, the teach area x 419 to 549 and the same y. So x 88 marks nothing and x 89 marks, while
// x 220 marks and x 221 does not.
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
        BrushCase{{480, 160}, left, false}, BrushCase{{418, 150}, right, false}, BrushCase{{419, 150}, right, true},
        BrushCase{{549, 150}, right, true}, BrushCase{{550, 150}, right, false}, BrushCase{{480, 93}, right, false},
        BrushCase{{480, 94}, right, true}, BrushCase{{480, 225}, right, true}, BrushCase{{480, 226}, right, false},
        // the middle button does nothing
        BrushCase{{150, 160}, middle, false}),
    brush_case_name);

// ---- the button column ------------------------------------------------------

// Watches, for `ms` from when it is taken up, whether the pointer is ever
// hidden at a moment the program waits: every action with a pause hides it.
HeadlessHost& watch_hidden(HeadlessHost& host, std::uint64_t ms, bool& hidden) {
    // These two live in the closure, which is why the lambda is mutable. The deadline is worked
    // out at the step's first call, because at the time the script is written the clock does not
    // yet show when the step will start.
    bool started = false;
    std::uint64_t until = 0;
    return host.then([=, &hidden](HeadlessHost& h) mutable {
        if (!started) {
            started = true;
            until = h.now() + ms;
        }
        // The flag is only ever set here, so two watches in a row can share it. It is captured by
        // reference and has to outlive the run.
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
    // Negative offsets count back from the far edge, with -1 being the edge itself: for f.right =
    // 100, dx = -1 gives 100 and dx = -2 gives 99, one pixel inside. From the near edge, 0 is the
    // edge and 1 is one pixel inside.
    return {c.dx >= 0 ? f.left + c.dx : f.right + c.dx + 1, c.dy >= 0 ? f.top + c.dy : f.bottom + c.dy + 1};
}

std::string button_name(WorkbenchButton k) {
    switch (k) {
        case store_button: return "Store";
        case teach_button: return "Teach";
        case recognize_button: return "Recognize";
        case clear_button: return "ClearArea";
        case back_button: break;
    }
    return "Back";
}

// Where on its face a case presses.
std::string dispatch_place(const DispatchCase& c) {
    // The six places built by dispatch_cases each have a name here. Together with the button's
    // name they make unique test names such as Store_on_the_left_edge.
    if (c.dx == 1 && c.dy == 1) return "just_inside_the_top_left_corner";
    if (c.dx == -2 && c.dy == -2) return "just_inside_the_bottom_right_corner";
    if (c.dx == 0) return "on_the_left_edge";
    if (c.dx == -1) return "on_the_right_edge";
    if (c.dy == 0) return "on_the_top_edge";
    if (c.dy == -1) return "on_the_bottom_edge";
    return "at_" + std::to_string(c.dx) + "_" + std::to_string(c.dy);
}

void PrintTo(const DispatchCase& c, std::ostream* os) {
    *os << button_name(c.target) << " " << dispatch_place(c) << (c.fires ? " fires" : " does not fire");
}

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, AButtonFiresOnlyStrictlyInsideItsFace) {
    const DispatchCase c = GetParam();
    const Point p = on_face(c);
    test_support::TempWorkDir work_dir;  // the actions may write the data files
    HeadlessHost host;
    bool hidden = false;
    bool ran_on = false;  // the loop still ran after the click
    // Teach asks for a character, and a key already waiting answers it. The '-' is rejected, so
    // teach mode stays off and no second press is needed to leave it.
    host.then_key('-');   // the Teach prompt's answer
    host.then_wait(1).then_pointer(p.x, p.y, left);
    watch_hidden(host, 20, hidden).then_pointer(p.x, p.y, 0);
    // The watch goes on after the release, to catch an action's pauses. The long wait then
    // outlasts the slowest action, so that the Back press that follows is not lost in a message.
    watch_hidden(host, 80, hidden).then_wait(6000);
    host.then_do([&](HeadlessHost&) { ran_on = true; });
    click_back(host);
    run_workbench(host);

    // Back hides nothing that this test looks for; it has fired when the loop returned before the
    // ran_on step could run. The other buttons have fired when the pointer was seen hidden.
    const bool fired = c.target == back_button ? !ran_on : hidden;
    EXPECT_EQ(fired, c.fires) << "at " << p.x << "," << p.y;
}

std::vector<DispatchCase> dispatch_cases() {
    std::vector<DispatchCase> cases;
    // The cast relies on the button enumerators running from 0 without gaps up to
    // workbench_button_count.
    for (int k = 0; k < workbench_button_count; ++k) {
        const auto b = static_cast<WorkbenchButton>(k);
        cases.push_back({b, 1, 1, true});     // just inside the top left corner
        cases.push_back({b, -2, -2, true});   // just inside the bottom right corner
        // For an edge press, the other offset, 10 or 50, keeps the point away from the corner, so
        // one edge alone decides the case.
        cases.push_back({b, 0, 10, false});   // left edge
        cases.push_back({b, -1, 10, false});  // right edge
        cases.push_back({b, 50, 0, false});   // top edge
        cases.push_back({b, 50, -1, false});  // bottom edge
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Faces, Dispatch, ::testing::ValuesIn(dispatch_cases()),
                         [](const ::testing::TestParamInfo<DispatchCase>& case_info) {
                             return button_name(case_info.param.target) + "_" + dispatch_place(case_info.param);
                         });

// An "L" painted as two strokes, in the draw area or `dx` to the right.
void paint_l(HeadlessHost& host, int dx) {
    // With dx = 330 the strokes run from x 450 to 520, within the brush limits of the teach area,
    // and with dx = 0 from 120 to 190 in the draw area. The shape is the same in both, so what is
    // taught from one can be recognised in the other.
    host.then_pointer(120 + dx, 110, left)
        .then_glide(120 + dx, 200, 60, left)
        .then_glide(190 + dx, 200, 60, left)
        .then_pointer(190 + dx, 200, 0)
        .then_wait(2);
}

TEST(Loop, CharacterRecognisedBeforeBackIsStoredAfterComingBack) {
    test_support::TempWorkDir work_dir;
    HeadlessHost host;
    char recognised = 0;
    host.then_key('L').then_wait(1);
    // This press turns teach mode on, with the waiting 'L' as its character. The press after the
    // drawing stores the template and ends the mode.
    click_and_settle(host, centre_of(teach_button));
    paint_l(host, 330);  // the teach area
    click_and_settle(host, centre_of(teach_button));
    paint_l(host, 0);
    click_and_settle(host, centre_of(recognize_button));
    host.then_do([&](HeadlessHost&) { recognised = recognized_char; });
    click_back(host);
    host.then_wait(1);
    // Nothing is drawn or recognised in the second visit, so the stored character can only come
    // from recognized_char as the first visit left it.
    click_and_settle(host, centre_of(store_button));
    click_back(host);
    EXPECT_EQ(run_workbench(host, 2).size(), 2u);

    EXPECT_EQ(recognised, 'L');
    EXPECT_EQ(file_text("UserData.dat"), "L");
}

// ---- the looks of the button column -----------------------------------------

enum class Look { raised, pressed };

// A button as the fresh workbench shows it (raised, with its label), or
// pressed: the same face and label in a dark grey and light grey ring.
Look look_of(const std::vector<std::uint8_t>& fresh, const HeadlessHost& h, WorkbenchButton k, bool& other) {
    // Compares the face, and a ring three pixels wide around it, with the fresh screen. The face
    // has to be unchanged in both looks; the ring alone tells raised from pressed.
    const Rect f = face_of(k);
    bool face_kept = true;
    bool ring_kept = true;
    for (int py = f.top - 3; py <= f.bottom + 3; ++py)
        for (int px = f.left - 3; px <= f.right + 3; ++px) {
            // A snapshot holds one byte per pixel, row after row, so the pixel's index is y times
            // the screen width plus x.
            const bool same = h.pixel(px, py) == fresh[static_cast<std::size_t>(py * platform::screen_width + px)];
            if (contains(f, px, py))
                face_kept = face_kept && same;
            else
                ring_kept = ring_kept && same;
        }
    // One sample on each side, two pixels outside the face: dark grey on the left and top, light
    // grey on the right and bottom.
    const bool pressed_ring = h.pixel(f.left - 2, f.top + 5) == 8 && h.pixel(f.left + 5, f.top - 2) == 8 &&
                              h.pixel(f.right + 2, f.top + 5) == 7 && h.pixel(f.left + 5, f.bottom + 2) == 7;
    other = !face_kept || !(ring_kept || pressed_ring);
    // Any changed ring is reported as pressed, even one with wrong colours. The answer therefore
    // means something only when other is false, and callers have to check both.
    return ring_kept ? Look::raised : Look::pressed;
}

// ---- teach mode ---------------------------------------------------------------

enum class Act { teach, clear, paint_teach, erase_teach, back };

// A key as the keyboard queue gets it. An ascii of 0 marks an extended key, whose scan is then
// delivered as a second code.
struct Key {
    std::uint8_t ascii;
    std::uint8_t scan;
};

struct TeachCase {
    const char* name;
    std::vector<Key> keys;  // typed before the first action
    std::vector<Act> acts;
    bool mode_on;               // whether the left button paints in the teach area afterwards, with Teach pressed
    // Just the character of the single record expected; empty means that the file has to read as
    // empty.
    std::string database = {};  // what DataBase.dat holds afterwards
};

void PrintTo(const TeachCase& c, std::ostream* os) { *os << c.name; }

class TeachMode : public ::testing::TestWithParam<TeachCase> {};

// Inside the brush limits of the teach area, so teach mode alone decides whether a left press
// paints here.
const Point in_teach_area{480, 160};

TEST_P(TeachMode, FollowsTheStateTable) {
    const TeachCase& c = GetParam();
    test_support::TempWorkDir work_dir;  // the actions may write the data files
    HeadlessHost host;
    // The keys are queued ahead of all actions, and each Teach prompt takes the next one waiting.
    for (const Key& k : c.keys) host.then_key(k.ascii, k.scan);
    std::vector<std::uint8_t> fresh;
    host.then_wait(1).then_do([&](HeadlessHost& h) { fresh = h.snapshot(); });
    // Counts the Back press that ends every case; each Act::back adds another visit.
    int visits = 1;
    int wipes_left_ink = 0;
    for (Act act : c.acts) {
        switch (act) {
            case Act::teach: click_and_settle(host, centre_of(teach_button)); break;
            case Act::clear:
                click_and_settle(host, centre_of(clear_button), 100);
                host.then_do([&](HeadlessHost& h) {
                    // Adds up the pixels that are not 7 after a wipe, over all wipes of the case,
                    // so a single zero check at the end covers them.
                    wipes_left_ink += pixels_not(h, draw_interior(), 7) + pixels_not(h, teach_interior(), 7);
                });
                break;
            case Act::paint_teach: press(host, in_teach_area, left); break;
            case Act::erase_teach:
                press(host, in_teach_area, right);
                host.then_do([&](HeadlessHost& h) { wipes_left_ink += pixels_not(h, teach_interior(), 7); });
                break;
            case Act::back:
                click_back(host);
                ++visits;
                break;
        }
    }
    std::vector<std::uint8_t> before;
    std::vector<Change> painted;
    Look teach_look = Look::raised;
    bool teach_odd = false;
    host.then_do([&](HeadlessHost& h) {
        before = h.snapshot();
        teach_look = look_of(fresh, h, teach_button, teach_odd);
    });
    // The probe for teach mode: a left press in the teach area changes pixels only while the mode
    // is on. Painting over existing ink would change nothing, so each case that expects the mode
    // to be on leaves the teach area blank before this point.
    press(host, in_teach_area, left);
    host.then_do([&](HeadlessHost& h) { painted = changes(before, h.snapshot()); });
    click_back(host);
    EXPECT_EQ(run_workbench(host, visits).size(), static_cast<std::size_t>(visits));

    EXPECT_EQ(!painted.empty(), c.mode_on);
    EXPECT_EQ(teach_look, c.mode_on ? Look::pressed : Look::raised);
    const std::string database = file_text("DataBase.dat");
    // one record: the character, "=", 625 cells, CR LF
    if (c.database.empty()) {
        EXPECT_EQ(database, "");
    } else {
        EXPECT_EQ(database.size(), 629u);
        EXPECT_EQ(database.substr(0, 2), c.database + "=");
    }
    EXPECT_FALSE(teach_odd);
    EXPECT_EQ(wipes_left_ink, 0);
}

// In the last case the key arrives as 0 and then 75. The first Teach rejects the 0; the second
// reads 75, the ASCII code of 'K', as its answer and turns the mode on. After the drawing, the
// third Teach stores a record for "K" and ends the mode.
INSTANTIATE_TEST_SUITE_P(
    States, TeachMode,
    ::testing::Values(
        TeachCase{"StartsOff", {}, {}, false}, TeachCase{"RejectedKeyLeavesItOff", {{'-', 0}}, {Act::teach}, false},
        TeachCase{"AcceptedKeyTurnsItOn", {{'A', 0}}, {Act::teach}, true},
        TeachCase{"SecondPressWithNothingDrawnEndsIt", {{'A', 0}}, {Act::teach, Act::teach}, false},
        TeachCase{"SecondPressAfterDrawingTeachesAndEndsIt",
                  {{'7', 0}},
                  {Act::teach, Act::paint_teach, Act::teach},
                  false,
                  "7"},
        TeachCase{"BackEndsItForTheNextVisit", {{'A', 0}}, {Act::teach, Act::back}, false},
        TeachCase{"ClearAreaKeepsItOn", {{'A', 0}}, {Act::teach, Act::paint_teach, Act::clear}, true},
        TeachCase{"RightButtonErasesWhileItIsOn", {{'A', 0}}, {Act::teach, Act::paint_teach, Act::erase_teach}, true},
        TeachCase{"ClearAreaKeepsTheCharacterForTheSecondPress",
                  {{'A', 0}},
                  {Act::teach, Act::clear, Act::paint_teach, Act::teach},
                  false,
                  "A"},
        TeachCase{"ExtendedKeyIsRejectedAndItsSecondCodeAnswersTheNextPress",
                  {{0, 75}},
                  {Act::teach, Act::teach, Act::paint_teach, Act::teach},
                  false,
                  "K"}),
    test_support::CaseName());

// ---- what each action takes ---------------------------------------------------

// Records the first and last moments at which the program waits with the
// pointer hidden, until it is seen shown again after that.
HeadlessHost& watch_hidden_span(HeadlessHost& host, std::uint64_t& first, std::uint64_t& last) {
    return host.then([&first, &last](HeadlessHost& h) {
        // A first of 0 stands for "not hidden yet", so the step passes over the visible time
        // before the action and ends at the first visible moment after it. Callers have to start
        // first at 0 and let the clock move on before the action.
        if (platform::pointer_visible()) return first != 0;
        if (first == 0) first = h.now();
        last = h.now();
        return false;
    });
}

enum class Before { nothing, teach_mode, teach_mode_and_ink };

struct SpanCase {
    const char* name;
    WorkbenchButton target;
    std::uint8_t key;
    std::uint64_t hidden_ms;
    Before before = Before::nothing;
};

void PrintTo(const SpanCase& c, std::ostream* os) { *os << c.name; }

class ActionSpan : public ::testing::TestWithParam<SpanCase> {};

TEST_P(ActionSpan, HidesThePointerForTheWholeActionAndShowsItAgain) {
    const SpanCase c = GetParam();
    const Point p = centre_of(c.target);
    test_support::TempWorkDir work_dir;  // the actions may write the data files
    HeadlessHost host;
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    bool shown_after = false;
    if (c.key != 0) host.then_key(c.key);
    host.then_wait(1);
    // The preparation uses up the waiting key, so the press measured below is the second Teach,
    // the one that ends the mode.
    if (c.before != Before::nothing) click_and_settle(host, centre_of(teach_button));
    if (c.before == Before::teach_mode_and_ink) press(host, in_teach_area, left);
    host.then_pointer(p.x, p.y, left);
    watch_hidden_span(host, first, last).then_pointer(p.x, p.y, 0).then_wait(10);
    host.then_do([&](HeadlessHost&) { shown_after = platform::pointer_visible(); });
    click_back(host);
    run_workbench(host);
    ASSERT_NE(first, 0u);
    // Both moments are taken while the program waits with the pointer hidden, so the difference is
    // the sum of the action's pauses.
    EXPECT_EQ(last - first, c.hidden_ms);
    EXPECT_TRUE(shown_after);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, ActionSpan,
    ::testing::Values(SpanCase{"ClearArea", clear_button, 0, 50},
                      // pressed 50, the waiting key echoed 1000, the notice 2500
                      SpanCase{"TeachWithARejectedKey", teach_button, '-', 3550},
                      // pressed 50, echo 1000, accepted 2000, the notice below 2500
                      SpanCase{"TeachWithAnAcceptedKey", teach_button, 'A', 5550},
                      // the taught notice
                      SpanCase{"SecondTeachAfterDrawing", teach_button, 'A', 2500, Before::teach_mode_and_ink},
                      // teaching's own notice, then the failure notice
                      SpanCase{"SecondTeachWithNothingDrawn", teach_button, 'A', 5000, Before::teach_mode},
                      // pressed 200, raised 200, the empty draw area's notice
                      SpanCase{"RecognizeWithNothingDrawn", recognize_button, 0, 200 + 200 + 2500},
                      // 50, pressed 200, nothing recognised yet, 50
                      SpanCase{"StoreWithNothingRecognised", store_button, 0, 50 + 200 + 2500 + 50}),
    test_support::CaseName());

TEST(Back, EndsTheLoop200MsAfterThePollThatSawIt) {
    HeadlessHost host;
    std::uint64_t pressed_at = 0;
    const Point p = centre_of(back_button);
    host.then_wait(10).then_do([&](HeadlessHost& h) { pressed_at = h.now(); }).then_pointer(p.x, p.y, left);
    // The result holds one time per visit, the moment at which the loop returned.
    const std::vector<std::uint64_t> returned = run_workbench(host);
    ASSERT_EQ(returned.size(), 1u);
    // The pause, and at most the tick of the poll that saw the button.
    EXPECT_GE(returned[0] - pressed_at, 200u);
    EXPECT_LE(returned[0] - pressed_at, 201u);
}

TEST(Loop, AClickDuringAMessageIsLost) {
    HeadlessHost host;
    // Both start at values other than the ones expected, so a step that never ran cannot pass for
    // a right result.
    char kept = 0;
    char after_second_click = 1;
    const Point clear = centre_of(clear_button);
    // The planted 'Q' is the witness: Clear Area sets recognized_char to 0, so a 'Q' still there
    // shows that the click did not get through.
    host.then_key('-').then_wait(1).then_do([](HeadlessHost&) { recognized_char = 'Q'; });
    host.then_click(centre_of(teach_button).x, centre_of(teach_button).y);
    // inside the notice that follows the rejected key
    host.then_wait(1500).then_click(clear.x, clear.y).then_wait(3000);
    host.then_do([&](HeadlessHost&) { kept = recognized_char; });
    // The same click with no message showing does clear the character, which proves that the place
    // was right and only the moment was wrong the first time.
    click_and_settle(host, clear, 100);
    host.then_do([&](HeadlessHost&) { after_second_click = recognized_char; });
    click_back(host);
    run_workbench(host);
    EXPECT_EQ(kept, 'Q');
    EXPECT_EQ(after_second_click, 0);
}

TEST(Loop, RecognisedCharacterSurvivesBackUntilClearArea) {
    HeadlessHost host;
    char on_return = 0;
    char after_clear = 1;
    // Planted directly, with no recognising, because the test is about how long the value lives
    // and not where it comes from.
    host.then_wait(1).then_do([](HeadlessHost&) { recognized_char = 'Q'; });
    click_back(host);
    host.then_wait(1).then_do([&](HeadlessHost&) { on_return = recognized_char; });
    click_and_settle(host, centre_of(clear_button), 100);
    host.then_do([&](HeadlessHost&) { after_clear = recognized_char; });
    click_back(host);
    EXPECT_EQ(run_workbench(host, 2).size(), 2u);
    EXPECT_EQ(on_return, 'Q');
    EXPECT_EQ(after_clear, 0);
}

TEST(Loop, HeldButtonRepeatsItsActionAtThePollAfterItsPauses) {
    HeadlessHost host;
    struct Span {
        std::uint64_t first, last;
    };
    std::vector<Span> spans;
    const Point clear = centre_of(clear_button);
    host.then_wait(1).then_pointer(clear.x, clear.y, left);
    bool started = false;
    std::uint64_t until = 0;
    bool in_span = false;
    host.then([&](HeadlessHost& h) {
        if (!started) {
            started = true;
            // An action takes 50 ms and the poll before the next one 1 ms, so repeats start 51 ms
            // apart and 300 ms has room for at least five.
            until = h.now() + 300;
        }
        if (!platform::pointer_visible()) {
            // The change from visible to hidden opens a new span; further hidden moments only move
            // its end.
            if (!in_span) spans.push_back({h.now(), h.now()});
            in_span = true;
            spans.back().last = h.now();
        } else {
            in_span = false;
        }
        // Ends only while the pointer is visible, so the last span recorded is complete and can be
        // held to the same 50 ms as the others.
        return h.now() >= until && !in_span;
    });
    host.then_pointer(clear.x, clear.y, 0).then_wait(10);
    click_back(host);
    run_workbench(host);

    ASSERT_GE(spans.size(), 5u);
    for (std::size_t k = 0; k < spans.size(); ++k) {
        EXPECT_EQ(spans[k].last - spans[k].first, 50u) << k;
        // one poll, one tick of the virtual clock, between two actions
        if (k > 0) {
            EXPECT_EQ(spans[k].first - spans[k - 1].last, 1u) << k;
        }
    }
}

// The samples of a case have to stand in rising order of after_ms, since they are taken from the
// front and a later one waits for those before it.
struct LookSample {
    std::uint64_t after_ms;  // after the poll that starts the action
    Look look;
};

struct LookCase {
    const char* name;
    WorkbenchButton target;
    std::uint8_t key;
    std::vector<LookSample> samples;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class ActionLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(ActionLooks, PressedAndRaisedAtTheirTimes) {
    const LookCase& c = GetParam();
    test_support::TempWorkDir work_dir;  // the actions may write the data files
    HeadlessHost host;
    const Point p = centre_of(c.target);
    std::vector<std::uint8_t> fresh;
    std::vector<Look> seen;
    std::vector<bool> other;
    std::uint64_t start = 0;
    if (c.key != 0) host.then_key(c.key);
    host.then_wait(1).then_do([&](HeadlessHost& h) { fresh = h.snapshot(); });
    host.then_click(p.x, p.y, 1);
    host.then([&](HeadlessHost& h) {
        // Time 0 of the samples is the first call of this step, right after the click that starts
        // the action.
        if (start == 0) start = h.now();
        // A loop and not a single test, so that when the clock jumps past several sample times in
        // one wait, none of them is skipped.
        while (seen.size() < c.samples.size() && h.now() >= start + c.samples[seen.size()].after_ms) {
            // A plain bool is needed for the reference parameter, because an element of
            // std::vector<bool> cannot be bound to a bool&.
            bool odd = false;
            seen.push_back(look_of(fresh, h, c.target, odd));
            other.push_back(odd);
        }
        return seen.size() == c.samples.size();
    });
    // Lets the longest action finish, so that the Back press is seen by the loop.
    host.then_wait(6000);
    click_back(host);
    run_workbench(host);

    ASSERT_EQ(seen.size(), c.samples.size());
    for (std::size_t k = 0; k < seen.size(); ++k) {
        EXPECT_EQ(seen[k], c.samples[k].look) << c.samples[k].after_ms << " ms";
        EXPECT_FALSE(other[k]) << "neither raised nor pressed at " << c.samples[k].after_ms << " ms";
    }
}

// The sample times lie on either side of each change. Store waits 50 ms, is pressed for 200 and
// raised at 250, hence pressed at 240 and raised at 265. A rejected key keeps Teach pressed until
// its action ends at 3550, hence 3500 and 3600. An accepted key leaves it pressed at 6000, after
// the action's 5550 ms are over, since teach mode is then on.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ActionLooks,
    ::testing::Values(
        LookCase{"Store",
                 store_button,
                 0,
                 {{25, Look::raised}, {100, Look::pressed}, {240, Look::pressed}, {265, Look::raised}}},
        LookCase{"Recognize", recognize_button, 0, {{100, Look::pressed}, {190, Look::pressed}, {215, Look::raised}}},
        LookCase{"ClearArea", clear_button, 0, {{10, Look::pressed}, {40, Look::raised}}},
        LookCase{
            "TeachRejected", teach_button, '-', {{500, Look::pressed}, {3500, Look::pressed}, {3600, Look::raised}}},
        LookCase{
            "TeachAccepted", teach_button, 'A', {{500, Look::pressed}, {3500, Look::pressed}, {6000, Look::pressed}}}),
    test_support::CaseName());

TEST(Back, LeavesTheButtonPressed) {
    HeadlessHost host;
    std::vector<std::uint8_t> fresh;
    host.then_wait(1).then_do([&](HeadlessHost& h) { fresh = h.snapshot(); });
    click_back(host);
    run_workbench(host);
    bool other = false;
    // Read from the host after the loop has returned, so this is the look that the program leaves
    // behind on the screen.
    EXPECT_EQ(look_of(fresh, host, back_button, other), Look::pressed);
    EXPECT_FALSE(other);
}

}  // namespace
}  // namespace glyvanta
