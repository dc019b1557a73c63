// The web page's table of the program's buttons (web_buttons.js, made by
// glyvanta_web_buttons) against the program's own layout, and where its
// rectangles land on the canvas at the page's scales.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/common/screen_geometry.h"
#include "tests/support/click_points.h"
#include "welcome/welcome.h"

namespace glyvanta {
namespace {

struct TableButton {
    std::string name;
    Rect picture;
    test_support::Point press;
    Rect room;
};
using Table = std::map<std::string, std::vector<TableButton>>;

Table read_table() {
    std::ifstream in(GLYVANTA_WEB_BUTTONS);
    EXPECT_TRUE(in) << "cannot read " << GLYVANTA_WEB_BUTTONS;
    const std::regex screen_line(R"re(^  "([^"]+)": \[$)re");
    const std::regex button_line(
        R"re(^    \{ name: "([^"]*)", picture: \[(\d+), (\d+), (\d+), (\d+)\], press: \[(\d+), (\d+)\], )re"
        R"re(room: \[(\d+), (\d+), (\d+), (\d+)\] \},$)re");
    Table table;
    std::string screen, line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, screen_line)) {
            screen = m[1];
            table[screen];
        } else if (std::regex_match(line, m, button_line)) {
            auto n = [&m](int k) { return std::stoi(m[k]); };
            table[screen].push_back({m[1], rect(n(2), n(3), n(4), n(5)), {n(6), n(7)}, rect(n(8), n(9), n(10), n(11))});
        }
    }
    return table;
}

Rect ringed(const Rect& face) { return rect(face.left - 3, face.top - 3, face.right + 3, face.bottom + 3); }

bool overlap(const Rect& a, const Rect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
bool holds(const Rect& outer, const Rect& inner) {
    return outer.left <= inner.left && inner.right <= outer.right && outer.top <= inner.top &&
           inner.bottom <= outer.bottom;
}

// One button as the program lays it out: its name, its face, and the
// rectangle a press fires it strictly inside.
struct ProgramButton {
    const char* name;
    Rect face;
    Rect hit;
};

std::map<std::string, std::vector<ProgramButton>> program_buttons() {
    return test_support::on_screen([] {
        std::vector<ProgramButton> menu;
        const char* menu_names[] = {"Main Program", "Submitted By", "Help", "Exit"};
        for (int k = 0; k < menu_button_count; ++k) {
            const MenuEntry e = menu_entry(static_cast<MenuButton>(k));
            menu.push_back({menu_names[k], e.face, e.hit});
        }
        std::vector<ProgramButton> workbench;
        const char* workbench_names[] = {"Store", "Teach", "Recognize", "Clear Area", "Back"};
        for (int k = 0; k < workbench_button_count; ++k) {
            const Rect face = button_face(static_cast<WorkbenchButton>(k));
            workbench.push_back({workbench_names[k], face, face});
        }
        const std::vector<ProgramButton> back = {{"Back", back_face(), back_face()}};
        return std::map<std::string, std::vector<ProgramButton>>{{"Main menu", menu},
                                                                 {"Workbench", workbench},
                                                                 {"Help", back},
                                                                 {"Credits", back}};
    });
}

TEST(WebButtons, TheTableHoldsEachScreensButtonsInScreenOrderAsTheProgramLaysThemOut) {
    const Table table = read_table();
    const auto program = program_buttons();
    ASSERT_EQ(table.size(), program.size());
    for (const auto& [screen, buttons] : program) {
        ASSERT_TRUE(table.count(screen)) << screen;
        const std::vector<TableButton>& rows = table.at(screen);
        ASSERT_EQ(rows.size(), buttons.size()) << screen;
        for (std::size_t k = 0; k < buttons.size(); ++k) {
            const ProgramButton& b = buttons[k];
            const TableButton& row = rows[k];
            EXPECT_EQ(row.name, b.name) << screen << " " << k;
            EXPECT_EQ(row.picture, ringed(b.face)) << screen << " " << b.name;
            // A press there fires the button: strictly inside its hit rectangle.
            const auto px = static_cast<std::int16_t>(row.press.x), py = static_cast<std::int16_t>(row.press.y);
            EXPECT_TRUE(strictly_inside(b.hit, px, py) && strictly_inside(b.face, px, py)) << screen << " " << b.name;
            if (k > 0) {
                EXPECT_LT(rows[k - 1].picture.bottom, row.picture.top) << screen << ": not top to bottom";
            }
        }
    }
}

TEST(WebButtons, TouchRoomsHoldTheirButtonKeepOffEachOtherAndOffTheAreas) {
    const Table table = read_table();
    const std::vector<Rect> areas = test_support::on_screen([] {
        return std::vector<Rect>{ringed(draw_panel()), ringed(teach_panel())};
    });
    for (const auto& [screen, rows] : table)
        for (const TableButton& row : rows) {
            EXPECT_TRUE(holds(row.room, row.picture)) << screen << " " << row.name;
            EXPECT_TRUE(holds(rect(0, 0, 639, 479), row.room)) << screen << " " << row.name;
            for (const TableButton& other : rows) {
                if (&other != &row) {
                    EXPECT_FALSE(overlap(row.room, other.room)) << row.name << ", " << other.name;
                }
            }
            if (screen != "Workbench") continue;
            for (const Rect& area : areas) EXPECT_FALSE(overlap(row.room, area)) << row.name;
        }
    // The rooms reach halfway to the next button: Teach's from below Store's
    // picture (bottom 347) to above Recognize's (top 381).
    const TableButton& teach = table.at("Workbench")[1];
    EXPECT_EQ(teach.room.top, 350);
    EXPECT_EQ(teach.room.bottom, 379);
}

// The page lays each button over the canvas at the table's picture as a
// share of the screen's size; in hundredths of a CSS pixel, the canvas at
// scale s is 64000 s × 48000 s.  At the page's scales the button's edges fall
// exactly on its picture's edge pixels, and the press point's middle on the
// press pixel.
TEST(WebButtons, AtScalesUnderAndOverOneTheButtonsCoverExactlyTheirPictures) {
    const Table table = read_table();
    for (const int hundredths : {59, 100, 200}) {
        const int width = 640 * hundredths, height = 480 * hundredths;
        const hosts::Letterbox box = hosts::letterbox(width, height);
        ASSERT_EQ(box, (hosts::Letterbox{0, 0, width, height}));
        auto across = [&](int pixel) { return pixel * width / platform::screen_width; };
        auto down = [&](int pixel) { return pixel * height / platform::screen_height; };
        for (const auto& [screen, rows] : table)
            for (const TableButton& row : rows) {
                const Rect& p = row.picture;
                const std::string where = screen + " " + row.name + " at scale " + std::to_string(hundredths);
                EXPECT_EQ(hosts::screen_x(box, across(p.left)), p.left) << where;
                EXPECT_EQ(hosts::screen_x(box, across(p.right + 1) - 1), p.right) << where;
                EXPECT_EQ(hosts::screen_x(box, across(p.right + 1)), p.right + 1) << where;
                EXPECT_EQ(hosts::screen_x(box, across(p.left) - 1), p.left - 1) << where;
                EXPECT_EQ(hosts::screen_y(box, down(p.top)), p.top) << where;
                EXPECT_EQ(hosts::screen_y(box, down(p.bottom + 1) - 1), p.bottom) << where;
                EXPECT_EQ(hosts::screen_y(box, down(p.bottom + 1)), p.bottom + 1) << where;
                EXPECT_EQ(hosts::screen_y(box, down(p.top) - 1), p.top - 1) << where;
                // The press at the middle of its pixel.
                EXPECT_EQ(hosts::screen_x(box, across(row.press.x) + hundredths / 2), row.press.x) << where;
                EXPECT_EQ(hosts::screen_y(box, down(row.press.y) + hundredths / 2), row.press.y) << where;
            }
    }
}

}  // namespace
}  // namespace glyvanta
