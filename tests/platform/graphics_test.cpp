/*
 * Checks the platform's drawing calls pixel by pixel on a screen without a window. The fixture
 * installs a headless host and resets the platform before each test; the test then draws and reads
 * colour indices back through getpixel, the host's pixel and snapshot, or the counting helpers.
 * Drawing colour, fill style and line style are state shared by the drawing calls, and cleardevice
 * wipes the pixels but leaves the colours set, which several loops rely on. Index 0 is the
 * background and takes part in most comparisons as "nothing drawn". Real colours matter only in
 * the palette and PNG tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "support/golden.h"
#include "support/screen.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta {
namespace {

using test_support::box_where;
using test_support::count_where;
using test_support::ink_box;
using test_support::PixelBox;

constexpr int width = platform::screen_width;
constexpr int height = platform::screen_height;

class Graphics : public ::testing::Test {
protected:
    // The drawing calls take no handle and work on common state, so without the reset one test's
    // colours and line style would reach the next. No test here calls initgraph; drawing works
    // from this reset alone, with index 15 as the drawing colour.
    void SetUp() override {
        platform::install_host(&host);
        platform::reset();
    }

    headless::HeadlessHost host;
};

TEST_F(Graphics, ScreenLimitsAndPalette) {
    // These are the largest coordinates, not the sizes: 639 for a screen 640 wide.
    EXPECT_EQ(getmaxx(), 639);
    EXPECT_EQ(getmaxy(), 479);
    EXPECT_EQ(getmaxcolor(), 15);
    // Index 6 breaks the pattern of the dark colours: its green is 85 and not 170, which makes it
    // brown instead of dark yellow.
    const platform::Rgb vga[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                   {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                   {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                   {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
    for (int c = 0; c < 16; ++c) {
        EXPECT_EQ(platform::vga_palette[c], vga[c]) << c;
        EXPECT_EQ(platform::shown_colour(static_cast<std::uint8_t>(c)), vga[c]) << c;
    }
}

TEST_F(Graphics, GetpixelReturnsTheIndexLastDrawn) {
    // Each drawing passes over (100, 100) in a colour of its own.
    const struct {
        const char* what;
        int colour;
        std::function<void()> draw;
    } steps[] = {
        {"putpixel", 9, [] { putpixel(100, 100, 9); }},
        {"line", 4, [] { line(50, 50, 150, 150); }},
        {"rectangle", 13, [] { rectangle(100, 20, 200, 100); }},
        {"circle", 8, [] { circle(100, 90, 10); }},
        {"bar", 6, [] { bar(95, 95, 105, 105); }},
        {"fillellipse fill", 11, [] { fillellipse(100, 100, 20, 10); }},
        {"putpixel of index 0", 0, [] { putpixel(100, 100, 0); }},
    };
    // Nothing is cleared between the steps, so a drawing that missed the point would leave the
    // previous step's index there. Some calls use the drawing colour and others the fill colour,
    // hence both are set. The circle, for example, reaches the point with its lowest pixel: centre
    // 90 plus radius 10.
    for (const auto& step : steps) {
        setcolor(static_cast<std::int16_t>(step.colour));
        setfillstyle(SOLID_FILL, static_cast<std::int16_t>(step.colour));
        step.draw();
        EXPECT_EQ(getpixel(100, 100), step.colour) << step.what;
    }
    for (int c = 0; c < 16; ++c) {
        putpixel(static_cast<std::int16_t>(c), 7, static_cast<std::int16_t>(c));
        EXPECT_EQ(getpixel(static_cast<std::int16_t>(c), 7), c);
    }
    // Reading just beyond the left or right edge gives 0 and must not reach into a neighbouring
    // row.
    EXPECT_EQ(getpixel(-1, 7), 0);
    EXPECT_EQ(getpixel(640, 7), 0);
    cleardevice();
    EXPECT_EQ(count_where([](std::uint8_t c) { return c != 0; }), 0);
}

// Outlines the program draws, for the thickness comparisons.
const struct Outline {
    // The name goes into the failure message, since a std::function can't tell which drawing it
    // holds.
    const char* what;
    std::function<void()> draw;
} outlines[] = {
    {"horizontal line", [] { line(20, 30, 300, 30); }},
    {"vertical line", [] { line(40, 10, 40, 400); }},
    {"shallow line", [] { line(10, 300, 620, 350); }},
    {"steep line", [] { line(600, 20, 560, 460); }},
    {"rectangle", [] { rectangle(100, 100, 300, 200); }},
    {"circle", [] { circle(400, 240, 37); }},
    {"small circles",
     [] {
         // The centres lie 30 apart and the largest radius is 8, so the circles don't touch and
         // each keeps its own shape.
         for (std::int16_t r = 1; r <= 8; ++r) circle(static_cast<std::int16_t>(30 * r), 440, r);
     }},
};

TEST_F(Graphics, ThicknessTwoDrawsExactlyAsThicknessOne) {
    for (const Outline& o : outlines) {
        cleardevice();
        setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
        o.draw();
        // A copy of the whole picture, taken before the screen is cleared for the second drawing.
        const std::vector<std::uint8_t> thin = host.snapshot();
        cleardevice();
        setlinestyle(SOLID_LINE, 0, 2);
        o.draw();
        EXPECT_EQ(host.snapshot(), thin) << o.what;
    }
}

TEST_F(Graphics, ThicknessThreeIsThreePixelsWideCentred) {
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    line(20, 30, 300, 30);
    line(400, 20, 400, 200);
    circle(200, 300, 40);
    rectangle(450, 300, 600, 400);
    // Across each stroke, three pixels centred on where the thin one lies.
    const struct {
        // A point on the thin stroke and the step that leads across it, not along it.
        int x, y, dx, dy;
    } crossings[] = {
        {150, 30, 0, 1},                                                         // the horizontal line
        {400, 100, 1, 0},                                                        // the vertical line
        {240, 300, 1, 0}, {160, 300, 1, 0}, {200, 260, 0, 1}, {200, 340, 0, 1},  // the circle
        {450, 350, 1, 0}, {525, 400, 0, 1},                                      // the rectangle
    };
    for (const auto& c : crossings) {
        // For the circle's right side at x = 240 the pixels 239 to 241 must be set and 238 and 242
        // empty. The two checks below look at those outer neighbours.
        for (int k = -1; k <= 1; ++k) EXPECT_EQ(host.pixel(c.x + k * c.dx, c.y + k * c.dy), 15) << c.x << "," << c.y;
        EXPECT_EQ(host.pixel(c.x - 2 * c.dx, c.y - 2 * c.dy), 0) << c.x << "," << c.y;
        EXPECT_EQ(host.pixel(c.x + 2 * c.dx, c.y + 2 * c.dy), 0) << c.x << "," << c.y;
    }
    // The rectangle's corners are square.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{449, 299}, {601, 299}, {449, 401}, {601, 401}}) {
        EXPECT_EQ(host.pixel(x, y), 15) << x << "," << y;
    }
    // The thick circle has no holes: every pixel whose distance from the
    // centre lies within half a pixel of the radius is covered.
    for (int y = 255; y <= 345; ++y)
        for (int x = 155; x <= 245; ++x) {
            // The squared distance avoids roots. Half a pixel round radius 40 means a distance
            // from 39.5 to 40.5, and doubled and squared that is 79 * 79 up to 81 * 81. The pixel
            // (240, 300) has d2 = 1600, and 6400 lies between 6241 and 6561.
            const int d2 = (x - 200) * (x - 200) + (y - 300) * (y - 300);
            if (4 * d2 >= 79 * 79 && 4 * d2 <= 81 * 81) {
                EXPECT_EQ(host.pixel(x, y), 15) << x << "," << y;
            }
        }
}

// The brush's circles at thickness 2 cover the same pixels on every
// machine: each radius r reaches exactly from the centre − r to the centre
// + r both ways, is symmetric, and has its fixed number of pixels.
TEST_F(Graphics, BrushCirclesCoverTheirFixedPixels) {
    // Indexed by the radius; entry 0 only fills the place, as the loop starts at 1.
    const int pixel_count[9] = {0, 4, 12, 16, 24, 28, 32, 40, 44};
    setlinestyle(SOLID_LINE, 0, 2);
    setcolor(8);
    for (std::int16_t r = 1; r <= 8; ++r) {
        cleardevice();
        circle(300, 200, r);
        const PixelBox ink = ink_box();
        EXPECT_EQ(ink.left, 300 - r);
        EXPECT_EQ(ink.right, 300 + r);
        EXPECT_EQ(ink.top, 200 - r);
        EXPECT_EQ(ink.bottom, 200 + r);
        EXPECT_EQ(count_where([](std::uint8_t c) { return c == 8; }), pixel_count[r]) << "radius " << r;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                // Compares opposite points through the centre, and the next line swaps the two
                // axes. Extent and count alone would let a lopsided shape pass.
                EXPECT_EQ(host.pixel(300 + dx, 200 + dy), host.pixel(300 - dx, 200 + dy));
                EXPECT_EQ(host.pixel(300 + dx, 200 + dy), host.pixel(300 + dy, 200 + dx));
            }
    }
}

TEST_F(Graphics, FillellipseIsFilledInTheFillColourAndOutlinedInTheDrawingColour) {
    setfillstyle(SOLID_FILL, 4);
    setcolor(14);
    fillellipse(200, 150, 60, 30);
    // The extreme points lie on the outline, the pixels beyond them outside.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{140, 150}, {260, 150}, {200, 120}, {200, 180}}) {
        EXPECT_EQ(host.pixel(x, y), 14) << x << "," << y;
    }
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{139, 150}, {261, 150}, {200, 119}, {200, 181}}) {
        EXPECT_EQ(host.pixel(x, y), 0) << x << "," << y;
    }
    // Every pixel of the ellipse that touches the outside is outline, every
    // other one fill.
    auto inside = [this](int x, int y) { return host.pixel(x, y) != 0; };
    int fill = 0;
    for (int y = 110; y <= 190; ++y)
        for (int x = 130; x <= 270; ++x) {
            if (!inside(x, y)) continue;
            // Only the four direct neighbours count, so a pixel that touches the outside just at a
            // corner must be fill. The loops start well outside the ellipse, which keeps these
            // neighbours on the screen.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            EXPECT_EQ(host.pixel(x, y), edge ? 14 : 4) << x << "," << y;
            fill += !edge;
        }
    // An ellipse left hollow would pass the loop, since its empty inside is skipped and its thin
    // ring is all edge. The full area is about 3.14 * 60 * 30 = 5650 pixels, so more than 4000
    // must be fill.
    EXPECT_GT(fill, 4000);
}

// Each drawing, made around the screen's centre and again moved past each
// edge and corner: the moved picture is the first one moved, cut off at the
// edges, with nothing wrapped round to the other side.
TEST_F(Graphics, DrawingIsClippedAtAllFourEdges) {
    const struct {
        const char* what;
        std::function<void(int, int)> draw;
    } drawings[] = {
        {"line", [](int x, int y) { line(x - 150, y - 20, x + 150, y + 30); }},
        {"thick line",
         [](int x, int y) {
             setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
             line(x - 100, y + 40, x + 100, y - 60);
             // Puts the thickness back, as the line style stays set and would make the later
             // drawings thick too.
             setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
         }},
        {"rectangle", [](int x, int y) { rectangle(x - 50, y - 40, x + 50, y + 40); }},
        {"circle", [](int x, int y) { circle(x, y, 60); }},
        {"bar", [](int x, int y) { bar(x - 30, y - 30, x + 30, y + 30); }},
        {"fillellipse", [](int x, int y) { fillellipse(x, y, 80, 40); }},
        {"stroked text",
         [](int x, int y) {
             settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
             outtextxy(x - 140, y - 20, "Clipped text");
         }},
        {"bitmap text",
         [](int x, int y) {
             settextstyle(DEFAULT_FONT, HORIZ_DIR, 3);
             outtextxy(x - 100, y - 10, "Bitmap text");
         }},
    };
    // The centre goes from (320, 240) to within 20 pixels of a side edge or the top or bottom, and
    // for the last two moves towards a corner. A circle of radius 60 moved by -300 is thus centred
    // at x = 20 and loses its left part.
    const int moves[][2] = {{-300, 0}, {300, 0}, {0, -220}, {0, 220}, {-280, -200}, {290, 210}};
    setfillstyle(SOLID_FILL, 10);
    setcolor(12);
    for (const auto& d : drawings) {
        cleardevice();
        d.draw(320, 240);
        const std::vector<std::uint8_t> centred = host.snapshot();
        ASSERT_EQ(centred[0], 0) << d.what << " reaches the screen's edge unmoved";
        for (const auto& m : moves) {
            cleardevice();
            d.draw(320 + m[0], 240 + m[1]);
            const std::vector<std::uint8_t> moved = host.snapshot();
            int mismatches = 0;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // Goes back from a screen pixel to the one it came from. With a move of 300 to
                    // the right, x = 620 came from 320, while x = 10 would have come from -290 and
                    // must be empty. Anything wrapped round the edge therefore counts as a
                    // mismatch.
                    const int sx = x - m[0], sy = y - m[1];
                    const int expected = sx >= 0 && sx < width && sy >= 0 && sy < height ? centred[sy * width + sx] : 0;
                    // Mismatches are counted, not reported singly, as a wrong picture could
                    // otherwise give up to 307200 messages.
                    mismatches += moved[y * width + x] != expected;
                }
            EXPECT_EQ(mismatches, 0) << d.what << " moved by " << m[0] << ", " << m[1];
        }
    }
}

TEST_F(Graphics, LinesAndBarsBeyondTheEdgesStopAtThem) {
    line(-50, 10, 700, 10);
    line(20, -50, 20, 600);
    // A full row of 640 and a full column of 480 share the pixel (20, 10), which makes 1119.
    EXPECT_EQ(count_where([](std::uint8_t c) { return c == 15; }), width + height - 1);
    cleardevice();
    setfillstyle(SOLID_FILL, 3);
    bar(-10, -10, 5, 5);
    bar(630, 470, 700, 500);
    // The first bar keeps columns and rows 0 to 5, 6 * 6 pixels. The second keeps 630 to 639 by
    // 470 to 479, 10 * 10 pixels, as both corners of a bar belong to it.
    EXPECT_EQ(count_where([](std::uint8_t c) { return c == 3; }), 36 + 100);
    // The box spans both bars, so only its right and bottom sides tell about the second one.
    const PixelBox lower_right = box_where([](std::uint8_t c) { return c == 3; });
    EXPECT_EQ(lower_right.right, 639);
    EXPECT_EQ(lower_right.bottom, 479);
}

TEST_F(Graphics, BackgroundColourChangesOnlyHowIndexZeroShows) {
    test_support::TempWorkDir dir;
    putpixel(7, 7, 15);
    // Index 1 has the very blue the background is about to take. On the screen the two can't be
    // told apart afterwards, but the stored indices must still differ.
    putpixel(8, 8, 1);
    const std::uint64_t before = platform::picture_version();
    setbkcolor(1);
    // No pixel changes its index here, yet the picture looks different, so the version has to rise
    // as it would for a drawing.
    EXPECT_GT(platform::picture_version(), before);
    EXPECT_EQ(getbkcolor(), 1);
    EXPECT_EQ(getpixel(5, 5), 0);
    EXPECT_EQ(platform::shown_colour(0), (platform::Rgb{0, 0, 170}));
    EXPECT_EQ(platform::shown_colour(15), (platform::Rgb{255, 255, 255}));
    // The checks on writing and reading are fatal because the pixels below are taken from the
    // decoded file.
    ASSERT_TRUE(platform::write_png("screen.png"));
    std::vector<std::uint8_t> rgb;
    int png_width = 0, png_height = 0;
    ASSERT_TRUE(test_support::read_png_rgb("screen.png", rgb, png_width, png_height));
    ASSERT_EQ(png_width, width);
    ASSERT_EQ(png_height, height);
    auto shown = [&](int x, int y) {
        // The decoded picture is rows of three bytes per pixel without gaps, so (5, 5) begins at
        // byte 3 * (5 * 640 + 5) = 9615. The size is checked before, since the index relies on the
        // width.
        const std::size_t k = 3 * static_cast<std::size_t>(y * width + x);
        return platform::Rgb{rgb[k], rgb[k + 1], rgb[k + 2]};
    };
    EXPECT_EQ(shown(5, 5), (platform::Rgb{0, 0, 170}));
    EXPECT_EQ(shown(7, 7), (platform::Rgb{255, 255, 255}));
    EXPECT_EQ(shown(8, 8), (platform::Rgb{0, 0, 170}));
    setbkcolor(0);
    EXPECT_EQ(platform::shown_colour(0), (platform::Rgb{0, 0, 0}));
    // After the background is black again the index is still 1: setbkcolor never rewrote the
    // pixels.
    EXPECT_EQ(getpixel(8, 8), 1);
}

TEST_F(Graphics, WritePngReportsAFileThatCannotBeWritten) {
    // The folder in the path doesn't exist, so the file can't be created, and this must come back
    // as false and not end the program.
    EXPECT_FALSE(platform::write_png("/nonexistent-folder/screen.png"));
}

}  // namespace
}  // namespace glyvanta
