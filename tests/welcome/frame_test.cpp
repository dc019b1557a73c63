#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/surface.h"
#include "support/program_run.h"
#include "welcome/welcome.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using platform::detail::surface;

// The 9 × 9 block of a button whose face is (10, 10)–(12, 12), ring
// included, one letter a pixel: W white, D dark grey, L light grey.
std::vector<std::string> block_at_10() {
    std::vector<std::string> rows;
    for (int py = 7; py <= 15; ++py) {
        std::string row;
        for (int px = 7; px <= 15; ++px) {
            switch (platform::framebuffer()[py * platform::screen_width + px]) {
                case 15: row += 'W'; break;
                case 8: row += 'D'; break;
                case 7: row += 'L'; break;
                case 1: row += 'B'; break;
                default: row += '.';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// The raised look: top and left white, right and bottom dark grey, and the
// top-right and bottom-left corner squares split on their rising diagonal.
const std::vector<std::string> raised = {
    "WWWWWWWWD",  //
    "WWWWWWWDD",  //
    "WWWWWWDDD",  //
    "WWWLLLDDD",  //
    "WWWLLLDDD",  //
    "WWWLLLDDD",  //
    "WWDDDDDDD",  //
    "WDDDDDDDD",  //
    "DDDDDDDDD",  //
};

TEST(Button, RaisedLookAtThicknessOneAndTwo) {
    for (std::int16_t thickness : {1, 2}) {
        HeadlessHost host;
        std::vector<std::string> block;
        host.run([&] {
            init_graph();
            setlinestyle(SOLID_LINE, 0, thickness);
            button(10, 10, 12, 12, 15, 8, 7);
            block = block_at_10();
        });
        EXPECT_EQ(block, raised) << "thickness " << thickness;
    }
}

TEST(Button, PressedLookChangesOnlyTheRing) {
    HeadlessHost host;
    std::vector<std::string> block;
    host.run([&] {
        init_graph();
        button(10, 10, 12, 12, 15, 8, 7);
        putpixel(11, 11, 1);  // a label's stroke on the face
        press_button(10, 10, 12, 12, 8, 7);
        block = block_at_10();
    });
    const std::vector<std::string> pressed = {
        "DDDDDDDDL",  //
        "DDDDDDDLL",  //
        "DDDDDDLLL",  //
        "DDDLLLLLL",  //
        "DDDLBLLLL",  //
        "DDDLLLLLL",  //
        "DDLLLLLLL",  //
        "DLLLLLLLL",  //
        "LLLLLLLLL",  //
    };
    EXPECT_EQ(block, pressed);
}

TEST(Button, CornerPixelsOfAMenuSizedButton) {
    HeadlessHost host;
    const std::int16_t x1 = 234, y1 = 179, x2 = 394, y2 = 219;
    std::vector<std::uint8_t> once, twice;
    host.run([&] {
        init_graph();
        button(x1, y1, x2, y2, 15, 8, 7);
        once = host.snapshot();
        button(x1, y1, x2, y2, 15, 8, 7);
        twice = host.snapshot();
    });
    EXPECT_EQ(once, twice);
    struct Expect {
        int px, py, colour;
    };
    for (Expect e : {Expect{x2 + 1, y1 - 1, 8}, Expect{x2 + 1, y1 - 2, 15}, Expect{x1 - 1, y2 + 1, 8},
                     Expect{x1 - 2, y2 + 1, 15}, Expect{x1 - 3, y1 - 3, 15}, Expect{x2 + 3, y2 + 3, 8},
                     Expect{x1, y1, 7}, Expect{x2, y2, 7}, Expect{x1 - 4, y1, 0}, Expect{x2 + 4, y2, 0}}) {
        const std::size_t k = static_cast<std::size_t>(e.py * platform::screen_width + e.px);
        EXPECT_EQ(once[k], e.colour) << "(" << e.px << ", " << e.py << ")";
    }
}

TEST(DrawBorder, TwoWhiteRectanglesOnBlueAndThicknessTwoLeftInForce) {
    HeadlessHost host;
    host.run([&] {
        init_graph();
        draw_border();
        for (auto [px, py] :
             {std::pair{0, 0}, {639, 479}, {5, 5}, {634, 474}, {639, 0}, {0, 479}, {320, 5}, {634, 240}})
            EXPECT_EQ(host.pixel(px, py), 15) << px << "," << py;
        for (auto [px, py] : {std::pair{1, 1}, {4, 4}, {6, 6}, {633, 473}, {635, 475}, {320, 240}})
            EXPECT_EQ(host.pixel(px, py), 0) << px << "," << py;
        EXPECT_EQ(getbkcolor(), 1);
        EXPECT_EQ(getcolor(), 15);
        EXPECT_EQ(surface().thickness, 2);
        EXPECT_EQ(surface().line_style, SOLID_LINE);
    });
}

TEST(DisplayName, TwoWhiteLinesUnderTheTitleAndTheBannerStyleLeftInForce) {
    HeadlessHost host;
    host.run([&] {
        init_graph();
        display_name();
        for (int ly : {70, 75}) {
            EXPECT_EQ(host.pixel(4, ly), 0);
            for (int px = 5; px <= 634; ++px) ASSERT_EQ(host.pixel(px, ly), 15) << px << "," << ly;
            EXPECT_EQ(host.pixel(635, ly), 0);
        }
        EXPECT_EQ(surface().font, TRIPLEX_SCR_FONT);
        EXPECT_EQ(surface().char_size, 3);
        EXPECT_EQ(getcolor(), 15);
    });
}

TEST(DisplayName, ShadowLiesThreePixelsRightAndBelowTheYellowTitle) {
    HeadlessHost host;
    int yellow = 0;
    host.run([&] {
        init_graph();
        display_name();
        for (int py = 3; py < 66; ++py)
            for (int px = 3; px < platform::screen_width - 3; ++px) {
                const auto c = host.pixel(px, py);
                if (c == 8) {
                    ASSERT_EQ(host.pixel(px - 3, py - 3), 14) << px << "," << py;
                }
                if (c == 14) {
                    ++yellow;
                    const auto below = host.pixel(px + 3, py + 3);
                    ASSERT_TRUE(below == 8 || below == 14) << px << "," << py;
                }
            }
    });
    EXPECT_GT(yellow, 0);
}

TEST(Button, SettingsLeftInForce) {
    HeadlessHost host;
    host.run([&] {
        init_graph();
        button(100, 100, 150, 120, 15, 8, 7);
        EXPECT_EQ(getcolor(), 8);
        EXPECT_EQ(surface().fill_pattern, SOLID_FILL);
        EXPECT_EQ(surface().fill_colour, 7);
        press_button(100, 100, 150, 120, 8, 7);
        EXPECT_EQ(getcolor(), 7);
        EXPECT_EQ(surface().fill_colour, 7);
    });
}

}  // namespace
}  // namespace glyvanta
