// rank --png: the drawing's grid beside its best records', each record's
// cells coloured by how they compare with the drawing's; and "Why?"'s
// capture, which leaves the workbench's state as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbtool/database_reader.h"
#include "dbtool/db_files.h"
#include "dbtool/screenshots.h"
#include "dbtool/rank_picture.h"
#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "recog/state.h"
#include "support/golden.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::test_support {
namespace {

using platform::Rgb;

constexpr Rgb dark_grey{85, 85, 85};
constexpr Rgb light_grey{170, 170, 170};
constexpr Rgb white{255, 255, 255};
constexpr Rgb light_red{255, 85, 85};
constexpr Rgb light_cyan{85, 255, 255};
constexpr Rgb magenta{255, 85, 255};

std::string uniform_record(char character, char cell) {
    return std::string{character, '='} + std::string(625, cell) + "\r\n";
}

// The workbench's draw area with a flat L of ink, 50 x 20 pixels: a bar at
// its left and one along its foot.  Its 17 sampled pixel rows reach only
// some of the grid's 25 rows, so that the grid holds ink, background and
// unreached cells.
void write_l_screenshot(const char* path) {
    ASSERT_TRUE(write_draw_area_screenshot(path, {{100, 100, 109, 119}, {100, 110, 149, 116}}));
}

using Picture = RgbPicture;

// Tiles are 110 pixels wide, 114 apart, the drawing's first at (4, 4); a
// tile's grid begins 5 pixels from its left and 3 from its top, four pixels
// a cell.
Rgb cell_at(const Picture& picture, int tile, int row, int col) {
    return picture.at(4 + 114 * tile + 5 + 4 * col + 1, 4 + 3 + 4 * row + 1);
}

// For each record of uniform cells, the colour of its cell where the drawing
// holds ink, background, or no cell reached.
struct Expected {
    char record_cell;
    Rgb under_ink, under_background, under_unreached;
};

const Expected expected[] = {
    {'1', dark_grey, light_red, light_red},
    {'0', light_cyan, light_grey, magenta},
    {'\0', light_cyan, magenta, white},
};

TEST(RankPicture, ColoursEachCellByHowDrawingAndRecordCompare) {
    TempWorkDir dir;
    // Three records of uniform cells: all ink, all background, all unreached.
    write_file("DataBase.dat", uniform_record('I', '1') + uniform_record('O', '0') + uniform_record('u', '\0'));
    write_l_screenshot("shot.png");
    const ToolRun run = run_tool({"rank", "--png", "why.png", "shot.png"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(lines_of(run.out).back(), "why.png: the drawing beside its 3 best records");
    Picture picture;
    ASSERT_TRUE(read_png_rgb("why.png", picture.rgb, picture.width, picture.height));
    EXPECT_TRUE(file_matches_golden("why.png", "rank_why"));

    // The order of the tiles is rank's: the records' scores, best first.
    std::vector<char> order;
    for (const std::string& line : lines_of(run.out))
        if (line.size() > 20 && line[3] >= '1' && line[3] <= '5') order.push_back(line[14]);
    ASSERT_EQ(order.size(), 3u) << run.out;

    int seen[3] = {};
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 25; ++col) {
            const Rgb drawn = cell_at(picture, 0, row, col);
            const int kind = drawn == dark_grey ? 0 : drawn == light_grey ? 1 : drawn == white ? 2 : -1;
            ASSERT_GE(kind, 0) << "the drawing's cell " << row << ", " << col;
            ++seen[kind];
            for (std::size_t t = 0; t < order.size(); ++t) {
                const char cell = order[t] == 'I' ? '1' : order[t] == 'O' ? '0' : '\0';
                for (const Expected& e : expected)
                    if (e.record_cell == cell) {
                        const Rgb want = kind == 0 ? e.under_ink : kind == 1 ? e.under_background : e.under_unreached;
                        ASSERT_EQ(cell_at(picture, static_cast<int>(t) + 1, row, col), want)
                            << "tile " << t + 1 << ", cell " << row << ", " << col;
                    }
            }
        }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// The capture and the ranking that "Why?" runs inside the program put back
// the glyph matrices and the box of the program's last capture.
TEST(RankPicture, CaptureAndRankingLeaveTheWorkbenchsStateAsItWas) {
    TempWorkDir dir;
    write_file("DataBase.dat", uniform_record('I', '1') + uniform_record('O', '0'));
    headless::HeadlessHost host;
    platform::install_host(&host);
    write_l_screenshot("shot.png");
    std::memset(arr, 'q', sizeof arr);
    std::memset(arr1, 'r', sizeof arr1);
    minx = 7, maxx = 8, miny = 9, maxy = 10;
    char_wt = 1.5f, sx = 2.5f;

    const std::optional<dbtool::Drawing> drawing = dbtool::capture_drawing();
    ASSERT_TRUE(drawing.has_value());
    EXPECT_EQ(drawing->left, 100);
    EXPECT_EQ(drawing->right, 149);
    EXPECT_EQ(drawing->top, 100);
    EXPECT_EQ(drawing->bottom, 119);
    EXPECT_EQ(drawing->cells.find('q'), std::string::npos);  // from a matrix of zero bytes
    dbtool::Database database("DataBase.dat");
    const std::vector<dbtool::RankedRecord> best = dbtool::rank_records(database, drawing->cells);
    ASSERT_EQ(best.size(), 2u);

    EXPECT_EQ(std::string(&arr[0][0], 625), std::string(625, 'q'));
    EXPECT_EQ(std::string(&arr1[0][0], 625), std::string(625, 'r'));
    EXPECT_EQ(minx + maxx + miny + maxy, 34);
    EXPECT_EQ(char_wt, 1.5f);
    EXPECT_EQ(sx, 2.5f);
}

}  // namespace
}  // namespace glyvanta::test_support
