// Screenshots of the workbench's draw area for rank: the area's light grey
// with blocks of ink on it, written as PrtSc writes the screen.
#pragma once

#include <initializer_list>

#include "common/frame.h"
#include "platform/exchange.h"
#include "platform/platform.h"

namespace glyvanta::test_support {

// The draw area's background, then each of `ink` filled dark grey; false
// when the file cannot be written.
inline bool write_draw_area_screenshot(const char* path, std::initializer_list<Rect> ink) {
    platform::reset();
    setfillstyle(SOLID_FILL, 7);
    bar(81, 86, 229, 234);
    setfillstyle(SOLID_FILL, 8);
    for (const Rect& r : ink) bar(r.left, r.top, r.right, r.bottom);
    return platform::write_png(path);
}

}  // namespace glyvanta::test_support
