#include <gtest/gtest.h>

#include <ostream>

#include <sstream>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/screenshots.h"
#include "hosts/headless/headless_host.h"
#include "platform/platform.h"
#include "support/golden.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/case_name.h"

namespace glyvanta::test_support {
namespace {

// A record whose cells are `ink` "1", then `background` "0", then zero bytes
// up to 625, then `other` bytes "x" in place of the last zero bytes.
std::string record_of(char character, int ink, int background, int other = 0) {
    std::string cells = std::string(ink, '1') + std::string(background, '0');
    cells.resize(625 - other, '\0');
    cells += std::string(other, 'x');
    return std::string{character, '='} + cells + "\r\n";
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(List, OneLineForEachRecordWithItsCellsAndOffset) {
    test_support::TempWorkDir dir;
    write_file("DataBase.dat", record_of('A', 25, 500) + record_of('b', 625, 0) + record_of('7', 0, 600, 5));
    const ToolRun run = run_tool({"list"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0], "DataBase.dat: 3 records");
    EXPECT_EQ(words_of(lines[1]),
              (std::vector<std::string>{"record", "character", "ink", "background", "unreached", "other", "offset"}));
    EXPECT_EQ(words_of(lines[2]), (std::vector<std::string>{"1", "A", "25", "500", "100", "0", "0"}));
    EXPECT_EQ(words_of(lines[3]), (std::vector<std::string>{"2", "b", "625", "0", "0", "0", "629"}));
    EXPECT_EQ(words_of(lines[4]), (std::vector<std::string>{"3", "7", "0", "600", "20", "5", "1258"}));
}

TEST(List, RecordsAreThoseRecognitionCounts) {
    test_support::TempWorkDir dir;
    // A bare LF line end reads like CR LF; a byte 0x1A hides what follows it.
    std::string first = record_of('A', 1, 624);
    first.erase(627, 1);
    write_file("DataBase.dat", first + record_of('B', 2, 623) + "\x1a" + record_of('C', 3, 622));
    const std::vector<std::string> lines = lines_of(run_tool({"list"}).out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(words_of(lines[3]), (std::vector<std::string>{"2", "B", "2", "623", "0", "0", "628"}));
}

TEST(Show, GridMarksInkBackgroundAndUnreachedCells) {
    test_support::TempWorkDir dir;
    // Record 2: row 1 ink, row 2 background, the rest unreached.
    write_file("DataBase.dat", record_of('A', 625, 0) + record_of('Q', 25, 25));
    const ToolRun run = run_tool({"show", "2"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 28u) << run.out;
    EXPECT_EQ(lines[0], "record 2 of 2: character Q at offset 629");
    EXPECT_EQ(lines[1], "    +-------------------------+");
    EXPECT_EQ(lines[2], "  1 |#########################|");
    EXPECT_EQ(lines[3], "  2 |.........................|");
    EXPECT_EQ(lines[26], " 25 |                         |");
    EXPECT_EQ(lines[27], lines[1]);
}

TEST(Show, PngDrawsTheGridEnlargedAndLeavesTheDatabaseAlone) {
    test_support::TempWorkDir dir;
    const std::string bytes = record_of('Q', 25, 25, 1);
    write_file("DataBase.dat", bytes);
    const ToolRun run = run_tool({"show", "1", "--png", "q.png"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(read_png_rgb("q.png", rgb, width, height));
    ASSERT_EQ(width, 451);
    ASSERT_EQ(height, 451);
    using platform::Rgb;
    const auto at = [&](int px, int py) {
        const auto k = static_cast<std::size_t>(3 * (py * width + px));
        return Rgb{rgb[k], rgb[k + 1], rgb[k + 2]};
    };
    // Cell (row, column) has its centre at 18 * column + 9, 18 * row + 9.
    EXPECT_EQ(at(9, 9), (Rgb{85, 85, 85}));                       // ink, row 1
    EXPECT_EQ(at(18 * 24 + 9, 27), (Rgb{170, 170, 170}));         // background, row 2
    EXPECT_EQ(at(9, 18 * 12 + 9), (Rgb{255, 255, 255}));          // unreached
    EXPECT_EQ(at(18 * 24 + 9, 18 * 24 + 9), (Rgb{255, 85, 85}));  // the "x" in the last cell
    EXPECT_EQ(at(18, 9), (Rgb{0, 0, 0}));                         // the line between two cells
    EXPECT_EQ(read_file("DataBase.dat"), bytes);
}

TEST(Stats, RecordsPerCharacterInCharacterOrder) {
    test_support::TempWorkDir dir;
    write_file("DataBase.dat",
               record_of('B', 1, 0) + record_of('A', 2, 0) + record_of('7', 3, 0) + record_of('A', 4, 0));
    const ToolRun run = run_tool({"stats"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[0], "DataBase.dat: 4 records of 3 characters");
    EXPECT_EQ(words_of(lines[2]), (std::vector<std::string>{"7", "1"}));
    EXPECT_EQ(words_of(lines[3]), (std::vector<std::string>{"A", "2"}));
    EXPECT_EQ(words_of(lines[4]), (std::vector<std::string>{"B", "1"}));
}

TEST(Help, ForTheToolAndEachCommand) {
    const ToolRun tool = run_tool({"--help"});
    EXPECT_EQ(tool.status, dbtool::status_ok);
    for (const char* command :
         {"list", "show N", "stats", "check", "rank SCREENSHOT.png", "eval [--json]", "remove N...", "restore"}) {
        EXPECT_NE(tool.out.find(std::string("  ") + command), std::string::npos) << command;
        const std::string name = words_of(command)[0];
        const ToolRun help = run_tool({name, "--help"});
        EXPECT_EQ(help.status, dbtool::status_ok);
        EXPECT_EQ(help.out.rfind("Usage: glyvanta-db " + std::string(command), 0), 0u) << help.out;
        EXPECT_EQ(help.err, "");
    }
}

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // the error line after "glyvanta-db: "
};

// Cases read by their names in the test output.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ToolError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ToolError, IsOneLineOnStandardErrorAndStatusTwo) {
    const ErrorCase& c = GetParam();
    test_support::TempWorkDir dir;
    const std::string bytes = record_of('A', 1, 0) + record_of('B', 2, 0);
    write_file("DataBase.dat", bytes);
    write_file("text.png", "not a picture");
    ASSERT_TRUE(platform::write_png("small.png", 0, 0, 320, 200));
    const ToolRun run = run_tool(c.args);
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("glyvanta-db: ") + c.message + "\n");
    EXPECT_EQ(read_file("DataBase.dat"), bytes);
}

const ErrorCase error_cases[] = {
    {"no_command", {}, "no command given; \"glyvanta-db --help\" lists the commands"},
    {"unknown_command", {"frob"}, "unknown command \"frob\"; \"glyvanta-db --help\" lists the commands"},
    {"missing_file", {"list", "missing.dat"}, "missing.dat: No such file or directory"},
    {"record_past_the_end", {"show", "3"}, "no record 3: DataBase.dat holds records 1 to 2"},
    {"record_zero", {"show", "0"}, "no record 0: DataBase.dat holds records 1 to 2"},
    {"record_not_a_number", {"show", "two"}, "no record two: DataBase.dat holds records 1 to 2"},
    {"record_in_empty_file", {"show", "1", "text.png"}, "no record 1: text.png holds no record"},
    {"record_number_missing", {"show"}, "show: missing operand; usage: glyvanta-db show N [--png OUT] [FILE]"},
    {"too_many_arguments", {"list", "a.dat", "b.dat"}, "list: too many arguments; usage: glyvanta-db list [FILE]"},
    {"unknown_option", {"stats", "--all"}, "stats: unknown option --all"},
    {"png_without_a_name", {"show", "1", "--png"}, "show: --png needs the name of the PNG file to write"},
    {"png_over_the_database",
     {"show", "1", "--png", "DataBase.dat"},
     "show: the PNG file would overwrite the database DataBase.dat"},
    {"screenshot_of_the_wrong_size",
     {"rank", "small.png"},
     "small.png: the picture is 320 x 200 pixels, not 640 x 480"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, ToolError, ::testing::ValuesIn(error_cases), test_support::CaseName());

TEST(ToolError, ScreenshotThatIsNoPngNamesTheFile) {
    test_support::TempWorkDir dir;
    write_file("DataBase.dat", record_of('A', 1, 0));
    write_file("text.png", "not a picture");
    const ToolRun run = run_tool({"rank", "text.png"});
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.err.rfind("glyvanta-db: text.png: not a readable PNG file", 0), 0u) << run.err;
    EXPECT_EQ(lines_of(run.err).size(), 1u);
}

}  // namespace
}  // namespace glyvanta::test_support

namespace glyvanta::test_support {
namespace {

// A screenshot whose draw area holds a block of ink 50 × 100 pixels: its
// capture reaches every cell and makes each of them ink.
void write_block_screenshot(const char* path) { ASSERT_TRUE(write_draw_area_screenshot(path, {{100, 100, 149, 199}})); }

struct RankCase {
    const char* name;
    std::string database;
    std::vector<std::string> ranked;  // record, character, score, offset of each line
    std::string verdict;
};

// Cases read by their names in the test output.
void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

const RankCase rank_cases[] = {
    // Scores are ⌊4 × equal cells / 25⌋ against 625 ink cells.
    {"five_best_first_equal_scores_in_file_order",
     record_of('X', 525, 100) + record_of('Y', 525, 100) + record_of('Z', 625, 0) + record_of('a', 325, 300) +
         record_of('b', 0, 625) + record_of('c', 425, 0) + record_of('d', 575, 50),
     {"1 3 Z 100 1258", "2 7 d 92 3774", "3 1 X 84 0", "4 2 Y 84 629", "5 6 c 68 3145"},
     "Recognize shows \"Recognized character is --> Z\" and \"Percentage of matching --> 100\""},
    {"best_below_sixty",
     record_of('b', 0, 625) + record_of('a', 325, 300),
     {"1 2 a 52 629", "2 1 b 0 0"},
     "Recognize shows \"Unable to recognise the character\": the best score, 52, is below 60"},
    {"exactly_sixty",
     record_of('s', 375, 250),
     {"1 1 s 60 0"},
     "Recognize shows \"Recognized character is --> s\" and \"Percentage of matching --> 60\""},
};

class Rank : public ::testing::TestWithParam<RankCase> {};

TEST_P(Rank, ListsTheFiveBestRecordsAndWhatRecognizeShows) {
    const RankCase& c = GetParam();
    test_support::TempWorkDir dir;
    write_file("DataBase.dat", c.database);
    write_block_screenshot("shot.png");
    const ToolRun run = run_tool({"rank", "shot.png"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), c.ranked.size() + 3) << run.out;
    EXPECT_EQ(lines[0], "drawing in the draw area: columns 100 to 149, rows 100 to 199");
    for (std::size_t k = 0; k < c.ranked.size(); ++k) EXPECT_EQ(words_of(lines[2 + k]), words_of(c.ranked[k]));
    EXPECT_EQ(lines.back(), c.verdict);
    EXPECT_EQ(read_file("DataBase.dat"), c.database);
}

INSTANTIATE_TEST_SUITE_P(Scores, Rank, ::testing::ValuesIn(rank_cases), test_support::CaseName());

TEST(RankError, EmptyDrawAreaOrDatabaseIsOneLineAndStatusTwo) {
    test_support::TempWorkDir dir;
    write_file("DataBase.dat", "");
    write_block_screenshot("shot.png");
    platform::reset();
    ASSERT_TRUE(platform::write_png("blank.png"));
    write_file("one.dat", record_of('A', 1, 0));
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"rank", "shot.png"}, "glyvanta-db: DataBase.dat: holds no record (Recognize says \"Database empty\")\n"},
        {{"rank", "blank.png", "one.dat"},
         "glyvanta-db: blank.png: nothing drawn in the draw area (Recognize says \"Nothing found in Draw Area\")\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = run_tool(c.args);
        EXPECT_EQ(run.status, dbtool::status_error);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.err);
    }
}

}  // namespace
}  // namespace glyvanta::test_support

namespace glyvanta::test_support {
namespace {

TEST(RankWarning, ColoursOutsideThePaletteAreNeitherInkNorBackground) {
    test_support::TempWorkDir dir;
    write_file("DataBase.dat", record_of('Z', 625, 0));
    write_block_screenshot("shot.png");
    std::vector<std::uint8_t> rgb;
    int width = 0, height = 0;
    ASSERT_TRUE(read_png_rgb("shot.png", rgb, width, height));
    // The block's left column and one pixel inside it a little off the ink's
    // dark grey: the box starts a column later.
    const auto off_grey = [&](int px, int py) {
        const auto k = static_cast<std::size_t>(3 * (py * width + px));
        rgb[k] = rgb[k + 1] = rgb[k + 2] = 86;
    };
    for (int py = 100; py <= 199; ++py) off_grey(100, py);
    off_grey(120, 150);
    ASSERT_TRUE(write_png_rgb("off.png", rgb, width, height));

    const ToolRun run = run_tool({"rank", "off.png"});
    EXPECT_EQ(run.status, dbtool::status_ok);
    EXPECT_EQ(run.err,
              "glyvanta-db: warning: 101 pixels of off.png show no colour of the palette; they count as "
              "neither ink nor background\n");
    EXPECT_EQ(lines_of(run.out).at(0), "drawing in the draw area: columns 101 to 149, rows 100 to 199");
}

}  // namespace
}  // namespace glyvanta::test_support
