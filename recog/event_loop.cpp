// The workbench's event loop: the mouse sampled flat out, the left button
// dispatched to the first target under the pointer, the right button erasing
// in either area, and the two-press teach mode.
#include "common/state.h"
#include "recog/core.h"
#include "recog/recog.h"

namespace glyvanta {

namespace {

constexpr std::int16_t brush_radius = 8;

bool pointer_on(WorkbenchButton k) { return strictly_inside(button_face(k), x, y); }

void blank_result_window() { draw_panel_look(result_window()); }

void stamp_in(std::int16_t colour) {
    hide_mouse();
    setcolor(colour);
    brush_stamp();
    show_mouse();
}

void back(std::int16_t& flag) {
    hide_mouse();
    draw_pressed_look(button_face(back_button));
    show_mouse();
    delay(200);
    flag = 0;
}

void clear_areas() {
    hide_mouse();
    draw_pressed_look(button_face(clear_button));
    delay(25);
    clear_area();
    raise_button(clear_button);
    delay(25);
    show_mouse();
}

void recognize() {
    flushall();
    hide_mouse();
    draw_pressed_look(button_face(recognize_button));
    delay(200);
    raise_button(recognize_button);
    delay(200);
    recog_char();
    show_mouse();
}

// Asks for the character; an accepted one turns teach mode on, and Teach
// stays pressed for as long as it lasts.
void first_teach_press(std::int16_t& got_char) {
    flushall();
    hide_mouse();
    draw_pressed_look(button_face(teach_button));
    delay(50);
    glyvanta::fflush(stdin);
    if (get_char() == 1) {
        blank_result_window();
        notice("Not a valid character", try_again_loudly_text);
        raise_button(teach_button);
        show_mouse();
        return;
    }
    got_char = 0;
    blank_result_window();
    display_message(message_x, teach_accepted_y, "Character accepted!! ", "Now,draw it in Teach Area",
                    msg_teach_prompt);
    display_message(message_x, teach_hint_y, "and then press Teach button", "", msg_notice);
    show_mouse();
}

// Teaches the character drawn in the teach area; teach mode ends whatever
// the outcome.
void second_teach_press(std::int16_t& got_char, std::int16_t& result) {
    hide_mouse();
    result = teach_char();
    raise_button(teach_button);
    got_char = 1;
    if (result == 1)
        notice("Character successfully taught..", "");
    else
        notice("Error Teaching the software..", try_again_loudly_text);
    show_mouse();
}

void store() {
    hide_mouse();
    delay(50);
    draw_pressed_look(button_face(store_button));
    delay(200);
    raise_button(store_button);
    store_char();
    delay(50);
    show_mouse();
}

}  // namespace

// One stamp of the brush at the pointer, in the colour and line style in
// force: circles of every radius up to the brush's about three centres.
void brush_stamp() {
    for (std::int16_t r = 1; r <= brush_radius; ++r) {
        circle(x, y, r);
        circle(static_cast<std::int16_t>(x + 1), y, r);
        circle(x, static_cast<std::int16_t>(y - 1), r);
    }
}

std::int16_t prog_run() {
    std::int16_t flag = 1;
    std::int16_t got_char = 1;
    std::int16_t result = 0;
    std::int16_t button1 = 0;
    // No wait for a release: a button still held when its action ends fires
    // again at the next poll.
    while (true) {
        button1 = poll_mouse();
        if ((button1 & platform::mouse_left_button) != 0) {
            if (pointer_on(back_button))
                back(flag);
            else if (pointer_on(clear_button))
                clear_areas();
            else if (pointer_on(recognize_button))
                recognize();
            else if (pointer_on(teach_button) && got_char == 1)
                first_teach_press(got_char);
            else if (pointer_on(teach_button) && got_char == 0)
                second_teach_press(got_char, result);
            else if (pointer_on(store_button))
                store();
            else if (strictly_inside(draw_brush(), x, y))
                stamp_in(ink_colour);
            else if (strictly_inside(teach_brush(), x, y) && got_char == 0)
                stamp_in(ink_colour);
        }
        // In the same poll as the left button's action: both buttons down in
        // an area paint a stamp and erase it again.
        if ((button1 & platform::mouse_right_button) != 0) {
            if (strictly_inside(draw_brush(), x, y)) stamp_in(area_colour);
            if (strictly_inside(teach_brush(), x, y)) stamp_in(area_colour);
        }
        if (flag != 1) return 0;
    }
}

}  // namespace glyvanta
