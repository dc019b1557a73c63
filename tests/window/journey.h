// The whole user journey through GLYVANTA, as a user would make it: Enter at
// the opening prompt; Help and Back; Submitted By and Back; Main Program;
// Teach, the key L, an L painted in the teach area, Teach; an L painted in the
// draw area, Recognize; Store; Store again; Back; Exit; a key.
//
// One description serves both hosts: the headless host plays it on its
// virtual clock, and the real-window tests and benchmarks play it with real
// pointer and key events, waiting after each action for the picture that the
// headless host showed at the same moment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "tests/support/click_points.h"

namespace glyvanta::journey {

using test_support::Point;

struct Action {
    enum Kind { key, click, drag } kind;
    // key: the character typed.
    std::uint8_t ascii = 0;
    // click: where; drag: the corners of the stroke, left button held.
    std::vector<Point> path;
    // Where the program comes to rest once the action is done: polling the
    // mouse again, waiting for a key, blinking a prompt until a key comes,
    // or nowhere because it ends.
    enum Rest { polls, waits_for_key, prompts, ends } rest = polls;
    // The screen the action opens ("" when it stays on the same screen).
    std::string screen;
    // key: the scan code of an extended key (ascii 0).
    std::uint8_t scan = 0;
};

constexpr std::uint8_t enter = 13;

// Where the pointer stands when the program starts: the headless host puts
// it there, and a window test moves it there first.
constexpr Point start_pointer{320, 240};

// The middle of each button the journey presses.
constexpr Point menu_main_program = test_support::main_program_spot;
constexpr Point menu_submitted_by = test_support::submitted_by_spot;
constexpr Point menu_help = test_support::help_spot;
constexpr Point menu_exit = test_support::exit_spot;
inline const Point store = test_support::centre_of(store_button);
inline const Point teach = test_support::centre_of(teach_button);
inline const Point recognize = test_support::centre_of(recognize_button);
inline const Point clear = test_support::centre_of(clear_button);
inline const Point back = test_support::back_spot;

// An L in an area whose brush rectangle starts at (left, top).
inline std::vector<Point> letter_l(int left, int top) {
    return {{left + 30, top + 16}, {left + 30, top + 106}, {left + 100, top + 106}};
}

inline Action press(Point where, std::string screen = {}, Action::Rest rest = Action::polls) {
    return {Action::click, 0, {where}, rest, std::move(screen)};
}

inline Action type(std::uint8_t ascii, Action::Rest rest = Action::polls, std::string screen = {}) {
    return {Action::key, ascii, {}, rest, std::move(screen)};
}

// An extended key: character code 0 and the scan code.
inline Action type_extended(std::uint8_t scan, Action::Rest rest = Action::polls) {
    Action action = type(0, rest);
    action.scan = scan;
    return action;
}

inline Action paint(std::vector<Point> path) { return {Action::drag, 0, std::move(path), Action::polls, {}}; }

// From the start to the first Store: Enter, Main Program, then teach an L,
// paint an L, recognise it and store it.
inline std::vector<Action> to_first_store() {
    return {
        type(enter, Action::polls, "menu"),
        press(menu_main_program, "workbench"),
        press(teach, {}, Action::prompts),
        type('L'),
        paint(letter_l(419, 94)),
        press(teach),
        paint(letter_l(89, 94)),
        press(recognize),
        press(store),
    };
}

inline std::vector<Action> full_journey() {
    std::vector<Action> actions = {
        type(enter, Action::polls, "menu"),  press(menu_help, "help"), press(back, "menu"),
        press(menu_submitted_by, "credits"), press(back, "menu"),
    };
    std::vector<Action> rest = to_first_store();
    actions.insert(actions.end(), rest.begin() + 1, rest.end());
    actions.push_back(press(store));
    actions.push_back(press(back, "menu"));
    actions.push_back(press(menu_exit, "closing", Action::prompts));
    actions.push_back(type('q', Action::ends));
    return actions;
}

// How long a drag takes from one corner to the next.
constexpr std::uint64_t drag_leg_ms = 300;
// When a blinking prompt has come up, from the action before it: the
// closing screen's texts stand after 1.1 s.
constexpr std::uint64_t prompt_up_ms = 1500;
// A blinking prompt is looked at three times this far apart: the teach
// prompt's cursor blinks every 250 ms, the closing screen's prompt every 500.
constexpr std::uint64_t blink_look_ms = 250;

// Plays `actions` on the headless host, each once the program rests from
// the one before, so that no click falls into a pause.  A copy of `at_rest`
// is called with the action's index and the host whenever the program has
// come to rest after an action; three times, at different moments of the
// blink, after an action that leaves a prompt blinking.
template <typename AtRest>
void play(headless::HeadlessHost& host, const std::vector<Action>& actions, AtRest at_rest) {
    for (std::size_t index = 0; index < actions.size(); ++index) {
        const Action& action = actions[index];
        switch (action.kind) {
            case Action::key: host.then_key(action.ascii, action.scan); break;
            case Action::click: host.then_click(action.path[0].x, action.path[0].y); break;
            case Action::drag:
                host.then_pointer(action.path[0].x, action.path[0].y, 1);
                for (std::size_t k = 1; k < action.path.size(); ++k)
                    host.then_glide(action.path[k].x, action.path[k].y, drag_leg_ms, 1);
                host.then_pointer(action.path.back().x, action.path.back().y, 0);
                break;
        }
        if (action.rest == Action::ends) continue;
        auto rest_here = [&host, at_rest, index] {
            host.then_do([at_rest, index](headless::HeadlessHost& h) { at_rest(index, h); });
        };
        if (action.rest == Action::waits_for_key) {
            host.then_until([](headless::HeadlessHost& h) { return h.waiting_for_key(); });
            rest_here();
        } else if (action.rest == Action::prompts) {
            host.then_wait(prompt_up_ms);
            rest_here();
            host.then_wait(blink_look_ms);
            rest_here();
            host.then_wait(blink_look_ms);
            rest_here();
        } else {
            // Polls again: two polls after the action's own pauses.
            std::optional<std::uint64_t> start;
            host.then([start](headless::HeadlessHost& h) mutable {
                if (!start) start = h.polls();
                return h.polls() > *start + 1;
            });
            rest_here();
        }
    }
}

}  // namespace glyvanta::journey
