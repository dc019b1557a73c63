// The common look of every screen: the screen frame, the title banner and
// the bevelled buttons and panels.  None of these restores the drawing
// settings it changes; later drawing relies on what they leave in force.
#include "common/frame.h"

#include "platform/platform.h"

namespace glyvanta {

namespace {

constexpr const char* title = "  GLYVANTA  SOFTWARE (GVT)";

}  // namespace

std::int16_t draw_border() {
    setbkcolor(1);
    setcolor(15);
    // Every line drawn from here on, on every screen, has this thickness
    // until the workbench sets its own.
    setlinestyle(SOLID_LINE, 0, 2);
    rectangle(0, 0, getmaxx(), getmaxy());
    rectangle(5, 5, static_cast<std::int16_t>(getmaxx() - 5), static_cast<std::int16_t>(getmaxy() - 5));
    return 0;
}

std::int16_t display_name() {
    settextstyle(TRIPLEX_SCR_FONT, HORIZ_DIR, 3);
    setcolor(8);
    outtextxy(25, 23, title);
    setcolor(14);
    outtextxy(22, 20, title);
    setcolor(15);
    const auto right = static_cast<std::int16_t>(getmaxx() - 5);
    line(5, 70, right, 70);
    line(5, 75, right, 75);
    return 0;
}

std::int16_t button(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t c1,
                    std::int16_t c2, std::int16_t c3) {
    setfillstyle(SOLID_FILL, c3);
    bar(x1, y1, x2, y2);
    press_button(x1, y1, x2, y2, c1, c2);
    return 0;
}

// The ring alone: three nested outlines in c1, then the right and bottom
// sides over them in c2.  Each right-side line starts at the top of its own
// outline and each bottom line at the left of its own, so the top-right and
// bottom-left corner squares split on their rising diagonal.
std::int16_t press_button(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t c1,
                          std::int16_t c2) {
    setcolor(c1);
    for (std::int16_t d = 1; d <= ring_width; ++d)
        rectangle(static_cast<std::int16_t>(x1 - d), static_cast<std::int16_t>(y1 - d),
                  static_cast<std::int16_t>(x2 + d), static_cast<std::int16_t>(y2 + d));
    setcolor(c2);
    for (std::int16_t d = 1; d <= ring_width; ++d)
        line(static_cast<std::int16_t>(x2 + d), static_cast<std::int16_t>(y1 - d), static_cast<std::int16_t>(x2 + d),
             static_cast<std::int16_t>(y2 + ring_width));
    setcolor(c2);
    for (std::int16_t d = 1; d <= ring_width; ++d)
        line(static_cast<std::int16_t>(x1 - d), static_cast<std::int16_t>(y2 + d),
             static_cast<std::int16_t>(x2 + ring_width), static_cast<std::int16_t>(y2 + d));
    return 0;
}

bool strictly_inside(const Rect& r, std::int16_t px, std::int16_t py) {
    return r.left < px && px < r.right && r.top < py && py < r.bottom;
}

void draw_panel_look(const Rect& face) { button(face.left, face.top, face.right, face.bottom, 8, 8, 7); }
void draw_raised_look(const Rect& face) { button(face.left, face.top, face.right, face.bottom, 15, 8, 7); }
void draw_pressed_look(const Rect& face) { press_button(face.left, face.top, face.right, face.bottom, 8, 7); }

}  // namespace glyvanta
