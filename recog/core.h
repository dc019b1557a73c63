// What capture, teaching, recognition and store share: the capture of one
// area, and the notices in the message window.
#pragma once

#include "recog/recog.h"

namespace glyvanta {

// Captures the scan rectangle into arr: find_boundary, and scale_char when
// the ink's box is at least two pixels wide and high.  Returns whether it was;
// otherwise nothing was drawn and arr is unchanged.
bool capture_area(const Rect& scan);

// A notice in the message window, wiped 2.5 s later.
inline std::int16_t notice(const char* line1, const char* line2) {
    return display_message(message_x, notice_y, line1, line2, msg_notice);
}

}  // namespace glyvanta
