#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"

namespace glyvanta::headless {
namespace {

TEST(Spine, GraphicsThatCannotStartHaltOnAKeyWithStatusOne) {
    Options options;
    options.graphics_fail = true;
    options.graphics_error = "No display available";
    options.terminal_input = "q";
    HeadlessHost host(options);
    EXPECT_EQ(host.run_program(), 1);
    EXPECT_EQ(host.console_output(), "Graphics error: No display available\nPress any key to halt:");
}

TEST(Spine, GraphicsFailureGoesOnAtOnceAtEndOfInput) {
    Options options;
    options.graphics_fail = true;
    HeadlessHost host(options);
    EXPECT_EQ(host.run_program(), 1);
    EXPECT_EQ(host.now(), 0u);
}

TEST(Spine, NoMouseDriverEndsWithStatusOneAfterTheOpeningScreen) {
    Options options;
    options.mouse_driver = false;
    HeadlessHost host(options);
    host.then_wait(20000).then_key(13);
    EXPECT_EQ(host.run_program(), 1);
    EXPECT_EQ(host.console_output(), "Mouse driver not loaded");
    EXPECT_GE(host.now(), 20000u);
}

}  // namespace
}  // namespace glyvanta::headless
