// The workbench screen: opening it, drawing it, and wiping its two areas.
#include "common/state.h"
#include "recog/state.h"
#include "recog/recog.h"

namespace glyvanta {

namespace {

// Everything on the workbench after its two panels is drawn with lines of
// this thickness, the brush circles included.
constexpr std::int16_t workbench_line_width = 2;
constexpr std::int16_t label_colour = 1;

void outline(const Rect& r) { rectangle(r.left, r.top, r.right, r.bottom); }

// One colour of a caption: each letter a text of its own, downwards.
void write_caption_letters(const Caption& caption, std::int16_t dx, std::int16_t dy) {
    for (int k = 0; caption.letters[k] != '\0'; ++k) {
        const char letter[2] = {caption.letters[k], '\0'};
        outtextxy(static_cast<std::int16_t>(caption.x - dx),
                  static_cast<std::int16_t>(caption.top + caption.pitch * k - dy), letter);
    }
}

void fill_with_grey(const Rect& r) {
    for (std::int16_t px = r.left; px <= r.right; ++px)
        for (std::int16_t py = r.top; py <= r.bottom; ++py) putpixel(px, py, area_colour);
}

}  // namespace

void draw_button_label(WorkbenchButton k) {
    const Label l = button_label(k);
    outtextxy(l.x, l.y, l.text);
}

void raise_button(WorkbenchButton k) {
    draw_raised_look(button_face(k));
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    setcolor(label_colour);
    draw_button_label(k);
}

std::int16_t prog_start() {
    announce_screen(workbench_screen_name);
    hide_mouse();
    cleardevice();
    draw_border();
    display_name();
    interface();
    show_mouse();
    prog_run();
    return 0;
}

std::int16_t interface() {
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    draw_panel_look(draw_panel());
    draw_panel_look(teach_panel());

    setcolor(15);
    setlinestyle(SOLID_LINE, 0, workbench_line_width);
    outline(draw_outline());
    outline(teach_outline());

    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    for (int k = 0; k < area_caption_count; ++k) {
        const Caption caption = area_caption(static_cast<AreaCaption>(k));
        setcolor(15);
        write_caption_letters(caption, 0, 0);
        setcolor(1);
        write_caption_letters(caption, caption_blue_dx, caption_blue_dy);
    }

    draw_panel_look(result_window());
    draw_panel_look(message_window());

    for (int k = 0; k < workbench_button_count; ++k) draw_raised_look(button_face(static_cast<WorkbenchButton>(k)));
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 1);
    setcolor(label_colour);
    for (int k = 0; k < workbench_button_count; ++k) draw_button_label(static_cast<WorkbenchButton>(k));
    return 0;
}

std::int16_t clear_area() {
    fill_with_grey(draw_interior());
    fill_with_grey(teach_interior());
    recognized_char = 0;
    return 0;
}

}  // namespace glyvanta
