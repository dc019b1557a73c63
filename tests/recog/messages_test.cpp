/*
 * Checks display_message for each message kind: how long it holds its lines, where it puts them,
 * which window it wipes afterwards and what it announces to a screen reader. Every test runs one
 * message in a fresh headless host, so virtual time, picture and announcements start anew. Timing
 * is read from the host clock around the call. Pictures are compared with texts and panels drawn
 * directly, or searched for pixels in the message colour while the message is up, because some
 * kinds have wiped their text by the time the call returns.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "recog/recog.h"
#include "support/program_run.h"
#include "support/screen.h"
#include "support/workbench_scenario.h"
#include "tests/support/case_name.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using test_support::picture_of;
using test_support::same_picture;
using test_support::start_platform;

struct KindCase {
    // A pause belongs to its line and is spent only when that line is not null.
    std::int16_t kind;
    std::uint64_t first_pause;
    std::uint64_t second_pause;
};

std::string kind_name(std::int16_t kind) {
    switch (kind) {
        case msg_notice: return "notice";
        case msg_result_char: return "result_char";
        case msg_result_percent: return "result_percent";
        case msg_store_done: return "store_done";
        case msg_teach_prompt: return "teach_prompt";
        default: break;
    }
    // A kind without a name of its own still gets a distinct and valid test name from its number.
    return "kind_" + std::to_string(kind);
}

void PrintTo(const KindCase& c, std::ostream* os) { *os << kind_name(c.kind); }

class MessageKind : public ::testing::TestWithParam<KindCase> {};

// Virtual time that one message takes with the given lines.
std::uint64_t time_taken(std::int16_t kind, const char* msg1, const char* msg2) {
    HeadlessHost host;
    std::uint64_t elapsed = 0;
    host.run([&] {
        start_platform();
        // Read after start_platform, so that only the message itself is measured.
        const std::uint64_t start = platform::host().now_ms();
        display_message(message_x, notice_y, msg1, msg2, kind);
        elapsed = platform::host().now_ms() - start;
    });
    return elapsed;
}

TEST_P(MessageKind, HoldsEachPresentLineForItsPause) {
    const KindCase c = GetParam();
    // For msg_notice this is 500 + 2000 = 2500 ms, then 500 with the first line alone and 2000
    // with the second alone. For msg_store_done the first line has no pause, so alone it takes 0
    // ms.
    EXPECT_EQ(time_taken(c.kind, "First line", "Second line"), c.first_pause + c.second_pause);
    EXPECT_EQ(time_taken(c.kind, "First line", nullptr), c.first_pause);
    EXPECT_EQ(time_taken(c.kind, nullptr, "Second line"), c.second_pause);
    EXPECT_EQ(time_taken(c.kind, nullptr, nullptr), 0u);
    // An empty line writes nothing but is still held.
    EXPECT_EQ(time_taken(c.kind, "", ""), c.first_pause + c.second_pause);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageKind,
                         ::testing::Values(KindCase{msg_notice, 500, 2000}, KindCase{msg_result_char, 500, 1500},
                                           KindCase{msg_result_percent, 500, 2000}, KindCase{msg_store_done, 0, 3000},
                                           KindCase{msg_teach_prompt, 1000, 1000}),
                         [](const ::testing::TestParamInfo<KindCase>& case_info) {
                             return kind_name(case_info.param.kind);
                         });

// What the kind itself clears before display_message returns, which need not be the window its
// lines stand in.
enum class Wiped { nothing, result_window, message_window };

struct PlaceCase {
    std::int16_t kind;
    // Offset of the second line from the first, in pixels: to the right for the result kinds,
    // which keep both texts on one row, and downwards for the others.
    int shift_x;
    int shift_y;
    // Tells when the second line appears, and so when the picture can be taken.
    std::uint64_t first_pause;
    Wiped wiped;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << kind_name(c.kind); }

class MessagePlaces : public ::testing::TestWithParam<PlaceCase> {};

void write_reference(std::int16_t px, std::int16_t py, const char* text) {
    settextstyle(COMPLEX_FONT, HORIZ_DIR, 1);
    setcolor(12);
    outtextxy(px, py, text);
}

// Both lines as the screen shows them while the second is held, and what
// the kind leaves afterwards, against the same texts written directly.
TEST_P(MessagePlaces, LinesStandAtTheirPlacesAndTheKindWipesItsWindow) {
    const PlaceCase c = GetParam();
    const std::int16_t xx = message_x;
    const std::int16_t yy = 305;
    HeadlessHost host;
    std::vector<std::uint8_t> shown;
    std::vector<std::uint8_t> left_behind;
    std::int16_t colour_left = -1;
    // One millisecond after the first pause ends, both lines are up and the second is still held:
    // 501 ms for msg_notice, 1 ms for msg_store_done, 1001 ms for msg_teach_prompt.
    host.then_wait(c.first_pause + 1).then_do([&](HeadlessHost& h) { shown = h.snapshot(); });
    host.run([&] {
        start_platform();
        display_message(xx, yy, "Percentage of matching --> ", "87", c.kind);
        // Taken as soon as the call returns, while the program still runs, so it holds whatever
        // the kind did not wipe.
        left_behind = host.snapshot();
        colour_left = getcolor();
    });

    // Draws into whichever picture is current, so the same lines serve for the held picture and,
    // below, for the one left behind.
    auto both_lines = [&] {
        write_reference(xx, yy, "Percentage of matching --> ");
        write_reference(static_cast<std::int16_t>(xx + c.shift_x), static_cast<std::int16_t>(yy + c.shift_y), "87");
    };
    EXPECT_TRUE(same_picture(shown, picture_of(both_lines)));
    // The comparison above would also pass if neither side had drawn anything; this one demands
    // visible text.
    EXPECT_FALSE(same_picture(shown, picture_of([] {})));
    // The lines are drawn first and the panel over them, as in the run. Any part of the text
    // outside the wiped window therefore has to remain in both pictures.
    EXPECT_TRUE(same_picture(left_behind, picture_of([&] {
                                 both_lines();
                                 if (c.wiped == Wiped::result_window) draw_panel_look(result_window());
                                 if (c.wiped == Wiped::message_window) draw_panel_look(message_window());
                             })));
    // light red as the text left it, or the dark grey of the wipe's ring
    EXPECT_EQ(colour_left, c.wiped == Wiped::nothing ? 12 : 8);
}

// With the first line at y 305, the second stands at 330 for msg_notice and msg_store_done, at 327
// for msg_teach_prompt, and at 305 but 294 pixels further right for the two result kinds.
INSTANTIATE_TEST_SUITE_P(Kinds, MessagePlaces,
                         ::testing::Values(PlaceCase{msg_notice, 0, 25, 500, Wiped::message_window},
                                           PlaceCase{msg_result_char, 294, 0, 500, Wiped::nothing},
                                           PlaceCase{msg_result_percent, 294, 0, 500, Wiped::result_window},
                                           PlaceCase{msg_store_done, 0, 25, 0, Wiped::result_window},
                                           PlaceCase{msg_teach_prompt, 0, 22, 1000, Wiped::nothing}),
                         [](const ::testing::TestParamInfo<PlaceCase>& case_info) {
                             return kind_name(case_info.param.kind);
                         });

// ---- every message row inside the window that wipes it away ----------------

enum class Window { result, message };

struct RowCase {
    const char* name;
    std::int16_t y;
    std::int16_t kind;
    const char* line1;
    const char* line2;
    // The window whose wipe takes the row away again: the kind's own wipe, or
    // for the kinds that wipe nothing or the other window, the wipe that
    // follows (the percentage's after the character, the hint notice's after
    // the accepted key, the next notice's after a store confirmation).
    Window window;
};

class MessageRow : public ::testing::TestWithParam<RowCase> {};

// Every pixel that the message's lines set, in the message colour, stands
// inside the face of its window: nothing reaches the ring or beyond.
TEST_P(MessageRow, LiesInsideTheWindowThatWipesIt) {
    const RowCase c = GetParam();
    HeadlessHost host;
    test_support::PixelBox seen;
    // The largest possible value, so that the first picture is looked at whatever its version.
    std::uint64_t looked_at = ~std::uint64_t{0};
    // Watches during the run, since a kind that wipes its own window leaves nothing to measure at
    // the end. Unchanged pictures are skipped, which saves searching all the pixels again.
    host.observe([&](HeadlessHost&) {
        if (platform::picture_version() == looked_at) return;
        looked_at = platform::picture_version();
        const test_support::PixelBox box = test_support::box_where([](std::uint8_t p) { return p == message_colour; });
        // A picture without message text has no box, and its edges must not enter the union.
        if (box.empty()) return;
        // The box only grows, so it covers both lines even though they appear one after the other
        // and may be wiped later.
        seen.left = std::min(seen.left, box.left);
        seen.top = std::min(seen.top, box.top);
        seen.right = std::max(seen.right, box.right);
        seen.bottom = std::max(seen.bottom, box.bottom);
    });
    host.run([&] {
        start_platform();
        display_message(message_x, c.y, c.line1, c.line2, c.kind);
    });
    // Without any text seen, the four comparisons below would say nothing about the row.
    ASSERT_FALSE(seen.empty());
    const Rect face = test_support::on_screen(c.window == Window::result ? result_window : message_window);
    // The comparisons are strict: a pixel on the outermost column or row of the face already
    // fails.
    EXPECT_GT(seen.left, face.left);
    EXPECT_GT(seen.top, face.top);
    EXPECT_LT(seen.right, face.right);
    EXPECT_LT(seen.bottom, face.bottom);
}

// All rows start at message_x, so the cases differ in height, kind and text. The store
// confirmation stands in the message window although its kind wipes the result window, so its
// expected window cannot be derived from the kind.
INSTANTIATE_TEST_SUITE_P(
    Workbench, MessageRow,
    ::testing::Values(
        RowCase{"Notice", notice_y, msg_notice, "Unable to recognise the character", "Please teach the software",
                Window::message},
        RowCase{"RecognizedCharacter", result_char_y, msg_result_char, recognized_text, "W", Window::result},
        RowCase{"Percentage", result_percent_y, msg_result_percent, percentage_text, "100", Window::result},
        RowCase{"CharacterAccepted", teach_accepted_y, msg_teach_prompt, "Character accepted!! ",
                "Now,draw it in Teach Area", Window::message},
        RowCase{"TeachHint", teach_hint_y, msg_notice, "and then press Teach button", "", Window::message},
        RowCase{"StoreConfirmation", notice_y, msg_store_done, "Character saved in \"UserData.dat\"",
                "file at the root directory", Window::message}),
    test_support::CaseName());

// A screen reader hears a message's lines as one sentence, without the
// blanks at their ends, as the window shows them.
struct SpokenCase {
    const char* name;
    const char* msg1;
    const char* msg2;
    std::int16_t kind;
    // The whole list of announcements in order; empty when nothing is to be said.
    std::vector<std::string> said;
};

void PrintTo(const SpokenCase& c, std::ostream* os) { *os << c.name; }

class SpokenMessage : public ::testing::TestWithParam<SpokenCase> {};

TEST_P(SpokenMessage, IsAnnouncedOnceAsItsLinesJoined) {
    const SpokenCase& c = GetParam();
    HeadlessHost host;
    host.run([&] {
        start_platform();
        display_message(message_x, result_char_y, c.msg1, c.msg2, c.kind);
    });
    // Comparing whole lists also catches a message announced twice or split into one announcement
    // per line.
    EXPECT_EQ(host.announcements(), c.said);
}

// The cases fix how lines are joined: exactly one blank between "Character accepted!!" and
// "Now,draw it in Teach Area" though the first line ends in a blank, none added for a null or
// empty line, and no announcement when only blanks are left.
INSTANTIATE_TEST_SUITE_P(
    Lines, SpokenMessage,
    ::testing::Values(
        SpokenCase{"result_char", recognized_text, "L", msg_result_char, {"Recognized character is --> L"}},
        SpokenCase{"result_percent", percentage_text, "99", msg_result_percent, {"Percentage of matching --> 99"}},
        SpokenCase{"second_line_empty",
                   "Character successfully taught..",
                   "",
                   msg_notice,
                   {"Character successfully taught.."}},
        SpokenCase{"blanks_at_the_ends",
                   "Character accepted!! ",
                   "Now,draw it in Teach Area",
                   msg_teach_prompt,
                   {"Character accepted!! Now,draw it in Teach Area"}},
        SpokenCase{"first_line_missing",
                   nullptr,
                   "file at the root directory",
                   msg_store_done,
                   {"file at the root directory"}},
        SpokenCase{"no_words", nullptr, "  ", msg_notice, {}}),
    test_support::CaseName());

}  // namespace
}  // namespace glyvanta
