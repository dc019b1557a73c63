#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/golden.h"
#include "support/menu_scenario.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using namespace test_support;

// One run through every screen but the workbench, each compared with its
// golden picture once it stands: the opening screen at its first yellow
// prompt (the title's last frame on it), the main menu on its first visit
// (drawn with the initial line style) and after each visit elsewhere (drawn
// with the thickness-2 style that screen left), the help and credits
// screens, and the closing screen at its first prompt.
TEST(ScreenPictures, EveryScreenMatchesItsGolden) {
    HeadlessHost host;
    auto golden = [](const char* name) {
        return [name](HeadlessHost& h) { EXPECT_TRUE(matches_golden(h, name)) << name; };
    };
    at(host, opening_prompt_ms + 250).then_do(golden("opening_screen")).then_key(enter_key);
    at(host, opening_prompt_ms + 1500).then_do(golden("main_menu"));
    click_on(host, help_spot).then_do(golden("help_screen"));
    click_on(host, back_spot).then_do(golden("main_menu"));
    click_on(host, submitted_by_spot).then_do(golden("credits_screen"));
    click_on(host, back_spot).then_do(golden("main_menu"));
    click_on(host, main_program_spot);
    click_on(host, back_spot).then_do(golden("main_menu"));
    std::uint64_t clicked = 0;
    host.then_do([&](HeadlessHost& h) { clicked = h.now(); }).then_click(exit_spot.x, exit_spot.y);
    host.then_until([&](HeadlessHost& h) { return h.now() >= clicked + 1 + 200 + 1100 + 250; })
        .then_do(golden("closing_screen"))
        .then_key(' ');
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_TRUE(host.script_done());
}

// The generator is never seeded: the dot fields and the closing screen's
// pixels come out the same at every run.
TEST(ScreenPictures, TwoRunsDrawTheSameDotsAndPixels) {
    std::vector<std::uint8_t> opening[2], closing[2];
    for (int run = 0; run < 2; ++run) {
        HeadlessHost host;
        at(host, opening_prompt_ms - 100).then_do([&](HeadlessHost& h) { opening[run] = h.snapshot(); });
        host.then_key(enter_key).then_until([](HeadlessHost& h) { return h.polls() > 0; });
        click_on(host, exit_spot).then_wait(500).then_do([&](HeadlessHost& h) { closing[run] = h.snapshot(); });
        host.then_key(' ');
        EXPECT_EQ(host.run_program(), 0);
    }
    EXPECT_FALSE(opening[0].empty());
    EXPECT_TRUE(opening[0] == opening[1]);
    EXPECT_FALSE(closing[0].empty());
    EXPECT_TRUE(closing[0] == closing[1]);
}

}  // namespace
}  // namespace glyvanta
