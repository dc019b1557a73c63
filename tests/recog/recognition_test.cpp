#include <filesystem>
#include <ostream>
#include <vector>

#include "recog/database.h"
#include "tests/support/workbench_fixture.h"
#include "tests/support/case_name.h"

namespace glyvanta::testing {
namespace {

namespace fs = std::filesystem;

TEST(MatchMatrix, ScoresEqualCellsAsWholePercents) {
    const struct {
        int equal;
        std::int16_t score;
    } cases[] = {{625, 100}, {375, 60}, {374, 59}, {24, 3}, {0, 0}};
    for (const auto& c : cases) {
        std::memset(arr, '1', sizeof arr);
        std::memset(arr1, '0', sizeof arr1);
        std::memset(arr1, '1', static_cast<std::size_t>(c.equal));
        EXPECT_EQ(match_matrix(), c.score) << c.equal << " equal cells";
    }
    // Every count gives the whole-number quotient of 4 × count by 25.
    for (int equal = 0; equal <= 625; ++equal) {
        std::memset(arr, 'x', sizeof arr);
        std::memset(arr1, 'y', sizeof arr1);
        std::memset(arr1, 'x', static_cast<std::size_t>(equal));
        ASSERT_EQ(match_matrix(), 4 * equal / 25) << equal << " equal cells";
    }
}

TEST(MatchMatrix, AnyByteValueTakesPart) {
    std::memset(arr, 0, sizeof arr);
    std::memset(arr1, 0, sizeof arr1);
    EXPECT_EQ(match_matrix(), 100);  // zero bytes match zero bytes
    std::memset(arr1, '\xFF', sizeof arr1);
    EXPECT_EQ(match_matrix(), 0);
}

// The workbench with an L drawn in the draw area, big enough to reach every
// cell, and what its capture gives.
class Recognition : public ProgramState {
protected:
    Recognition() {
        paint(draw_scan(), 7);
        paint(95, 95, 110, 225, 8);
        paint(95, 210, 215, 225, 8);
        const Rect scan = draw_scan();
        find_boundary(scan.left, scan.right, scan.top, scan.bottom);
        scale_char();
        drawn_ = flat(arr);
        std::memset(arr, '?', sizeof arr);
        recognized_char = 'Q';
        recognized_per = 77;
    }

    // Cells that agree with the drawing in exactly `equal` places.
    std::string agreeing(int equal) const {
        std::string cells = drawn_;
        for (int k = equal; k < 625; ++k) cells[k] = cells[k] == '1' ? '0' : '1';
        return cells;
    }

    std::string drawn_;
};

TEST_F(Recognition, TheDrawingReachesEveryCell) { EXPECT_EQ(drawn_.find_first_not_of("01"), std::string::npos); }

struct Taught {
    char character;
    int equal;
};

struct RankCase {
    const char* name;
    std::vector<Taught> records;
    char character;
    std::int16_t per;
};

const RankCase rank_cases[] = {
    {"ThreeHundredSeventyFiveEqualCellsScoreSixty", {{'R', 375}}, 'R', 60},
    {"ThreeHundredSeventyFourScoreFiftyNine", {{'R', 374}}, 'R', 59},
    {"ATieGoesToTheEarlierRecord", {{'a', 300}, {'b', 500}, {'c', 500}, {'d', 499}}, 'b', 80},
    {"OnlyAStrictlyHigherScoreReplacesTheBest", {{'a', 500}, {'b', 501}, {'c', 520}}, 'c', 83},
    {"ASingleRecordIsTheBestWhateverItsScore", {{'z', 0}}, 'z', 0},
    {"APerfectMatchAmongMany", {{'1', 100}, {'L', 625}, {'I', 600}}, 'L', 100},
};

// Cases read by their names in the test output.
void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class Ranking : public Recognition, public ::testing::WithParamInterface<RankCase> {};

TEST_P(Ranking, KeepsTheFirstBestRecord) {
    const RankCase& c = GetParam();
    std::string bytes;
    for (const Taught& t : c.records) bytes += record_bytes(t.character, agreeing(t.equal));
    write_bytes(database_file, bytes);
    EXPECT_EQ(recog_char(), 0);
    EXPECT_EQ(recognized_char, c.character);
    EXPECT_EQ(recognized_per, c.per);
    if (c.per >= 60) {
        EXPECT_TRUE(watch_.showed(result_lines(c.character, c.per)));
    } else {
        EXPECT_TRUE(watch_.showed(notice_lines("Unable to recognise the character", "Please teach the software")));
    }
    EXPECT_EQ(flat(arr), drawn_);
    EXPECT_EQ(read_bytes(database_file), bytes) << "recognition changed the database";
    EXPECT_EQ(fp, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Databases, Ranking, ::testing::ValuesIn(rank_cases), test_support::CaseName());

// A byte 0xFF ends the count and a byte 0x1A the data: the records behind
// them are never compared, however well they match.
TEST_F(Recognition, RecordsBehindTheEndOfTheCountAreNeverCompared) {
    const std::string perfect = record_bytes('P', agreeing(625));
    const struct {
        std::string bytes;
        char character;
        std::int16_t per;
    } cases[] = {
        {record_bytes('a', agreeing(400)) + "\x1A" + perfect, 'a', 64},
        {record_bytes('a', agreeing(400).replace(500, 1, "\xFF")) + perfect, 'a', 64},
        // A last record cut short reads as 0xFF from where it stops.
        {record_bytes('a', agreeing(400)) + perfect.substr(0, 2 + 500), 'P', 80},
    };
    for (const auto& c : cases) {
        write_bytes(database_file, c.bytes);
        recog_char();
        EXPECT_EQ(recognized_char, c.character);
        EXPECT_EQ(recognized_per, c.per);
        EXPECT_EQ(read_bytes(database_file), c.bytes);
    }
}

// More records than a 16-bit count holds: every one is counted and compared.
TEST_F(Recognition, EveryRecordOfAHugeDatabaseIsCompared) {
    std::string bytes;
    const std::string poor = record_bytes('a', agreeing(10));
    for (int n = 0; n < 32768; ++n) bytes += poor;
    bytes += record_bytes('Z', agreeing(625));
    write_bytes(database_file, bytes);
    recog_char();
    EXPECT_EQ(recognized_char, 'Z');
    EXPECT_EQ(recognized_per, 100);
    EXPECT_TRUE(watch_.showed(result_lines('Z', 100)));
}

// Recognitions that stop early keep the last result; only a drawing that
// was found replaces the matrix.
TEST_F(Recognition, StopsEarlyKeepingTheLastResult) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool capture;          // whether arr takes the drawing
        bool file_afterwards;  // whether DataBase.dat exists afterwards as an empty file
        const char* line1;
        const char* line2;
    } cases[] = {
        {"nothing drawn", [] { paint(draw_scan(), 7); }, false, false, "Nothing found in Draw Area", "Try again!!"},
        {"a one-pixel-high stroke",
         [] {
             paint(draw_scan(), 7);
             paint(100, 150, 200, 150, 8);
         },
         false, false, "Nothing found in Draw Area", "Try again!!"},
        {"a missing database is created empty", [] {}, true, true, "Database empty", "Please teach the software"},
        {"an empty database", [] { write_bytes(database_file, ""); }, true, true, "Database empty",
         "Please teach the software"},
        {"a database of bytes without a separator", [] { write_bytes(database_file, "\xFF=junk"); }, true, false,
         "Database empty", "Please teach the software"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::error_code ignored;
            fs::remove(database_file, ignored);
        }
        paint(draw_scan(), 7);
        paint(95, 95, 110, 225, 8);
        paint(95, 210, 215, 225, 8);
        c.prepare();
        std::memset(arr, '?', sizeof arr);
        watch_.forget();
        EXPECT_EQ(recog_char(), 0);
        EXPECT_TRUE(watch_.showed(notice_lines(c.line1, c.line2)));
        EXPECT_EQ(recognized_char, 'Q');
        EXPECT_EQ(recognized_per, 77);
        EXPECT_EQ(flat(arr), c.capture ? drawn_ : std::string(625, '?'));
        if (c.file_afterwards) {
            EXPECT_TRUE(fs::is_regular_file(database_file));
            EXPECT_EQ(fs::file_size(database_file), 0u);
        }
        if (!c.capture) {
            EXPECT_FALSE(fs::exists(database_file));
        }
        EXPECT_EQ(fp, nullptr);
    }
}

}  // namespace
}  // namespace glyvanta::testing
