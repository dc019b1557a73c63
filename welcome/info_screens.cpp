// The help and credits screens: frame, banner, their contents and the Back
// button, then a mouse loop that waits for Back.
#include "common/state.h"
#include "platform/platform.h"
#include "recog/recog.h"
#include "welcome/welcome.h"

namespace glyvanta {

namespace {

// The guide's lines exactly as the screen has always shown them, blanks at
// the ends and "BUTTONCLEAR" included.
constexpr int help_line_count = 15;
constexpr const char* help_lines[help_line_count] = {
    "GLYVANTA IS THE SOFTWARE THAT RECOGNISES",
    "THE CHARACTER DRAWN BY THE USER IN THE DRAW AREA PROVIDED.",
    "THE WHOLE PROCESS IS VERY SIMPLE.THE USER CAN DIRECTLY ",
    "DRAW THE CHARACTER IN THE DRAW AREA AND PRESS RECOGNIZE",
    "BUTTON.THE RESULT MESSAGE IS DISPLAYED IN THE RESULT ",
    "WINDOW,BUT IDEALLY THE USER MUST FIRST ACQUAINT THE ",
    "SOFTWARE WITH THE CHARACTER.THIS IS DONE BY FIRST",
    "PRESSING THE TEACH BUTTON.THEN AFTER ENTERING THE",
    "CHARACTER IN THE RESULT WINDOW DRAW THE CHARACTER",
    "IN THE TEACH AREA.AFTER THIS PRESS THE TEACH BUTTON",
    "AGAIN SO THAT THE SOFTWARE STORES THE CHARACTER IN ",
    "ITS DATABASE. THE RESULT OF THE RECOGNIZE ACTION INCLUDES",
    "THE PERCENTAGE MATCH WITH THE APPROXIMATE CHARACTER ",
    "RECOGNISED CHARACTER CAN BE STORED BY PRESSING THE STORE",
    "BUTTONCLEAR BUTTON HELPS TO CLEAR THE DRAWING AREAS",
};

// The credits: the two team members, then the guide, the guide's post and
// the institution.  All of them are made up.
constexpr const char* first_member_line = " Mira Example   Roll No. 0101   B.Tech 8th Sem CSE";
constexpr const char* second_member_line = " Tarun Sample   Roll No. 0102   B.Tech 8th Sem CSE";
constexpr const char* guide_line = " Prof. Noor Imaginary";
constexpr const char* guide_post_line = "  Reader, Dept. of Computer Engineering";
constexpr const char* institution_line = " Fictitious Institute of Technology, Nowhere ";

// Both information screens: cleared, framed, bannered, filled, then Back.
void show_info_screen(std::int16_t (*contents)()) {
    hide_mouse();
    cleardevice();
    draw_border();
    display_name();
    contents();
    show_mouse();
    control_part();
}

void draw_back_button() {
    draw_raised_look(back_face());
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    setcolor(1);
    // The workbench's Back label, one pixel lower, on the same face.
    const Label back = button_label(back_button);
    outtextxy(back.x, static_cast<std::int16_t>(back.y + 1), back.text);
}

// A filled ellipse in light grey with a dark grey outline, and its two-line
// caption in light red.
void caption_ellipse(std::int16_t cy, const char* first, std::int16_t first_x, std::int16_t first_y, const char* second,
                     std::int16_t second_y) {
    setcolor(8);
    fillellipse(80, cy, 70, 30);
    setcolor(12);
    outtextxy(first_x, first_y, first);
    outtextxy(40, second_y, second);
}

}  // namespace

// The Back button of these screens stands where the workbench's does, at the
// foot of its button column.
Rect back_face() { return button_face(back_button); }

std::int16_t help() {
    announce_screen(help_screen_name);
    show_info_screen(display_help);
    return 0;
}

std::int16_t team_mem() {
    announce_screen(credits_screen_name);
    show_info_screen(display_team);
    return 0;
}

std::int16_t display_help() {
    button(20, 85, static_cast<std::int16_t>(max_x - 20), static_cast<std::int16_t>(max_y - 50), 8, 8, 7);
    // In the banner's text style, which display_name left in force.
    setcolor(1);
    outtextxy(static_cast<std::int16_t>(half_x() - 100), 88, "USER'S GUIDE");
    settextstyle(SANS_SERIF_FONT, HORIZ_DIR, 1);
    setcolor(12);
    for (int k = 0; k < help_line_count; ++k) outtextxy(25, static_cast<std::int16_t>(108 + 20 * k), help_lines[k]);
    draw_back_button();
    return 0;
}

std::int16_t display_team() {
    settextstyle(TRIPLEX_SCR_FONT, HORIZ_DIR, 2);
    const char* heading = "  M I N O R    P R O J E C T";
    setcolor(8);
    outtextxy(132, 87, heading);
    setcolor(12);
    outtextxy(130, 85, heading);

    setfillstyle(SOLID_FILL, 7);
    caption_ellipse(185, " Team", 50, 160, "Members", 180);
    caption_ellipse(340, "Project", 40, 320, " Guide", 340);

    button(170, 155, static_cast<std::int16_t>(max_x - 10), 235, 8, 8, 7);
    settextstyle(TRIPLEX_SCR_FONT, HORIZ_DIR, 1);
    setcolor(1);
    outtextxy(170, 160, first_member_line);
    outtextxy(170, 195, second_member_line);

    button(170, 305, static_cast<std::int16_t>(max_x - 10), 385, 8, 8, 7);
    setcolor(1);
    outtextxy(290, 310, guide_line);
    outtextxy(255, 335, guide_post_line);
    outtextxy(280, 360, institution_line);

    draw_back_button();
    return 0;
}

std::int16_t control_part() {
    std::int16_t flag = 1;
    while (flag == 1) {
        // Named so because `button` is the bevelled-button drawing.
        const std::int16_t button_mask = poll_mouse();
        if ((button_mask & platform::mouse_left_button) == 0) continue;
        if (strictly_inside(back_face(), x, y)) {
            hide_mouse();
            draw_pressed_look(back_face());
            show_mouse();
            delay(200);
            flag = 0;
        }
    }
    return 0;
}

}  // namespace glyvanta
