// The recognition workbench: its layout and event loop, the message windows,
// glyph capture, the template database, teaching, recognition and store.
#pragma once

#include <cstdint>

#include "common/frame.h"

namespace glyvanta {

// ---- workbench geometry ------------------------------------------------------
// Every rectangle of the workbench, defined once here: left, top, right,
// bottom, all inclusive.  Most follow the screen's largest coordinates
// (max_x, max_y); the area outlines, the draw panel's captions and the scan
// rectangles are absolute numbers.

Rect draw_panel();
Rect teach_panel();
Rect draw_outline();
Rect teach_outline();
Rect draw_interior();
Rect teach_interior();
Rect draw_scan();
Rect teach_scan();
// Pointer positions strictly inside these paint or erase in their area.
Rect draw_brush();
Rect teach_brush();
Rect result_window();
Rect message_window();

// The button column, top to bottom.
enum WorkbenchButton : int { store_button = 0, teach_button, recognize_button, clear_button, back_button };
constexpr int workbench_button_count = 5;
// Button k's face spans y from max_y/2 + 85 + 30k to max_y/2 + 105 + 30k.
Rect button_face(WorkbenchButton k);
struct Label {
    const char* text;
    std::int16_t x;
    std::int16_t y;
};
Label button_label(WorkbenchButton k);

// The captions beside the two areas, each a word written downwards, one
// letter per line.  Every letter is drawn in white at its place and then in
// blue caption_blue_dx to the left and caption_blue_dy higher.
enum AreaCaption : int { draw_left_caption = 0, draw_right_caption, teach_left_caption, teach_right_caption };
constexpr int area_caption_count = 4;
struct Caption {
    const char* letters;  // top to bottom
    std::int16_t x;       // the white letters' left
    std::int16_t top;     // the first white letter's top
    std::int16_t pitch;   // from one letter's top to the next
};
Caption area_caption(AreaCaption k);
constexpr std::int16_t caption_blue_dx = 3;
constexpr std::int16_t caption_blue_dy = 2;

// The first Teach press's prompt in the result window, and the place of the
// key's blinking cursor and of its echo.
Label teach_prompt();
Label teach_cursor();

// Where the workbench's messages stand: every line starts at x 60.  The
// notices stand at y 395 in the message window; the recognised character
// and its percentage at y 305 and 335 in the result window; the answer to
// an accepted teach key at y 385 and 430 in the message window.
constexpr std::int16_t message_x = 60;
constexpr std::int16_t notice_y = 395;
constexpr std::int16_t result_char_y = 305;
constexpr std::int16_t result_percent_y = 335;
constexpr std::int16_t teach_accepted_y = 385;
constexpr std::int16_t teach_hint_y = 430;

// A button's label at its place, in the text style and colour in force.
void draw_button_label(WorkbenchButton k);
// A button drawn raised again, with its label in font 1, size 1, blue.
void raise_button(WorkbenchButton k);

// ---- workbench ----------------------------------------------------------------

// The name the workbench gives itself as it appears (announce_screen).
inline constexpr char workbench_screen_name[] = "Workbench";

std::int16_t prog_start();
std::int16_t interface();
std::int16_t clear_area();
std::int16_t prog_run();
// One stamp of the brush at the pointer (x, y) in the drawing colour: the
// circles of radius 1 to 8 about (x, y), (x + 1, y) and (x, y - 1).
void brush_stamp();

// ---- message windows ----------------------------------------------------------

// Kinds of message: their pauses, the second line's place and the wipe after.
constexpr std::int16_t msg_notice = 0;
constexpr std::int16_t msg_result_char = 1;
constexpr std::int16_t msg_result_percent = 2;
constexpr std::int16_t msg_store_done = 3;
constexpr std::int16_t msg_teach_prompt = 4;

std::int16_t display_message(std::int16_t xx, std::int16_t yy, const char* msg1, const char* msg2, std::int16_t flag);

// ---- workbench colours ----------------------------------------------------------

// The drawing's ink: the left button's paint, and what capture reads as "1".
constexpr std::int16_t ink_colour = 8;
// The grey of the areas and windows: the right button's paint, a cleared
// area, and what capture reads as "0".
constexpr std::int16_t area_colour = 7;
// The light red of every message and of the teach prompt.
constexpr std::int16_t message_colour = 12;

// ---- texts ------------------------------------------------------------------------
// The texts that stand in more than one place, glyvanta-db's quotes of
// Recognize included.

inline constexpr char try_again_text[] = "Try again";
inline constexpr char try_again_loudly_text[] = "Try again!!";
inline constexpr char please_teach_text[] = "Please teach the software";
inline constexpr char database_open_error_text[] = "Error opening Database file";
inline constexpr char nothing_found_text[] = "Nothing found in Draw Area";
inline constexpr char database_empty_text[] = "Database empty";
inline constexpr char recognized_text[] = "Recognized character is --> ";
inline constexpr char percentage_text[] = "Percentage of matching --> ";
inline constexpr char unrecognised_text[] = "Unable to recognise the character";

// ---- glyph capture --------------------------------------------------------------

std::int16_t find_boundary(std::int16_t xx_min, std::int16_t xx_max, std::int16_t yy_min, std::int16_t yy_max);
std::int16_t scale_char();

// ---- teaching, recognition, store ---------------------------------------------

// 0 for an accepted key (a letter or a digit), 1 for a rejected one.
std::int16_t get_char();
// 1 when the record was appended, 0 when not.
std::int16_t teach_char();
// The lowest score that Recognize reports as a recognised character.
constexpr std::int16_t recognition_threshold = 60;
// The score of a template with `equal_cells` of its 625 cells equal to the
// drawing's: the per cent, truncated, 0 … 100.
std::int16_t match_percentage(int equal_cells);
// Score of arr against arr1, 0 … 100.
std::int16_t match_matrix();
std::int16_t recog_char();
std::int16_t store_char();

}  // namespace glyvanta
