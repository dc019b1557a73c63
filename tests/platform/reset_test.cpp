// platform::reset(): every part of the platform (surface, text renderer,
// console, mouse driver) back to what a fresh program start sees, whatever a
// run before left in it.
#include <gtest/gtest.h>

#include <algorithm>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/platform.h"

namespace glyvanta::headless {
namespace {

constexpr int mouse_interrupt = 0x33;

void driver_call(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    REGS in{};
    REGS out{};
    in.x.ax = function;
    in.x.cx = cx;
    in.x.dx = dx;
    int86(mouse_interrupt, &in, &out);
}

// Whether the driver shows the pointer once graphics are up again: the reset
// leaves it hidden until a show.
bool pointer_visible_after_graphics() {
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    const bool visible = platform::pointer_visible();
    platform::reset();
    return visible;
}

// Leaves every part of the platform far from its start.
void disturb_every_part() {
    std::int16_t driver = 0;
    std::int16_t mode = 0;
    initgraph(&driver, &mode, "");
    setviewport(100, 100, 200, 200, 1);
    setcolor(4);
    setbkcolor(2);
    setlinestyle(SOLID_LINE, 0, THICK_WIDTH);
    setfillstyle(SOLID_FILL, 9);
    bar(0, 0, 50, 50);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 6);
    platform::push_key('a');
    platform::push_key('b');
    rand();
    rand();
    driver_call(0);
    driver_call(1);
    driver_call(7, 300, 310);
    driver_call(8, 200, 210);
    platform::mouse_driver_installed() = false;
}

TEST(PlatformReset, PutsEveryPartBackAsAFreshStartFindsIt) {
    // The values a fresh platform gives, taken before anything disturbs it.
    HeadlessHost fresh_host;
    int first_random = 0;
    std::int16_t fresh_text_height = 0;
    fresh_host.run([&] {
        first_random = rand();
        fresh_text_height = textheight("A");
    });

    HeadlessHost host;
    host.run([&] {
        disturb_every_part();
        platform::reset();

        // The surface: graphics off, a blank screen, the first colours.
        EXPECT_FALSE(platform::graphics_active());
        const std::uint8_t* pixels = platform::framebuffer();
        EXPECT_TRUE(std::all_of(pixels, pixels + platform::screen_width * platform::screen_height,
                                [](std::uint8_t p) { return p == 0; }));
        EXPECT_EQ(getcolor(), 15);
        EXPECT_EQ(getbkcolor(), 0);
        // The text renderer: the default font at size 1.
        EXPECT_EQ(textheight("A"), fresh_text_height);
        // The console: nothing typed ahead, the generator at its first value.
        EXPECT_EQ(platform::keys_waiting(), 0);
        EXPECT_EQ(rand(), first_random);
        // The mouse driver: installed, hidden, the pointer not confined.
        EXPECT_TRUE(platform::mouse_driver_installed());
        EXPECT_EQ(platform::pointer_x(), host.pointer_state().x);
        EXPECT_EQ(platform::pointer_y(), host.pointer_state().y);
        EXPECT_FALSE(pointer_visible_after_graphics());

        // The full-screen viewport, thin lines and the white fill.
        putpixel(5, 5, 3);
        line(10, 20, 30, 20);
        bar(40, 40, 42, 42);
        EXPECT_EQ(pixels[5 * platform::screen_width + 5], 3);
        EXPECT_EQ(pixels[20 * platform::screen_width + 20], 15);
        EXPECT_EQ(pixels[21 * platform::screen_width + 20], 0) << "a line as thick as before the reset";
        EXPECT_EQ(pixels[41 * platform::screen_width + 41], 15);
    });
}

}  // namespace
}  // namespace glyvanta::headless
