#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "tests/support/workbench_fixture.h"
#include "tests/support/case_name.h"

namespace glyvanta::testing {
namespace {

using CaptureScreen = ProgramState;

constexpr char unreached = '?';

struct Patch {
    int left, top, right, bottom, colour;
};

struct CaptureCase {
    const char* name;
    std::vector<Patch> patches;  // painted in order over a light grey draw scan rectangle
    std::int16_t minx, maxx, miny, maxy;
    // The cell at (row, col) after the capture; `unreached` for a cell the
    // capture must leave as it was.
    std::function<char(int row, int col)> cell;
};

const CaptureCase capture_cases[] = {
    // sx = 0.25 and the grid origin column 25: pixel columns 101 … 103 fill
    // grid column 0, 104 … 107 column 1.
    {"ThreeColumnsInTheFirstGridColumn",
     {{101, 100, 103, 200, 8}, {201, 100, 201, 100, 8}},
     101,
     201,
     100,
     200,
     [](int, int col) { return col == 0 ? '1' : '0'; }},
    // Grid column 24 takes pixel columns 196 … 199; the right edge, 200,
    // falls one past it and is dropped: neither clamped into column 24 nor
    // spilled into the first cell of the next row (kept unreached here by
    // white pixels).
    {"TheRightEdgeFallsPastTheGridAndIsDropped",
     {{100, 100, 103, 200, 15}, {100, 100, 100, 100, 8}, {200, 100, 200, 200, 8}},
     100,
     200,
     100,
     200,
     [](int row, int col) {
         if (col > 0) return '0';
         return row == 0 ? '1' : unreached;
     }},
    // sy = 2.5: the sampled rows 100 … 107 reach grid rows 0, 2, 5, 7, 10, 12, 15, 17.
    {"AShortBoxReachesEverySecondOrThirdRow",
     {{100, 100, 100, 100, 8}, {200, 110, 200, 110, 8}},
     100,
     200,
     100,
     110,
     [](int row, int) {
         for (int reached : {0, 2, 5, 7, 10, 12, 15, 17})
             if (row == reached) return '0';
         return unreached;
     }},
    // Of the pixels that share a cell the last one sampled decides it.
    {"TheLastPixelOfACellDecides",
     {{100, 100, 100, 200, 8}, {107, 100, 107, 200, 8}, {200, 100, 200, 100, 8}},
     100,
     200,
     100,
     200,
     [](int, int col) { return col == 1 ? '1' : '0'; }},
    // A horizontal foot three pixels thick at the bottom is never sampled.
    {"InkInTheThreeBottomRowsIsLost",
     {{100, 100, 103, 200, 8}, {100, 198, 200, 200, 8}},
     100,
     200,
     100,
     200,
     [](int, int col) { return col == 0 ? '1' : '0'; }},
    // Only colour 8 writes "1" and colour 7 "0"; white leaves cells alone.
    {"OtherColoursLeaveTheirCells",
     {{100, 100, 200, 200, 15}, {100, 100, 100, 100, 8}, {200, 200, 200, 200, 8}},
     100,
     200,
     100,
     200,
     [](int row, int col) { return row == 0 && col == 0 ? '1' : unreached; }},
    // A box over columns 96 … 120 puts each pixel column in a grid column
    // of its own, and its right edge, 120, lands in grid column 24 (its
    // product with the scale factor falls just short of a whole number):
    // the sampling must reach the box's right column.
    {"TheRightEdgeCanFillTheLastGridColumn",
     {{96, 100, 96, 100, 8}, {120, 100, 120, 180, 8}},
     96,
     120,
     100,
     180,
     [](int, int col) { return col == 24 ? '1' : '0'; }},
    // Wider than the grid: grid column 24 takes pixel columns 179 and 180,
    // and the right edge, sampled last, decides it.
    {"TheRightEdgeDecidesTheLastGridColumn",
     {{144, 100, 144, 100, 8}, {180, 100, 180, 180, 8}},
     144,
     180,
     100,
     180,
     [](int, int col) { return col == 24 ? '1' : '0'; }},
    {"ABoxTwoPixelsHighSamplesNothing",
     {{100, 100, 150, 102, 8}},
     100,
     150,
     100,
     102,
     [](int, int) { return unreached; }},
    {"ABoxOnePixelHighSamplesNothing",
     {{100, 100, 150, 101, 8}},
     100,
     150,
     100,
     101,
     [](int, int) { return unreached; }},
};

// Cases read by their names in the test output.
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

#if defined(__SANITIZE_ADDRESS__)
#define GLYVANTA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GLYVANTA_TEST_ASAN 1
#endif
#endif

// What lies in memory right after arr: padding, or whatever object the
// linker placed there (not arr1, which may as well lie before it).  A sample
// written past the glyph matrix's last cell lands there.  While the guard
// lives those bytes hold a mark, but for the capture's own globals, which a
// capture writes by right; afterwards they get their values back.  The bytes
// span two grid rows past the end, as far as row or column offsets of 25 and
// 26 reach, and stop at the end of arr's memory page.  Under AddressSanitizer
// they are arr's redzone, where the sanitizer reports every write itself, and
// the guard stands aside.
class PastArrGuard {
public:
    PastArrGuard() {
#if !defined(GLYVANTA_TEST_ASAN)
        const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(&arr) + sizeof arr;
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        const std::uintptr_t page_end = ((end - 1) | (page - 1)) + 1;
        span_ = std::min<std::size_t>(sizeof saved_, page_end - end);
        for (std::size_t k = 0; k < span_; ++k) {
            saved_[k] = at(k);
            if (!capture_global(end + k)) at(k) = mark;
        }
#endif
    }
    ~PastArrGuard() {
        for (std::size_t k = 0; k < span_; ++k)
            if (!capture_global(start() + k)) at(k) = saved_[k];
    }
    PastArrGuard(const PastArrGuard&) = delete;
    PastArrGuard& operator=(const PastArrGuard&) = delete;

    // Whether every marked byte still holds the mark; if not, which was
    // written first in memory order.
    ::testing::AssertionResult intact() const {
        for (std::size_t k = 0; k < span_; ++k)
            if (!capture_global(start() + k) && at(k) != mark)
                return ::testing::AssertionFailure() << "a sample landed " << k << " bytes past the end of arr";
        return ::testing::AssertionSuccess();
    }

private:
    static constexpr unsigned char mark = 0xA5;  // neither "0" nor "1"

    static std::uintptr_t start() { return reinterpret_cast<std::uintptr_t>(&arr) + sizeof arr; }
    volatile unsigned char& at(std::size_t k) const { return *reinterpret_cast<volatile unsigned char*>(start() + k); }
    template <typename T>
    static bool inside(std::uintptr_t address, const T& global) {
        const auto first = reinterpret_cast<std::uintptr_t>(&global);
        return address >= first && address < first + sizeof global;
    }
    static bool capture_global(std::uintptr_t a) {
        return inside(a, minx) || inside(a, maxx) || inside(a, miny) || inside(a, maxy) || inside(a, char_wt) ||
               inside(a, char_ht) || inside(a, sx) || inside(a, sy);
    }

    unsigned char saved_[2 * grid_size + 2] = {};
    std::size_t span_ = 0;
};

// The globals find_boundary leaves for a bounding box.
void expect_bounds(std::int16_t left, std::int16_t right, std::int16_t top, std::int16_t bottom) {
    EXPECT_EQ(minx, left);
    EXPECT_EQ(maxx, right);
    EXPECT_EQ(miny, top);
    EXPECT_EQ(maxy, bottom);
    EXPECT_EQ(char_wt, static_cast<float>(right - left));
    EXPECT_EQ(char_ht, static_cast<float>(bottom - top));
}

class Capture : public ProgramState, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(Capture, SamplesTheBoundingBoxOntoTheGrid) {
    const CaptureCase& c = GetParam();
    const Rect scan = draw_scan();
    paint(scan, 7);
    for (const Patch& p : c.patches) paint(p.left, p.top, p.right, p.bottom, p.colour);
    std::memset(arr, unreached, sizeof arr);
    std::memset(arr1, 'T', sizeof arr1);

    EXPECT_EQ(find_boundary(scan.left, scan.right, scan.top, scan.bottom), 0);
    expect_bounds(c.minx, c.maxx, c.miny, c.maxy);
    {
        const PastArrGuard past_arr;
        EXPECT_EQ(scale_char(), 0);
        EXPECT_TRUE(past_arr.intact());
    }
    EXPECT_EQ(sx, 25.0f / char_wt);
    EXPECT_EQ(sy, 25.0f / char_ht);

    std::string expected;
    for (int row = 0; row < grid_size; ++row)
        for (int col = 0; col < grid_size; ++col) expected += c.cell(row, col);
    for (int row = 0; row < grid_size; ++row)
        EXPECT_EQ(flat(arr).substr(row * 25, 25), expected.substr(row * 25, 25)) << "grid row " << row;
    EXPECT_EQ(flat(arr1), std::string(625, 'T')) << "a sample landed outside the glyph matrix";
    EXPECT_EQ(max_x, 639);
    EXPECT_EQ(max_y, 479);
}

INSTANTIATE_TEST_SUITE_P(Screens, Capture, ::testing::ValuesIn(capture_cases), test_support::CaseName());

TEST_F(CaptureScreen, AHundredPixelWideBoxHasTheScaleFactorExactlyAQuarter) {
    paint(draw_scan(), 7);
    paint(101, 100, 101, 200, 8);
    paint(201, 150, 201, 150, 8);
    find_boundary(81, 229, 86, 234);
    scale_char();
    EXPECT_EQ(char_wt, 100.0f);
    EXPECT_EQ(sx, 0.25f);
}

TEST_F(CaptureScreen, FindBoundarySeesOnlyInkInsideTheScanRectangle) {
    struct Case {
        std::vector<Patch> patches;
        std::int16_t minx, maxx, miny, maxy;
    } cases[] = {
        // Nothing but background and the white outline line at the bottom.
        {{{80, 234, 230, 234, 15}}, 0, 0, 0, 0},
        // Ink on the four corners of the scan rectangle, all bounds inclusive.
        {{{81, 86, 81, 86, 8}, {229, 234, 229, 234, 8}}, 81, 229, 86, 234},
        // Ink just outside it, and in other dark colours, is not seen.
        {{{80, 85, 80, 234, 8}, {230, 100, 230, 100, 8}, {120, 120, 130, 130, 0}, {150, 85, 150, 85, 8}}, 0, 0, 0, 0},
        // Scattered pixels: each search ends at its own first inked line.
        {{{150, 90, 150, 90, 8}, {95, 140, 95, 140, 8}, {210, 120, 210, 120, 8}, {130, 200, 130, 200, 8}},
         95,
         210,
         90,
         200},
        // A vertical line one pixel wide: no width, whatever its length.
        {{{150, 90, 150, 220, 8}}, 150, 150, 90, 220},
    };
    for (const Case& c : cases) {
        paint(draw_scan(), 7);
        for (const Patch& p : c.patches) paint(p.left, p.top, p.right, p.bottom, p.colour);
        minx = maxx = miny = maxy = 77;
        find_boundary(81, 229, 86, 234);
        expect_bounds(c.minx, c.maxx, c.miny, c.maxy);
    }
}

// Right after start a small drawing reaches few cells and the rest stay zero
// bytes; a larger drawing after it replaces exactly the cells it reaches.
TEST_F(CaptureScreen, ACaptureOverwritesOnlyTheCellsItReaches) {
    const Rect scan = draw_scan();
    paint(scan, 7);
    paint(100, 100, 110, 110, 8);
    find_boundary(scan.left, scan.right, scan.top, scan.bottom);
    scale_char();
    const std::string after_small = flat(arr);
    // 8 sampled rows (100 … 107) by 10 reached columns (110 falls past the grid).
    EXPECT_EQ(std::count(after_small.begin(), after_small.end(), '1'), 80);
    EXPECT_EQ(std::count(after_small.begin(), after_small.end(), '\0'), 625 - 80);

    // Which cells the larger drawing reaches, seen on a matrix of sentinels.
    paint(scan, 7);
    paint(120, 95, 160, 115, 8);
    paint(130, 100, 150, 110, 7);
    std::memset(arr, unreached, sizeof arr);
    find_boundary(scan.left, scan.right, scan.top, scan.bottom);
    scale_char();
    const std::string large_alone = flat(arr);
    ASSERT_GT(std::count(large_alone.begin(), large_alone.end(), unreached), 100);

    fill(arr, after_small);
    find_boundary(scan.left, scan.right, scan.top, scan.bottom);
    scale_char();
    const std::string after_large = flat(arr);
    for (int k = 0; k < 625; ++k) {
        const char expected = large_alone[k] == unreached ? after_small[k] : large_alone[k];
        EXPECT_EQ(after_large[k], expected) << "cell " << k;
    }
}

// Boxes of every height from 70 to 148 at every top row: whatever offsets the
// scaling gives, no sample lands outside the 625 cells.
TEST_F(CaptureScreen, NoBoxWritesOutsideTheGlyphMatrix) {
    const Rect scan = draw_scan();
    for (int height = 70; height <= 148; height += 3) {
        for (int top = scan.top; top + height <= scan.bottom; top += 7) {
            paint(scan, 8);
            paint(scan.left, scan.top, scan.right, top - 1, 7);
            paint(scan.left, top + height + 1, scan.right, scan.bottom, 7);
            std::memset(arr1, 'T', sizeof arr1);
            find_boundary(scan.left, scan.right, scan.top, scan.bottom);
            ASSERT_EQ(char_ht, static_cast<float>(height));
            {
                const PastArrGuard past_arr;
                scale_char();
                ASSERT_TRUE(past_arr.intact()) << "height " << height << " top " << top;
            }
            ASSERT_EQ(flat(arr1), std::string(625, 'T')) << "height " << height << " top " << top;
            ASSERT_EQ(max_x, 639) << "height " << height << " top " << top;
            ASSERT_EQ(max_y, 479) << "height " << height << " top " << top;
        }
    }
}

}  // namespace
}  // namespace glyvanta::testing
