// What the teaching tools share: a long session on the workbench of the
// headless host, clicks that wait for their action to end, strokes painted
// as a user's mouse paints them, and teaching one character.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "recog/recog.h"
#include "tests/support/workbench_scenario.h"

namespace glyvanta::teaching {

using headless::HeadlessHost;

constexpr std::uint16_t held = platform::mouse_left_button;

// Waits until the workbench polls the mouse again: the action of the click
// before (its pauses and messages) is over.
inline void settle(HeadlessHost& host) {
    auto polls = std::make_shared<std::uint64_t>(0);
    host.then_do([polls](HeadlessHost& h) { *polls = h.polls(); });
    host.then_until([polls](HeadlessHost& h) { return h.polls() > *polls + 1; });
}

inline void click(HeadlessHost& host, WorkbenchButton button) {
    const test_support::Point p = test_support::centre_of(button);
    host.then_click(p.x, p.y);
    settle(host);
}

// A stroke: the points the pointer passes through with the button held.
using Stroke = std::vector<test_support::Point>;

// The strokes painted with the left button, the pointer gliding a pixel a
// millisecond between their points, so that each poll stamps the brush one
// pixel on.
inline void paint_strokes(HeadlessHost& host, const std::vector<Stroke>& strokes) {
    for (const Stroke& stroke : strokes) {
        if (stroke.empty()) continue;
        test_support::Point last = stroke.front();
        host.then_pointer(last.x, last.y, 0).then_wait(2).then_pointer(last.x, last.y, held).then_wait(2);
        for (std::size_t k = 1; k < stroke.size(); ++k) {
            const test_support::Point p = stroke[k];
            const double length = std::hypot(p.x - last.x, p.y - last.y);
            host.then_glide(p.x, p.y, static_cast<std::uint64_t>(std::max(1.0, std::ceil(length))), held);
            last = p;
        }
        host.then_pointer(last.x, last.y, 0).then_wait(2);
    }
}

// The key typed ahead, Teach, the strokes painted in the teach area, Teach
// again, Clear Area.
inline void teach(HeadlessHost& host, char c, const std::vector<Stroke>& strokes) {
    host.then_key(static_cast<std::uint8_t>(c));
    click(host, teach_button);
    paint_strokes(host, strokes);
    click(host, teach_button);
    click(host, clear_button);
}

// A whole day of virtual time: a few thousand clicks and their messages.
inline headless::Options long_session() {
    headless::Options options;
    options.time_limit_ms = 24ull * 60 * 60 * 1000;
    return options;
}

// The workbench opened, the script played on it, and Back.
inline void run_session(HeadlessHost& host, const std::function<void()>& script) {
    host.then_until([](HeadlessHost& h) { return h.polls() > 0; });
    script();
    test_support::click_back(host);
    test_support::run_workbench(host);
}

}  // namespace glyvanta::teaching
