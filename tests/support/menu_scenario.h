// Scenarios through the whole program: the opening screen, the main menu,
// the help and credits screens and the closing screen, driven through the
// mouse driver and the keyboard by a host script, on the virtual clock.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "support/workbench_scenario.h"
#include "tests/support/click_points.h"

namespace glyvanta::test_support {

constexpr std::uint8_t enter_key = 13;

// The opening screen's pauses before its prompt: 101 frames of 100 ms, the
// last frame's 1000 ms, then 100 + 1000 + 1000 + 1000 ms.
constexpr std::uint64_t opening_prompt_ms = 14200;
// From a menu click to the next screen standing: the 200 ms of the pressed
// look and some time to spare.
constexpr std::uint64_t settle_ms = 400;

// Steps that run when the virtual clock reaches `ms`.
inline headless::HeadlessHost& at(headless::HeadlessHost& host, std::uint64_t ms) {
    return host.then_until([ms](headless::HeadlessHost& h) { return h.now() >= ms; });
}

// Enter typed ahead during the opening screen; the steps after this one run
// once the main menu is drawn and polling.
inline headless::HeadlessHost& to_menu(headless::HeadlessHost& host) {
    host.then_key(enter_key);
    return host.then_until([](headless::HeadlessHost& h) { return h.polls() > 0; });
}

// A left click, then time for what it opens to stand.
inline headless::HeadlessHost& click_on(headless::HeadlessHost& host, Point s) {
    return host.then_click(s.x, s.y).then_wait(settle_ms);
}

// From the menu or any screen it opens: Back (nothing on the menu itself),
// Exit, and a key typed ahead that ends the closing screen.
inline headless::HeadlessHost& leave_program(headless::HeadlessHost& host) {
    click_on(host, back_spot);
    click_on(host, exit_spot);
    return host.then_key(' ');
}

enum class Screen { menu, workbench, help, credits, other };

inline std::string to_string(Screen s) {
    switch (s) {
        case Screen::menu: return "menu";
        case Screen::workbench: return "workbench";
        case Screen::help: return "help";
        case Screen::credits: return "credits";
        case Screen::other: break;
    }
    return "other";
}

// Which screen stands, told by a ring pixel of a box that only that screen
// has: the help panel, the first credit panel, the workbench's result window,
// and the raised Submitted By button.
inline Screen screen_shown(const headless::HeadlessHost& host) {
    if (host.pixel(19, 84) == 8) return Screen::help;
    if (host.pixel(168, 153) == 8) return Screen::credits;
    if (host.pixel(52, 292) == 8) return Screen::workbench;
    if (host.pixel(232, 237) == 15) return Screen::menu;
    return Screen::other;
}

// The colours other than 0 in the prompt row at the bottom of the opening
// and closing screens, counting only pixels that differ from `reference`
// (a snapshot) when one is given.
inline std::set<int> prompt_colours(const headless::HeadlessHost& host,
                                    const std::vector<std::uint8_t>& reference = {}) {
    std::set<int> colours;
    for (int py = 458; py < platform::screen_height; ++py)
        for (int px = 200; px < platform::screen_width; ++px) {
            const auto c = host.pixel(px, py);
            const bool changed = reference.empty() ||
                                 reference[static_cast<std::size_t>(py * platform::screen_width + px)] != c;
            if (c != 0 && changed) colours.insert(c);
        }
    return colours;
}

}  // namespace glyvanta::test_support
