// The main menu: the title banner, four raised buttons and the screen frame,
// then the mouse loop that waits for one of the buttons.
#include "common/state.h"
#include "platform/platform.h"
#include "recog/recog.h"
#include "welcome/welcome.h"

namespace glyvanta {

// The buttons top to bottom, in the order they are drawn and tested.  The
// faces follow the screen's centre; the hit rectangles of the first two are
// fixed numbers (a centre of 320, 240), one pixel right of and below their
// faces on the 640 × 480 screen, while Help and Exit fire inside their faces.
MenuEntry menu_entry(MenuButton k) {
    const int cx = half_x();
    const int cy = half_y();
    const int top = cy - 60 + 60 * k;
    const Rect face = rect(cx - 85, top, cx + 75, top + 40);
    const auto label_y = static_cast<std::int16_t>(top + 10);
    const auto wide_label_x = static_cast<std::int16_t>(face.left - 10);
    const auto short_label_x = static_cast<std::int16_t>(face.left + 50);
    switch (k) {
        case main_program_button: return {face, rect(235, 180, 395, 220), "  Main Program", wide_label_x, label_y};
        case submitted_by_button: return {face, rect(235, 240, 395, 280), "  Submitted By", wide_label_x, label_y};
        case help_button: return {face, face, "Help....", short_label_x, label_y};
        case exit_button: break;
    }
    return {face, face, "Exit ", short_label_x, label_y};
}

namespace {

// Shows the fired button pressed, waits, and runs what it opens.
std::int16_t fire(MenuButton k) {
    hide_mouse();
    draw_pressed_look(menu_entry(k).face);
    show_mouse();
    delay(200);
    switch (k) {
        case main_program_button: prog_start(); break;
        case submitted_by_button: team_mem(); break;
        case help_button: help(); break;
        case exit_button: return 4;
    }
    return 1;
}

}  // namespace

std::int16_t screen1() {
    announce_screen(menu_screen_name);
    hide_mouse();
    cleardevice();
    display_name();
    display_buttons();
    // Drawn last here: the banner and buttons above were drawn with whatever
    // line style the screen before left in force.
    draw_border();
    show_mouse();
    std::int16_t status = check_status();
    return status;
}

std::int16_t display_buttons() {
    for (int k = 0; k < menu_button_count; ++k) draw_raised_look(menu_entry(static_cast<MenuButton>(k)).face);
    setcolor(1);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    for (int k = 0; k < menu_button_count; ++k) {
        const MenuEntry entry = menu_entry(static_cast<MenuButton>(k));
        outtextxy(entry.label_x, entry.label_y, entry.label);
    }
    setcolor(15);
    return 0;
}

std::int16_t check_status() {
    for (;;) {
        // Named so because `button` is the bevelled-button drawing.
        const std::int16_t button_mask = poll_mouse();
        if ((button_mask & platform::mouse_left_button) == 0) continue;
        for (int k = 0; k < menu_button_count; ++k) {
            const auto b = static_cast<MenuButton>(k);
            if (strictly_inside(menu_entry(b).hit, x, y)) return fire(b);
        }
    }
}

}  // namespace glyvanta
