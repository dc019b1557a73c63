// A decoded screenshot put on the screen as colour indices, for the
// program's own capture: glyvanta-db rank's file and the page's screen alike.
#include "dbtool/screenshot.h"

#include "platform/exchange.h"
#include "platform/platform.h"
#include "recog/state.h"

namespace glyvanta::dbtool {

namespace {

int palette_index(const std::uint8_t* rgb, bool& matched) {
    const platform::Rgb colour{rgb[0], rgb[1], rgb[2]};
    for (int index = 0; index < platform::colour_count; ++index)
        if (platform::vga_palette[index] == colour) {
            matched = true;
            return index;
        }
    matched = false;
    return 0;
}

}  // namespace

ScreenshotLoad load_screenshot_pixels(const std::uint8_t* pixels, std::size_t channels) {
    platform::reset();
    reset_workbench_state();
    ScreenshotLoad load;
    for (int y = 0; y < platform::screen_height; ++y)
        for (int x = 0; x < platform::screen_width; ++x) {
            bool matched = false;
            const std::size_t at = static_cast<std::size_t>(y) * platform::screen_width + static_cast<std::size_t>(x);
            const int index = palette_index(pixels + channels * at, matched);
            if (!matched) ++load.unmatched;
            putpixel(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), static_cast<std::int16_t>(index));
        }
    return load;
}

}  // namespace glyvanta::dbtool
