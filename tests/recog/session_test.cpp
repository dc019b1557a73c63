// A whole session through the mouse and the keyboard, from the opening
// screen to the end: teaching, recognising and storing as a user does it.
#include <optional>
#include <vector>

#include "recog/database.h"
#include "support/workbench_scenario.h"
#include "tests/support/workbench_fixture.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::testing {
namespace {

using headless::HeadlessHost;
using test_support::centre_of;
using test_support::exit_spot;
using test_support::left_button;
using test_support::main_program_spot;
using test_support::Point;

// Waits until the program polls the mouse again, so that no input falls
// into a pause.
void when_polling(HeadlessHost& host) {
    std::optional<std::uint64_t> start;
    host.then([start](HeadlessHost& h) mutable {
        if (!start) start = h.polls();
        return h.polls() > *start + 1;
    });
}

void click(HeadlessHost& host, Point p) {
    when_polling(host);
    host.then_click(p.x, p.y);
}

void click(HeadlessHost& host, WorkbenchButton k) { click(host, centre_of(k)); }

// A stroke with the left button held along the corners of `path`.
void stroke(HeadlessHost& host, const std::vector<Point>& path) {
    when_polling(host);
    host.then_pointer(path[0].x, path[0].y, left_button);
    for (std::size_t k = 1; k < path.size(); ++k) host.then_glide(path[k].x, path[k].y, 120, left_button);
    host.then_pointer(path.back().x, path.back().y, 0);
}

// An L drawn from (left, top).  With the brush its ink is 101 pixels wide,
// so a grid column takes four pixels of it.
std::vector<Point> letter_l(int left, int top) {
    return {{left + 30, top + 10}, {left + 30, top + 110}, {left + 114, top + 110}};
}
// The L in the teach area and in the draw area, 328 pixels (82 grid columns
// of four pixels) apart: the two captures sample the same pixels of the same
// strokes into the same cells, so the drawing matches what was taught in
// every cell.
constexpr Point teach_l{419, 94};
constexpr Point draw_l{91, 94};

// Lines to and fro over the whole draw area: a blot like no letter.
std::vector<Point> scribble() {
    std::vector<Point> path;
    for (int py = 94; py <= 225; py += 10) {
        path.push_back({89, py});
        path.push_back({220, py});
    }
    return path;
}

TEST(Session, TeachRecogniseAndStoreThroughMouseAndKeyboard) {
    test_support::TempWorkDir dir;
    HeadlessHost host;
    WindowWatch watch(host);
    std::int16_t first_per = 0;
    host.then_key(13);
    click(host, main_program_spot);
    // Teach "L": the key, the letter in the teach area, Teach again.
    click(host, teach_button);
    host.then_key('L');
    stroke(host, letter_l(teach_l.x, teach_l.y));
    click(host, teach_button);
    // An L in the draw area, recognised and stored; a second Store has nothing.
    stroke(host, letter_l(draw_l.x, draw_l.y));
    click(host, recognize_button);
    when_polling(host);
    host.then_do([&](HeadlessHost&) { first_per = recognized_per; });
    click(host, store_button);
    click(host, store_button);
    // Recognised again, then Clear Area: Store has nothing.
    click(host, recognize_button);
    click(host, clear_button);
    click(host, store_button);
    // A blot is not recognised, yet Store keeps the best record's character.
    stroke(host, scribble());
    click(host, recognize_button);
    click(host, store_button);
    click(host, back_button);
    click(host, exit_spot);
    host.then_key('q');
    EXPECT_EQ(host.run_program(), 0);

    const std::string database = read_bytes(database_file);
    ASSERT_EQ(database.size(), 629u);
    EXPECT_EQ(database.substr(0, 2), "L=");
    EXPECT_EQ(database.substr(627), "\r\n");
    EXPECT_EQ(read_bytes(user_file), "LL");

    EXPECT_EQ(first_per, 100);
    const auto saved = notice_lines("Character saved in \"UserData.dat\"", "file at the root directory");
    const auto nothing = notice_lines("Unable to store character", "No character was recognized");
    std::vector<Line> nothing_over_saved = saved;
    nothing_over_saved.insert(nothing_over_saved.end(), nothing.begin(), nothing.end());
    EXPECT_EQ(watch.times_showed(notice_lines("Character successfully taught..", "")), 1);
    EXPECT_EQ(watch.times_showed(result_lines('L', 100)), 2);
    // The first confirmation stays until the second Store's notice is
    // written over it; the last one stands alone.
    EXPECT_EQ(watch.times_showed(nothing_over_saved), 1);
    EXPECT_EQ(watch.times_showed(saved), 1);
    EXPECT_EQ(watch.times_showed(nothing), 1);
    EXPECT_EQ(watch.times_showed(notice_lines("Unable to recognise the character", "Please teach the software")), 1);
}

// A record that cannot be written: teaching's own notice, then the loop's,
// and the database as it was.
TEST(Session, ATeachingThatCannotBeWrittenSaysSoTwice) {
    test_support::TempWorkDir dir;
    const std::string before = record_bytes('A', std::string(625, '0'));
    write_bytes(database_file, before);
    struct Seen {
        int status;
        int write_notices;
        int loop_notices;
    };
    Shared<Seen> out;
    const auto session = [&] {
        HeadlessHost host;
        WindowWatch watch(host);
        host.then_key(13);
        click(host, main_program_spot);
        click(host, teach_button);
        host.then_key('L');
        stroke(host, letter_l(teach_l.x, teach_l.y));
        click(host, teach_button);
        click(host, back_button);
        click(host, exit_spot);
        host.then_key('q');
        out->status = host.run_program();
        out->write_notices = watch.times_showed(notice_lines("Error writing Database file", "Try again"));
        out->loop_notices = watch.times_showed(notice_lines("Error Teaching the software..", "Try again!!"));
    };
    ASSERT_EQ(in_child(session, false, before.size() + 100), Child::ran);
    EXPECT_EQ(out->status, 0);
    EXPECT_EQ(out->write_notices, 1);
    EXPECT_EQ(out->loop_notices, 1);
    EXPECT_EQ(read_bytes(database_file), before);
}

}  // namespace
}  // namespace glyvanta::testing
