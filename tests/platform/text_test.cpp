#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/picture.h"
#include "platform/platform.h"
#include "support/golden.h"
#include "support/screen.h"

namespace glyvanta {
namespace {

using test_support::ink_box;
using test_support::matches_golden;
using test_support::PixelBox;

struct Style {
    std::int16_t font;
    std::int16_t size;
};

// Every font and size the program writes with.
const Style program_styles[] = {{1, 1}, {1, 2}, {1, 4}, {1, 6}, {3, 1}, {3, 2}, {7, 1}, {7, 2}, {7, 3}, {8, 1}, {0, 1}};

class Text : public ::testing::Test {
protected:
    void SetUp() override {
        platform::install_host(&host);
        platform::reset();
    }

    headless::HeadlessHost host;

    // Only the pixels of one text on a cleared screen.
    static void draw_alone(Style style, int x, int y, const char* text, int colour = 15) {
        cleardevice();
        settextstyle(style.font, HORIZ_DIR, style.size);
        setcolor(static_cast<std::int16_t>(colour));
        outtextxy(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), text);
    }
};

// Texts that the screens write into boxes of fixed size, at their own
// positions, with the box they must stay inside (edges included).
struct FitCase {
    Style style;
    const char* text;
    int x, y;
    int right, top, bottom;
};

const FitCase fit_cases[] = {
    // Workbench labels inside their 21-pixel button faces.
    {{1, 1}, "Clear Area", 486, 411, 486 + 98 - 1, 414, 434},
    {{1, 1}, "Recognize", 491, 381, 583, 384, 404},
    // The main menu's first label inside its face.
    {{1, 2}, "  Main Program", 224, 189, 224 + 170 - 1, 180, 218},
    // The longest help line inside the frame, above the next line.
    {{3, 1}, "THE CHARACTER DRAWN BY THE USER IN THE DRAW AREA PROVIDED.", 25, 128, 25 + 594 - 1, 128, 147},
    // The closing screen's second line, on the screen.
    {{1, 4}, "THANKS FOR USING SOFTWARE ", 94, 239, 94 + 546 - 1, 239, 479},
    // The result label, clear of the character written 294 pixels on.
    {{8, 1}, "Recognized character is --> ", 60, 305, 60 + 294 - 1, 294, 374},
};

TEST_F(Text, FitsTheBoxesTheScreensGiveIt) {
    for (const FitCase& c : fit_cases) {
        SCOPED_TRACE(c.text);
        draw_alone(c.style, c.x, c.y, c.text);
        const PixelBox ink = ink_box();
        ASSERT_FALSE(ink.empty());
        EXPECT_GE(ink.left, c.x);
        EXPECT_LE(ink.right, c.right);
        EXPECT_GE(ink.top, c.top);
        EXPECT_LE(ink.bottom, c.bottom);
        EXPECT_LE(c.x + textwidth(c.text) - 1, c.right);
    }
}

// Every printable character once.
std::string printable_ascii() {
    std::string all;
    for (char c = ' '; c <= '~'; ++c) all += c;
    return all;
}

TEST_F(Text, StaysInsideTheBoxOfItsWidthAndHeight) {
    for (const Style style : program_styles) {
        // A stroke may end on the pen's last position, one pixel past the
        // width; the script font's joining strokes reach a little further.
        const int reach = style.font == TRIPLEX_SCR_FONT ? 2 * style.size + 2 : 0;
        for (char c = ' '; c <= '~'; ++c) {
            const char text[] = {c, 'W', c, '\0'};
            SCOPED_TRACE(testing::Message() << "font " << style.font << " size " << style.size << " " << text);
            draw_alone(style, 100, 100, text);
            const PixelBox ink = ink_box();
            EXPECT_GE(ink.left, 100 - reach);
            EXPECT_GE(ink.top, 100);
            EXPECT_LE(ink.right, 100 + textwidth(text) + reach);
            EXPECT_LT(ink.bottom, 100 + textheight(text));
        }
    }
}

TEST_F(Text, PositionIsTheTopLeftCorner) {
    // Moved by any amount, a text covers the same pixels moved by as much.
    const char* text = "Tg|";
    for (const Style style : program_styles) {
        SCOPED_TRACE(testing::Message() << "font " << style.font << " size " << style.size);
        draw_alone(style, 50, 60, text);
        const std::vector<std::uint8_t> reference = host.snapshot();
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {0, 1}, {3, 7}, {101, 53}}) {
            draw_alone(style, 50 + dx, 60 + dy, text);
            const std::vector<std::uint8_t> moved = host.snapshot();
            int mismatches = 0;
            for (int y = 0; y + dy < platform::screen_height; ++y)
                for (int x = 0; x + dx < platform::screen_width; ++x)
                    mismatches += reference[y * platform::screen_width + x] !=
                                  moved[(y + dy) * platform::screen_width + x + dx];
            EXPECT_EQ(mismatches, 0) << "moved by " << dx << ", " << dy;
        }
        // The text starts at its position: it reaches within a few pixels of
        // the left edge of its box, and the bitmap font fills its top row.
        draw_alone(style, 50, 60, "T");
        const PixelBox ink = ink_box();
        EXPECT_LE(ink.left, 50 + 4 * style.size);
        if (style.font == DEFAULT_FONT) {
            EXPECT_EQ(ink.top, 60);
        }
    }
}

TEST_F(Text, SetsOnlyItsStrokesAndErasesInColourZero) {
    const std::string all = printable_ascii();
    for (const Style style : program_styles) {
        SCOPED_TRACE(testing::Message() << "font " << style.font << " size " << style.size);
        setfillstyle(SOLID_FILL, 7);
        bar(0, 0, 639, 479);
        settextstyle(style.font, HORIZ_DIR, style.size);
        setcolor(14);
        outtextxy(5, 100, all.c_str());
        const std::vector<std::uint8_t> written = host.snapshot();
        int stroke_pixels = 0;
        for (std::uint8_t c : written) {
            ASSERT_TRUE(c == 7 || c == 14);
            stroke_pixels += c == 14;
        }
        EXPECT_GT(stroke_pixels, 0);
        setcolor(0);
        outtextxy(5, 100, all.c_str());
        const std::vector<std::uint8_t> erased = host.snapshot();
        for (std::size_t k = 0; k < erased.size(); ++k) ASSERT_EQ(erased[k], written[k] == 14 ? 0 : 7) << k;
    }
}

TEST_F(Text, BitmapFontSizesMagnifyEachDot) {
    const char* text = "Ag@~";
    draw_alone({0, 1}, 0, 0, text);
    const std::vector<std::uint8_t> small = host.snapshot();
    for (int size : {2, 3, 10}) {
        draw_alone({0, static_cast<std::int16_t>(size)}, 0, 0, text);
        const std::vector<std::uint8_t> large = host.snapshot();
        int mismatches = 0;
        for (int y = 0; y < 8 * size; ++y)
            for (int x = 0; x < 8 * size * 4 && x < platform::screen_width; ++x)
                mismatches += large[y * platform::screen_width + x] !=
                              small[(y / size) * platform::screen_width + x / size];
        EXPECT_EQ(mismatches, 0) << "size " << size;
        EXPECT_EQ(textwidth(text), 4 * 8 * size);
        EXPECT_EQ(textheight(text), 8 * size);
    }
}

TEST_F(Text, UnknownFontsFallBackToTheBitmapFontAtSizeOne) {
    const char* text = "Fallback 42";
    draw_alone({0, 1}, 30, 40, text);
    const std::vector<std::uint8_t> bitmap = host.snapshot();
    for (std::int16_t font : {2, 4, 5, 6, 9, 10, -1}) {
        draw_alone({font, 4}, 30, 40, text);
        EXPECT_EQ(host.snapshot(), bitmap) << "font " << font;
        EXPECT_EQ(textwidth(text), 8 * static_cast<int>(std::strlen(text)));
    }
}

TEST_F(Text, SizesOutsideOneToTenAreHeldAtTheNearestEnd) {
    const struct {
        Style asked, drawn;
    } cases[] = {{{1, 0}, {1, 1}}, {{1, -3}, {1, 1}}, {{3, 11}, {3, 10}}, {{0, 40}, {0, 10}}};
    for (const auto& c : cases) {
        draw_alone(c.drawn, 0, 0, "Wm");
        const std::vector<std::uint8_t> expected = host.snapshot();
        draw_alone(c.asked, 0, 0, "Wm");
        EXPECT_EQ(host.snapshot(), expected) << "font " << c.asked.font << " size " << c.asked.size;
    }
}

TEST_F(Text, WidthOfNothingIsZeroAndGrowsWithTheText) {
    outtextxy(10, 10, nullptr);
    EXPECT_TRUE(ink_box().empty());
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 10);
    EXPECT_EQ(textwidth(std::string(20000, 'W').c_str()), INT16_MAX);
    for (const Style style : program_styles) {
        settextstyle(style.font, HORIZ_DIR, style.size);
        EXPECT_EQ(textwidth(""), 0);
        EXPECT_EQ(textwidth(nullptr), 0);
        EXPECT_LT(textwidth("Teach"), textwidth("Teach...."));
        EXPECT_GT(textheight("x"), 0);
    }
}

// Writes lines of `text` in one style from y downwards, broken where a line
// would pass x = 630; returns the y below the last line.
int write_wrapped(Style style, int y, const std::string& text) {
    settextstyle(style.font, HORIZ_DIR, style.size);
    std::string line;
    for (char c : text) {
        if (textwidth((line + c).c_str()) > 620) {
            outtextxy(10, static_cast<std::int16_t>(y), line.c_str());
            y += textheight(line.c_str());
            line.clear();
        }
        line += c;
    }
    outtextxy(10, static_cast<std::int16_t>(y), line.c_str());
    return y + textheight(line.c_str());
}

// The drawn glyphs are the same on every machine: every printable character
// of every font, and each style of the program, against golden pictures.
TEST_F(Text, GlyphsMatchTheirGoldenPicture) {
    setbkcolor(1);
    setcolor(15);
    int y = 2;
    for (std::int16_t font : {TRIPLEX_FONT, SANS_SERIF_FONT, TRIPLEX_SCR_FONT, COMPLEX_FONT, DEFAULT_FONT}) {
        setcolor(static_cast<std::int16_t>(font == DEFAULT_FONT ? 14 : 15 - font % 5));
        y = write_wrapped({font, 1}, y, printable_ascii()) + 4;
    }
    EXPECT_TRUE(matches_golden(host, "text_glyphs"));
}

TEST_F(Text, StylesMatchTheirGoldenPicture) {
    const struct {
        Style style;
        const char* text;
    } lines[] = {
        {{1, 1}, "Clear Area  Recognize    Store....  Back...."},
        {{1, 2}, "  Main Program    Submitted By"},
        {{1, 4}, "THANKS FOR USING"},
        {{1, 6}, "GLYVANTA"},
        {{3, 1}, "THE CHARACTER DRAWN BY THE USER IN THE DRAW AREA PROVIDED."},
        {{3, 2}, "FOR MORE INFORMATION CONTACT"},
        {{7, 1}, "Submitted by:  Enter the character to teach"},
        {{7, 2}, " Team Members"},
        {{7, 3}, "USER'S GUIDE"},
        {{8, 1}, "Recognized character is --> 7  Percentage of matching --> 93"},
        {{0, 1}, "Press 'ENTER' to continue .........."},
    };
    setbkcolor(1);
    int y = 2;
    for (const auto& line : lines) {
        settextstyle(line.style.font, HORIZ_DIR, line.style.size);
        setcolor(static_cast<std::int16_t>(line.style.font == 0 ? 10 : 15 - line.style.size % 3));
        outtextxy(10, static_cast<std::int16_t>(y), line.text);
        y += textheight(line.text) + 2;
    }
    EXPECT_TRUE(matches_golden(host, "text_styles"));
}

// Texts drawn into a picture of one's own, with where they stand in it: one
// inside, one cut off at each edge.
struct PictureTextCase {
    const char* text;
    int x, y;
};

const PictureTextCase picture_text_cases[] = {
    {"A7 q%", 3, 2}, {"right edge", 20, 5}, {"left", -11, 0}, {"top", 4, -5}, {"bottom", 1, 12}, {"\x01\xb0~", 0, 0},
};

// Into a caller's picture, the 8 x 8 font sets the pixels that outtextxy sets
// on the screen in the default text style, clipped to the picture and its
// stride kept; the screen, the drawing settings and the picture version stay
// as they were.
TEST_F(Text, DrawsIntoAPictureOfOnesOwnAsOnTheScreen) {
    constexpr int width = 40, height = 16, stride = 45;
    for (const PictureTextCase& c : picture_text_cases) {
        SCOPED_TRACE(c.text);
        draw_alone({0, 1}, 100 + c.x, 100 + c.y, c.text, 13);
        std::vector<std::uint8_t> screen_before(platform::framebuffer(),
                                                platform::framebuffer() +
                                                    platform::screen_width * platform::screen_height);
        setcolor(4);
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 3);
        const std::uint64_t version = platform::picture_version();
        const std::int16_t triplex_width = textwidth("W");

        std::vector<std::uint8_t> picture(stride * height, 7);
        platform::draw_text({picture.data(), width, height, stride}, c.x, c.y, c.text, 13);

        EXPECT_EQ(platform::picture_version(), version);
        EXPECT_EQ(getcolor(), 4);
        EXPECT_EQ(textwidth("W"), triplex_width);
        EXPECT_TRUE(std::memcmp(screen_before.data(), platform::framebuffer(), screen_before.size()) == 0);
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < stride; ++px) {
                const std::uint8_t on_screen = px < width && getpixel(static_cast<std::int16_t>(100 + px),
                                                                      static_cast<std::int16_t>(100 + py)) == 13
                                                   ? 13
                                                   : 7;
                ASSERT_EQ(picture[static_cast<std::size_t>(py * stride + px)], on_screen) << px << ", " << py;
            }
        settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
        EXPECT_EQ(platform::text_width(c.text), textwidth(c.text));
    }
}

}  // namespace
}  // namespace glyvanta
