// glyvanta-db on what a headless session leaves behind: a database taught on
// the workbench, and a screenshot of a drawing taken before Recognize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "platform/screenshot_file.h"
#include "recog/recog.h"
#include "recog/state.h"
#include "support/workbench_scenario.h"
#include "tests/support/temp_work_dir.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/wait.h>
#endif

namespace glyvanta::test_support {
namespace {

using headless::HeadlessHost;

// Strokes of a drawing, in pixels from the top-left corner of where it is
// drawn.  All are at most 18 pixels high, so that with the brush the ink is
// at most 37 pixels high and a capture never reaches the bottom grid row.
using Stroke = std::vector<Point>;
const std::vector<Stroke> letter_a = {{{0, 18}, {30, 0}, {60, 18}}, {{15, 10}, {45, 10}}};
const std::vector<Stroke> letter_b = {{{0, 0}, {0, 18}, {50, 18}, {40, 9}, {0, 9}, {45, 1}, {0, 0}}};
const std::vector<Stroke> digit_8 = {{{30, 9}, {0, 0}, {0, 18}, {60, 0}, {60, 18}, {30, 9}}};
// A B drawn again, a little differently, in the draw area.
const std::vector<Stroke> another_b = {{{2, 0}, {2, 18}, {48, 17}, {38, 9}, {2, 9}, {44, 2}, {2, 0}}};

constexpr Point draw_origin{100, 120};
constexpr Point teach_origin{440, 120};

void paint(HeadlessHost& host, const std::vector<Stroke>& strokes, Point origin) {
    for (const Stroke& stroke : strokes) {
        host.then_pointer(origin.x + stroke[0].x, origin.y + stroke[0].y, left_button).then_wait(5);
        for (std::size_t k = 1; k < stroke.size(); ++k)
            host.then_glide(origin.x + stroke[k].x, origin.y + stroke[k].y, 120, left_button);
        host.then_pointer(origin.x + stroke.back().x, origin.y + stroke.back().y, 0).then_wait(5);
    }
}

void teach(HeadlessHost& host, char character, const std::vector<Stroke>& strokes) {
    host.then_key(static_cast<std::uint8_t>(character));
    click_and_settle(host, centre_of(teach_button));
    paint(host, strokes, teach_origin);
    click_and_settle(host, centre_of(teach_button));
    click_and_settle(host, centre_of(clear_button), 300);
}

// Teaches A, B and 8 in a fresh session.
void teach_three() {
    HeadlessHost host;
    teach(host, 'A', letter_a);
    teach(host, 'B', letter_b);
    teach(host, '8', digit_8);
    click_back(host);
    ASSERT_EQ(run_workbench(host).size(), 1u);
}

struct Recognition {
    std::filesystem::path screenshot;
    char character = 0;
    std::int16_t score = 0;
};

// A fresh session: another B in the draw area, a screenshot, then Recognize.
Recognition recognise_another_b() {
    Recognition seen;
    HeadlessHost host;
    paint(host, another_b, draw_origin);
    host.then_do([&](HeadlessHost&) { seen.screenshot = platform::save_screenshot({}); });
    click_and_settle(host, centre_of(recognize_button));
    host.then_do([&](HeadlessHost&) {
        seen.character = recognized_char;
        seen.score = recognized_per;
    });
    click_back(host);
    run_workbench(host);
    return seen;
}

class TaughtDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        teach_three();
        bytes_ = read_file("DataBase.dat");
        ASSERT_EQ(bytes_.size(), 3u * 629);
    }
    // The cells of record k (from 0) as the file holds them.
    std::string cells(std::size_t k) const { return bytes_.substr(629 * k + 2, 625); }

    test_support::TempWorkDir dir_;
    std::string bytes_;
};

TEST_F(TaughtDatabase, ListShowsEachRecordWithItsCellsAndOffset) {
    const ToolRun run = run_tool({"list"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    const char characters[] = {'A', 'B', '8'};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string c = cells(k);
        const auto count = [&](char v) { return std::to_string(std::count(c.begin(), c.end(), v)); };
        std::istringstream line(lines[2 + k]);
        std::vector<std::string> words;
        for (std::string w; line >> w;) words.push_back(w);
        EXPECT_EQ(words, (std::vector<std::string>{std::to_string(k + 1), std::string(1, characters[k]), count('1'),
                                                   count('0'), count('\0'), "0", std::to_string(629 * k)}));
        // The bottom grid row is never reached by so flat a drawing.
        EXPECT_EQ(c.substr(600), std::string(25, '\0'));
    }
}

TEST_F(TaughtDatabase, ShowDrawsTheCellsOfTheRecordAsStored) {
    const ToolRun run = run_tool({"show", "2"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 28u) << run.out;
    EXPECT_EQ(lines[0], "record 2 of 3: character B at offset 629");
    const std::string c = cells(1);
    for (int row = 0; row < 25; ++row) {
        // The row's number, right-aligned in three places, then " |".
        const std::string number = std::to_string(row + 1);
        std::string expected = std::string(3 - number.size(), ' ') + number + " |";
        for (int col = 0; col < 25; ++col) {
            const char cell = c[static_cast<std::size_t>(row * 25 + col)];
            expected += cell == '1' ? '#' : cell == '0' ? '.' : ' ';
        }
        EXPECT_EQ(lines[2 + row], expected + "|") << "row " << row + 1;
    }
}

TEST_F(TaughtDatabase, CheckFindsNothingInWhatTeachingWrote) {
    const ToolRun run = run_tool({"check"});
    EXPECT_EQ(run.status, dbtool::status_ok);
    EXPECT_EQ(run.out, "DataBase.dat: 3 records, as teaching writes them\n");
}

TEST_F(TaughtDatabase, RankGivesTheWinnerAndScoreOfTheProgramsFirstRecognition) {
    const Recognition program = recognise_another_b();
    ASSERT_EQ(program.screenshot, std::filesystem::path("GLYVANTA-0001.png"));
    ASSERT_NE(program.character, 0);

    // Whatever an earlier capture left in the glyph matrix, rank starts from
    // zero bytes; the drawing leaves the bottom row unreached.
    std::memset(arr, 'x', sizeof arr);
    const ToolRun run = run_tool({"rank", program.screenshot.string()});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;  // the box, the heading, three records, the verdict
    std::istringstream best(lines[2]);
    std::string rank, record, character;
    int score = -1;
    best >> rank >> record >> character >> score;
    EXPECT_EQ(character, std::string(1, program.character)) << run.out;
    EXPECT_EQ(score, program.score) << run.out;
    EXPECT_EQ(read_file("DataBase.dat"), bytes_);
}

#if defined(__unix__) || defined(__APPLE__)
// The installed program itself: its exit status and its one error line.
struct BinaryCase {
    const char* name;
    std::string database;  // bytes, or empty for no file at all
    int status;
    const char* err;  // all that it writes on standard error
};

TEST_F(TaughtDatabase, ToolBinaryExitsWithTheStatusOfItsCheck) {
    const BinaryCase cases[] = {
        {"taught", bytes_, 0, ""},
        {"damaged", bytes_.substr(0, 629 * 2 + 300), 1, ""},
        {"missing", "", 2, "glyvanta-db: missing.dat: No such file or directory\n"},
    };
    for (const BinaryCase& c : cases) {
        const std::string file = std::string(c.name) + ".dat";
        if (!c.database.empty()) write_file(file, c.database);
        const std::string command = std::string("'") + GLYVANTA_DB_TOOL + "' check " + file + " >out.txt 2>err.txt";
        const int result = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(result)) << c.name;
        EXPECT_EQ(WEXITSTATUS(result), c.status) << c.name;
        EXPECT_EQ(read_file("err.txt"), c.err) << c.name;
    }
}
#endif

}  // namespace
}  // namespace glyvanta::test_support
