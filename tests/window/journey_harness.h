// Playing the user journey in the real window: the headless host plays it
// first and keeps what it showed whenever the program came to rest; the
// window then gets the same actions as real pointer and key events, and after
// each one must come to show the same picture.
//
// Linux only, like the X harness it stands on.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/window/journey.h"
#include "tests/window/x_harness.h"

namespace glyvanta::window_test {

// What the window shows once the program has come to rest after an action,
// as the headless host showed it.
struct Expected {
    // The screen as shown, without the pointer.
    Image screen;
    // Where the driver's arrow stands (its hotspot), while it is shown.
    std::optional<journey::Point> pointer;
    // Where the pixels may rightly differ: the areas painted since the screen
    // was opened (a stroke's stamps fall where the polls find the pointer)
    // and what blinks.
    std::vector<Box> ignore;
};

// Plays the actions on the headless host from a fresh start in an empty
// working folder (holding a copy of `database` as DataBase.dat, when given).
// What it showed after each action; nothing after the action that ends the
// program.  With `keep_files`, the DataBase.dat and UserData.dat written are
// copied into that folder afterwards.
std::vector<std::optional<Expected>> expected_pictures(const std::vector<journey::Action>& actions,
                                                       const std::filesystem::path& database = {},
                                                       const std::filesystem::path& keep_files = {});

// The picture the window shows then: the screen with the arrow drawn in.
Image picture(const Expected& expected);

// A screenshot against an expectation.
Comparison compare(const Image& shot, const Expected& expected);

// Does the action in the window: keys typed, the pointer moved and pressed.
bool perform(const VirtualDisplay& display, WindowId window, const journey::Action& action);

// Takes screenshots until the window shows `expected` or `patience` is up;
// the comparison of the last one.
Comparison await_expected(const VirtualDisplay& display, WindowId window, const Expected& expected,
                          const std::filesystem::path& png, std::chrono::seconds patience);

// How long the program may take to come to rest after an action: the
// opening screen plays for some 15 s before the menu.
std::chrono::seconds patience_after(const journey::Action& action);

}  // namespace glyvanta::window_test
