// The whole user journey through GLYVANTA, as a user would make it: Enter at
// the opening prompt; Help and Back; Submitted By and Back; Main Program;
// Teach, the key L, an L painted in the teach area, Teach; an L painted in the
// draw area, Recognize; Store; Store again; Back; Exit; a key.
//
// One description serves both hosts: the headless host plays it on its
// virtual clock, and the real-window tests and benchmarks play it with real
// pointer and key events.  After an action marked with a checkpoint the
// program shows a screen that the window must show pixel for pixel as the
// headless host does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace glyvanta::journey {

struct Point {
    int x;
    int y;
};

struct Action {
    enum Kind { key, click, drag } kind;
    // key: the character typed.
    std::uint8_t ascii = 0;
    // click: where; drag: the corners of the stroke, left button held.
    std::vector<Point> path;
    // The screen shown once the action is done and the program waits for
    // the mouse again ("" for none worth comparing).
    std::string checkpoint;
};

constexpr std::uint8_t enter = 13;

// The middle of each button the journey presses.
constexpr Point menu_main_program{314, 200};
constexpr Point menu_submitted_by{314, 260};
constexpr Point menu_help{314, 320};
constexpr Point menu_exit{314, 380};
constexpr Point store{534, 334};
constexpr Point teach{534, 364};
constexpr Point recognize{534, 394};
constexpr Point back{534, 454};

// An L in an area whose brush rectangle starts at (left, top).
inline std::vector<Point> letter_l(int left, int top) {
    return {{left + 30, top + 16}, {left + 30, top + 106}, {left + 100, top + 106}};
}

inline Action press(Point where, std::string checkpoint = {}) {
    return {Action::click, 0, {where}, std::move(checkpoint)};
}

inline std::vector<Action> full_journey() {
    return {
        {Action::key, enter, {}, "menu"},
        press(menu_help, "help"),
        press(back, "menu"),
        press(menu_submitted_by, "credits"),
        press(back, "menu"),
        press(menu_main_program, "workbench"),
        press(teach),
        {Action::key, 'L', {}, ""},
        {Action::drag, 0, letter_l(419, 94), ""},
        press(teach),
        {Action::drag, 0, letter_l(89, 94), ""},
        press(recognize),
        press(store),
        press(store),
        press(back, "menu"),
        press(menu_exit),
        {Action::key, 'q', {}, ""},
    };
}

// How long a drag takes from one corner to the next.
constexpr std::uint64_t drag_leg_ms = 300;

// Plays `actions` on the headless host: each action once the program polls
// the mouse again (or, for a key, at once), so that no click falls into a
// pause.  At every checkpoint a copy of `at_checkpoint` sees the host.
template <typename AtCheckpoint>
void play(headless::HeadlessHost& host, const std::vector<Action>& actions, AtCheckpoint at_checkpoint) {
    auto await_polling = [&host] {
        std::optional<std::uint64_t> start;
        host.then([start](headless::HeadlessHost& h) mutable {
            if (!start) start = h.polls();
            return h.polls() > *start + 1;
        });
    };
    for (const Action& action : actions) {
        switch (action.kind) {
        case Action::key:
            host.then_key(action.ascii);
            break;
        case Action::click:
            await_polling();
            host.then_click(action.path[0].x, action.path[0].y);
            break;
        case Action::drag:
            await_polling();
            host.then_pointer(action.path[0].x, action.path[0].y, 1);
            for (std::size_t k = 1; k < action.path.size(); ++k)
                host.then_glide(action.path[k].x, action.path[k].y, drag_leg_ms, 1);
            host.then_pointer(action.path.back().x, action.path.back().y, 0);
            break;
        }
        if (!action.checkpoint.empty()) {
            await_polling();
            host.then_do([at_checkpoint, name = action.checkpoint](headless::HeadlessHost& h) {
                at_checkpoint(name, h);
            });
        }
    }
}

}  // namespace glyvanta::journey
