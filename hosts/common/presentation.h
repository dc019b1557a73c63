// Presenting the picture: only when it differs from the one shown (a
// drawing, the background colour, or the driver's pointer shown, hidden or
// moved), at most once a display refresh, and always through the palette
// and the background colour with the driver's arrow drawn over it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/exchange.h"

namespace glyvanta::hosts {

class Presentation {
public:
    // The display's refresh period, the least time between two presentations.
    void set_refresh_ms(std::uint32_t ms) { refresh_ms_ = ms; }
    std::uint32_t refresh_ms() const { return refresh_ms_; }
    // The shown picture is gone (the window resized, exposed, a new canvas):
    // the next presentation must come whatever the program drew.
    void must_redraw() { must_redraw_ = true; }
    // Whether the shown picture differs from the program's picture now.
    bool stale() const;
    // Milliseconds until a stale picture may be presented (0: now).
    std::uint32_t until_allowed(std::uint64_t now_ms) const;
    // Whether a presentation is due now.
    bool due(std::uint64_t now_ms) const { return stale() && until_allowed(now_ms) == 0; }
    // How long a wait of `us` microseconds may last: no longer than a stale
    // picture may wait for its presentation, though never shorter than
    // `floor_us` on that account.
    std::uint64_t wait_limit_us(std::uint64_t now_ms, std::uint64_t us, std::uint64_t floor_us) const;
    // The same in milliseconds, with a floor of one millisecond.
    std::uint32_t wait_limit_ms(std::uint64_t now_ms, std::uint32_t ms) const {
        return static_cast<std::uint32_t>(wait_limit_us(now_ms, std::uint64_t{ms} * 1000, 1000) / 1000);
    }
    // Records that the program's picture as it is now has been presented.
    void presented(std::uint64_t now_ms);

private:
    std::uint32_t refresh_ms_ = 16;
    std::uint64_t last_ms_ = 0;
    bool once_ = false;
    bool must_redraw_ = true;
    std::uint64_t version_ = 0;
    bool pointer_ = false;
    int pointer_x_ = 0;
    int pointer_y_ = 0;
};

// The picture as shown, into `pixels` (640 × 480, row-major, each row
// `row_pixels` apart), each colour packed by `pack(Rgb)`: the framebuffer
// through the palette and the background colour, and, with `with_pointer`,
// the driver's arrow over it while it is shown.
template <typename Pixel, typename Pack>
void compose_picture(Pixel* pixels, Pack pack, bool with_pointer,
                     std::size_t row_pixels = static_cast<std::size_t>(platform::screen_width)) {
    Pixel colours[platform::colour_count];
    for (int k = 0; k < platform::colour_count; ++k)
        colours[k] = pack(platform::shown_colour(static_cast<std::uint8_t>(k)));
    const std::uint8_t* fb = platform::framebuffer();
    for (std::size_t y = 0; y < static_cast<std::size_t>(platform::screen_height); ++y) {
        const std::uint8_t* from = fb + y * platform::screen_width;
        Pixel* to = pixels + y * row_pixels;
        for (std::size_t x = 0; x < static_cast<std::size_t>(platform::screen_width); ++x)
            to[x] = colours[from[x] & 15];
    }
    if (with_pointer && platform::pointer_visible()) {
        platform::draw_pointer_arrow(platform::pointer_x(), platform::pointer_y(),
                                     [&](int sx, int sy, platform::Rgb c) {
                                         pixels[static_cast<std::size_t>(sy) * row_pixels + sx] = pack(c);
                                     });
    }
}

}  // namespace glyvanta::hosts
