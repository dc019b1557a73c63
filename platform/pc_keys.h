// The PC keyboard's facts that every host shares: the keys that reach the
// program other than as typed text, with the codes the BIOS hands over, and
// the size of its type-ahead buffer.  Each host maps its own key names onto
// this one table.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace glyvanta::platform {

// Keys the BIOS holds before the program takes them; one more is dropped.
constexpr std::size_t type_ahead_size = 15;

struct PcKey {
    Key key;
    // The key's name as the UI Events standard spells it (what a browser
    // reports as the key of a key press).
    std::string_view name;
    KeyCode code;
};

// Enter, Esc, Backspace and Tab have character codes (their scan codes ride
// along); the others are extended keys: character code 0 and the scan code.
// The keypad's keys while Num Lock is off are the cursor block's.
inline constexpr PcKey pc_keys[] = {
    {Key::enter, "Enter", {13, 28}},
    {Key::escape, "Escape", {27, 1}},
    {Key::backspace, "Backspace", {8, 14}},
    {Key::tab, "Tab", {9, 15}},
    {Key::f1, "F1", {0, 59}},
    {Key::f2, "F2", {0, 60}},
    {Key::f3, "F3", {0, 61}},
    {Key::f4, "F4", {0, 62}},
    {Key::f5, "F5", {0, 63}},
    {Key::f6, "F6", {0, 64}},
    {Key::f7, "F7", {0, 65}},
    {Key::f8, "F8", {0, 66}},
    {Key::f9, "F9", {0, 67}},
    {Key::f10, "F10", {0, 68}},
    {Key::home, "Home", {0, 71}},
    {Key::up, "ArrowUp", {0, 72}},
    {Key::page_up, "PageUp", {0, 73}},
    {Key::left, "ArrowLeft", {0, 75}},
    {Key::right, "ArrowRight", {0, 77}},
    {Key::end, "End", {0, 79}},
    {Key::down, "ArrowDown", {0, 80}},
    {Key::page_down, "PageDown", {0, 81}},
    {Key::insert, "Insert", {0, 82}},
    {Key::del, "Delete", {0, 83}},
};

// The key of that name, if the table has it.
constexpr std::optional<Key> key_named(std::string_view name) {
    for (const PcKey& entry : pc_keys)
        if (entry.name == name) return entry.key;
    return std::nullopt;
}

}  // namespace glyvanta::platform
