// Scenarios on the workbench: the program entered at the workbench screen,
// driven through the mouse driver and the keyboard by a host script, with
// helpers that look at the framebuffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/host.h"
#include "recog/recog.h"
#include "support/program_run.h"
#include "tests/support/click_points.h"
#include "tests/support/file_text.h"

namespace glyvanta::test_support {

inline bool contains(const Rect& r, int px, int py) {
    return r.left <= px && px <= r.right && r.top <= py && py <= r.bottom;
}

// The workbench opened `visits` times in a row; each visit ends with Back.
// Returns the virtual time at which each visit returned.
inline std::vector<std::uint64_t> run_workbench(headless::HeadlessHost& host, int visits = 1) {
    std::vector<std::uint64_t> returned_at;
    host.run([&] {
        start_platform();
        for (int k = 0; k < visits; ++k) {
            prog_start();
            returned_at.push_back(platform::host().now_ms());
        }
    });
    return returned_at;
}

// A left click at p, then time for the action to finish.
inline void click_and_settle(headless::HeadlessHost& host, Point p, std::uint64_t settle_ms = 6000) {
    host.then_click(p.x, p.y).then_wait(settle_ms);
}

inline void click_back(headless::HeadlessHost& host) { click_and_settle(host, back_spot, 300); }

// Pixels that differ between two snapshots.
struct Change {
    int x;
    int y;
    std::uint8_t now;
};
inline std::vector<Change> changes(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after) {
    std::vector<Change> out;
    for (int py = 0; py < platform::screen_height; ++py)
        for (int px = 0; px < platform::screen_width; ++px) {
            const std::size_t k = static_cast<std::size_t>(py * platform::screen_width + px);
            if (before[k] != after[k]) out.push_back({px, py, after[k]});
        }
    return out;
}

// The pixels of a rectangle's outline that are not `colour`.
inline int outline_pixels_not(const headless::HeadlessHost& host, const Rect& r, std::uint16_t colour) {
    int wrong = 0;
    for (int px = r.left; px <= r.right; ++px) {
        wrong += host.pixel(px, r.top) != colour;
        wrong += host.pixel(px, r.bottom) != colour;
    }
    for (int py = r.top + 1; py < r.bottom; ++py) {
        wrong += host.pixel(r.left, py) != colour;
        wrong += host.pixel(r.right, py) != colour;
    }
    return wrong;
}

// The pixels of a rectangle that are not `colour`.
inline int pixels_not(const headless::HeadlessHost& host, const Rect& r, std::uint16_t colour) {
    int wrong = 0;
    for (int py = r.top; py <= r.bottom; ++py)
        for (int px = r.left; px <= r.right; ++px) wrong += host.pixel(px, py) != colour;
    return wrong;
}

}  // namespace glyvanta::test_support
