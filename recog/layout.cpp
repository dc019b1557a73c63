// The workbench geometry: every rectangle, label and caption position of the
// workbench screen, in one place.  Most positions follow the screen's largest
// coordinates; the area outlines, the draw panel's captions, the y of the
// teach panel's captions and the scan rectangles are absolute numbers that
// line up with them on the 640 × 480 screen.
#include "common/state.h"
#include "recog/recog.h"

namespace glyvanta {

namespace {

Label label(const char* text, int lx, int ly) {
    return {text, static_cast<std::int16_t>(lx), static_cast<std::int16_t>(ly)};
}

}  // namespace

Rect draw_panel() { return rect(half_x() - 265, half_y() - 155, half_x() - 65, half_y() - 5); }
Rect teach_panel() { return rect(half_x() + 65, half_y() - 155, max_x - 55, half_y() - 5); }
Rect draw_outline() { return rect(80, 84, 230, 234); }
Rect teach_outline() { return rect(410, 84, 559, 234); }
Rect draw_interior() { return rect(half_x() - 238, half_y() - 154, half_x() - 90, half_y() - 6); }
Rect teach_interior() { return rect(half_x() + 92, half_y() - 154, max_x - 81, half_y() - 6); }
// The scan rectangles start one row below the interiors and end on the
// outlines' bottom line (the teach one on its right line too): only ink
// counts, so the white lines do no harm.
Rect draw_scan() { return rect(81, 86, 229, 234); }
Rect teach_scan() { return rect(411, 86, 559, 234); }
Rect draw_brush() { return rect(half_x() - 231, half_y() - 146, half_x() - 98, half_y() - 13); }
Rect teach_brush() { return rect(half_x() + 99, half_y() - 146, max_x - 89, half_y() - 13); }
Rect result_window() { return rect(half_x() - 265, half_y() + 55, half_x() + 90, half_y() + 135); }
Rect message_window() { return rect(half_x() - 265, max_y - 95, half_x() + 90, max_y - 15); }

Rect button_face(WorkbenchButton k) {
    const int top = half_y() + 85 + 30 * k;
    return rect(half_x() + 165, top, max_x - 55, top + 20);
}

Label button_label(WorkbenchButton k) {
    switch (k) {
        case store_button: return label("  Store....", half_x() + 170, half_y() + 82);
        case teach_button: return label("  Teach....", half_x() + 170, half_y() + 112);
        case recognize_button: return label("Recognize", half_x() + 172, half_y() + 142);
        case clear_button: return label("Clear Area", half_x() + 167, half_y() + 172);
        case back_button: break;
    }
    return label("  Back....", half_x() + 170, half_y() + 202);
}

Caption area_caption(AreaCaption k) {
    switch (k) {
        case draw_left_caption: return {"DRAW", 64, 96, 35};
        case draw_right_caption: return {"AREA", 240, 96, 35};
        case teach_left_caption: return {"TEACH", static_cast<std::int16_t>(half_x() + 75), 86, 30};
        case teach_right_caption: break;
    }
    return {"AREA", static_cast<std::int16_t>(max_x - 69), 96, 35};
}

Label teach_prompt() { return label("Enter the character -->", message_x, half_y() + 65); }
Label teach_cursor() { return label("_", 290, half_y() + 65); }

}  // namespace glyvanta
