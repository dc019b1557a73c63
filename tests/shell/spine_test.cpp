/*
 * Runs the program on a headless host and checks how it starts and ends: status and console text
 * when the graphics or the mouse driver are missing, a close request at several points, and a
 * fresh start for each run. Conditions are set in Options or queued as script steps before
 * run_program plays them, and times are read from the host's clock. The last test calls pieces of
 * the start-up itself, because it looks at process-wide state that one run could pass on to the
 * next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "common/state.h"
#include "hosts/headless/headless_host.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "tests/support/case_name.h"

namespace glyvanta::headless {
namespace {

bool screen_blank(const HeadlessHost& host) {
    const auto pixels = host.snapshot();
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; });
}

TEST(Spine, GraphicsThatCannotStartHaltOnAKeyWithStatusOne) {
    Options options;
    options.graphics_fail = true;
    options.graphics_error = "No display available";
    options.terminal_input = "q";
    HeadlessHost host(options);
    EXPECT_EQ(host.run_program(), 1);
    EXPECT_EQ(host.console_output(), "Graphics error: No display available\nPress any key to halt:");
    // No opening screen: nothing drawn, no time spent, no display left on.
    EXPECT_FALSE(platform::graphics_active());
    EXPECT_TRUE(screen_blank(host));
    EXPECT_EQ(host.now(), 0u);
}

TEST(Spine, GraphicsFailureGoesOnAtOnceAtEndOfInput) {
    Options options;
    options.graphics_fail = true;
    options.graphics_error = "Device driver file not found (EGAVGA.BGI)";
    // No terminal_input is set here, so the halt prompt meets the end of input; the run must still
    // end, with the same status and no time spent.
    HeadlessHost host(options);
    EXPECT_EQ(host.run_program(), 1);
    EXPECT_EQ(host.console_output(),
              "Graphics error: Device driver file not found (EGAVGA.BGI)\nPress any key to halt:");
    EXPECT_EQ(host.now(), 0u);
}

TEST(Spine, NoMouseDriverEndsWithStatusOneAfterTheOpeningScreen) {
    Options options;
    options.mouse_driver = false;
    HeadlessHost host(options);
    host.then_wait(20000).then_key(13);
    EXPECT_EQ(host.run_program(), 1);
    EXPECT_EQ(host.console_output(), "Mouse driver not loaded");
    // The prompt blinks from 14.2 s on, a second a pass; Enter, typed at 20 s
    // during the sixth pass, is found at that pass's end.
    EXPECT_EQ(host.now(), 20200u);
    // The graphics are not shut down on this path.
    EXPECT_TRUE(platform::graphics_active());
}

struct CloseCase {
    const char* name;
    std::function<void(HeadlessHost&)> script;
};

// Names the case in failure reports; a std::function has nothing readable to print.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class CloseButton : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseButton, EndsTheProgramAtOnceWithStatusZero) {
    HeadlessHost host;
    GetParam().script(host);
    EXPECT_EQ(host.run_program(), 0);
    // Status 0 alone would not show that the close step was reached; a finished script does.
    EXPECT_TRUE(host.script_done());
    EXPECT_EQ(host.console_output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    AnyPoint, CloseButton,
    ::testing::Values(CloseCase{"AtOnce", [](HeadlessHost& h) { h.then_close(); }},
                      CloseCase{"DuringTheOpeningScreen", [](HeadlessHost& h) { h.then_wait(1500).then_close(); }},
                      // The opening screen's prompt blinks until a key waits: 14.2 s of
                      // pauses come before it.
                      CloseCase{"AtTheBlinkingPrompt",
                                [](HeadlessHost& h) {
                                    // 16700 ms lies halfway through the prompt's third one-second
                                    // pass, 16200 to 17200, so the close comes in mid-pass and not
                                    // at its end, where a key is looked for.
                                    h.then_until([](HeadlessHost& host) {
                                         return host.now() >= 14200 + 2500;
                                     }).then_close();
                                }},
                      CloseCase{"AfterAKeyInAKeyWait",
                                [](HeadlessHost& h) {
                                    h.then_key('x')
                                        .then_until([](HeadlessHost& host) { return host.waiting_for_key(); })
                                        .then_close();
                                }}),
    test_support::CaseName());

TEST(Spine, EveryRunStartsFresh) {
    // A run that leaves state behind: keys in the buffer, the pointer shown
    // and confined, the generator moved on, drawing settings changed.
    HeadlessHost first;
    first.run([] {
        init_graph();
        init_mouse();
        restrict_mouse();
        platform::push_key('a');
        rand();
        setcolor(4);
        setbkcolor(1);
        setlinestyle(SOLID_LINE, 0, 3);
        putpixel(3, 3, 9);
    });
    HeadlessHost second;
    // The pointer is sent to the screen's corner; a confinement carried over from the first run
    // would show as other coordinates when the mouse is polled.
    second.then_pointer(0, 0);
    // Each start value differs from the one expected below, so a reading that never happens fails.
    int keys = -1, value = -1, colour = -1, background = -1;
    bool visible = true;
    std::int16_t px = -1, py = -1;
    second.run([&] {
        keys = platform::keys_waiting();
        // The first run already drew one number, so a generator carried over would give its second
        // here and not its first, 16838.
        value = rand();
        init_graph();
        visible = platform::pointer_visible();
        colour = getcolor();
        background = getbkcolor();
        init_mouse();
        poll_mouse();
        px = x;
        py = y;
    });
    EXPECT_EQ(keys, 0);
    EXPECT_EQ(value, 16838);
    EXPECT_FALSE(visible);
    EXPECT_EQ(colour, 15);
    EXPECT_EQ(background, 0);
    EXPECT_EQ(px, 0) << "not confined";
    EXPECT_EQ(py, 0) << "not confined";
    // The pixel of colour 9 that the first run put at (3, 3) would make this fail if the screen
    // were carried over.
    EXPECT_TRUE(screen_blank(second));
}

}  // namespace
}  // namespace glyvanta::headless
