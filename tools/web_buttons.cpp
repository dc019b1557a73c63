// Writes the web page's table of the program's buttons: for each screen that
// has buttons, by the name the screen gives itself, its buttons in screen
// order, each with its name (its label without the blanks and dots around
// it), its picture (the face and its ring), the point where a press is made
// (the face's middle) and the room its touch target may grow into (up to
// halfway to the next button, never over the draw or teach area), all in
// screen pixels, inclusive.  Everything comes from the program's own layout:
// menu_entry, button_face and button_label, back_face, the area panels.
//
//   glyvanta_web_buttons OUTPUT.js
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/state.h"
#include "recog/recog.h"
#include "welcome/welcome.h"

namespace {

using glyvanta::Rect;

struct PageButton {
    std::string name;
    Rect picture;
    int press_x;
    int press_y;
    Rect room;
};

struct PageScreen {
    const char* name;
    std::vector<PageButton> buttons;
};

std::string name_of(std::string_view label) {
    const std::size_t first = label.find_first_not_of(" .");
    if (first == std::string_view::npos) return {};
    return std::string(label.substr(first, label.find_last_not_of(" .") - first + 1));
}

PageButton page_button(std::string_view label, const Rect& face) {
    return {name_of(label), glyvanta::with_ring(face), (face.left + face.right) / 2, (face.top + face.bottom) / 2,
            glyvanta::rect(0, 0, glyvanta::max_x, glyvanta::max_y)};
}

bool across(const Rect& a, const Rect& b) { return a.left <= b.right && b.left <= a.right; }
bool along(const Rect& a, const Rect& b) { return a.top <= b.bottom && b.top <= a.bottom; }

// The last pixel a room may take before `other` (ending at `end`) where `it`
// starts, and the first it may take after `other` (starting at `start`) where
// `it` ends: next to the other, or halfway to it when the other is a button.
int after_other(int end, int it, bool shared) { return shared ? (end + it) / 2 + 1 : end + 1; }
int before_other(int it, int start, bool shared) { return shared ? (it + start) / 2 : start - 1; }

// Keeps the room of `b` off `other`, which is a button too when `shared`.
void keep_off(PageButton& b, const Rect& other, bool shared) {
    const Rect& p = b.picture;
    Rect& room = b.room;
    auto raise = [](std::int16_t& side, int to) { side = static_cast<std::int16_t>(std::max<int>(side, to)); };
    auto lower = [](std::int16_t& side, int to) { side = static_cast<std::int16_t>(std::min<int>(side, to)); };
    if (across(p, other) && other.bottom < p.top) raise(room.top, after_other(other.bottom, p.top, shared));
    if (across(p, other) && other.top > p.bottom) lower(room.bottom, before_other(p.bottom, other.top, shared));
    if (along(p, other) && other.right < p.left) raise(room.left, after_other(other.right, p.left, shared));
    if (along(p, other) && other.left > p.right) lower(room.right, before_other(p.right, other.left, shared));
}

PageScreen screen_of(const char* name, std::vector<PageButton> buttons, const std::vector<Rect>& kept_clear) {
    for (PageButton& b : buttons) {
        for (const PageButton& other : buttons)
            if (&other != &b) keep_off(b, other.picture, true);
        for (const Rect& area : kept_clear) keep_off(b, area, false);
    }
    return {name, std::move(buttons)};
}

std::vector<PageScreen> page_screens() {
    using namespace glyvanta;
    std::vector<PageButton> menu;
    for (int k = 0; k < menu_button_count; ++k) {
        const MenuEntry entry = menu_entry(static_cast<MenuButton>(k));
        menu.push_back(page_button(entry.label, entry.face));
    }
    std::vector<PageButton> workbench;
    for (int k = 0; k < workbench_button_count; ++k) {
        const auto b = static_cast<WorkbenchButton>(k);
        workbench.push_back(page_button(button_label(b).text, button_face(b)));
    }
    const std::vector<PageButton> back = {page_button(button_label(back_button).text, back_face())};
    return {screen_of(menu_screen_name, menu, {}),
            screen_of(workbench_screen_name, workbench, {with_ring(draw_panel()), with_ring(teach_panel())}),
            screen_of(help_screen_name, back, {}), screen_of(credits_screen_name, back, {})};
}

std::string quad(const Rect& r) {
    return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom) + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyvanta_web_buttons OUTPUT.js\n");
        return 2;
    }
    // The layout as the running program computes it on its 640 x 480 screen.
    glyvanta::max_x = glyvanta::platform::screen_width - 1;
    glyvanta::max_y = glyvanta::platform::screen_height - 1;
    std::ofstream out(argv[1]);
    out << "// Made by glyvanta_web_buttons from the program's layout; do not edit.\n"
        << "// The program's buttons on each screen that has any, by the screen's name,\n"
        << "// in screen order: name, picture, press point and touch room, in screen\n"
        << "// pixels, left, top, right, bottom inclusive.\n"
        << "export const screenSize = [" << glyvanta::platform::screen_width << ", "
        << glyvanta::platform::screen_height << "];\n"
        << "// The screens that take drawing.\n"
        << "export const drawingScreens = [\"" << glyvanta::workbench_screen_name << "\"];\n"
        << "export const screenButtons = {\n";
    for (const PageScreen& screen : page_screens()) {
        out << "  \"" << screen.name << "\": [\n";
        for (const PageButton& b : screen.buttons)
            out << "    { name: \"" << b.name << "\", picture: " << quad(b.picture) << ", press: [" << b.press_x << ", "
                << b.press_y << "], room: " << quad(b.room) << " },\n";
        out << "  ],\n";
    }
    out << "};\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "glyvanta_web_buttons: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
