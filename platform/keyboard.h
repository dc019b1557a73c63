// The keyboard as the program sees it: keys turned into the codes a PC
// keyboard hands over, and typed into the type-ahead buffer.  Hosts translate
// their own key events onto these; nothing here knows any windowing library.
#pragma once

#include <cstdint>
#include <string_view>

namespace glyvanta::platform {

// The keys that are not typed characters.
enum class Key {
    enter,
    escape,
    backspace,
    tab,
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
};

// What a key puts into the type-ahead buffer: its character code, or 0 and
// its PC scan code for an extended key.
struct KeyCode {
    std::uint8_t ascii;
    std::uint8_t scan;
    bool operator==(const KeyCode&) const = default;
};

KeyCode key_code(Key key);

// The code page 437 code of a typed character (a Unicode code point):
// printable ASCII as itself, other characters as their code 128 … 255 where
// the code page has them.  0 when it has none: such a character is dropped.
std::uint8_t cp437_code(char32_t character);

// Puts a key into the type-ahead buffer; false when the buffer is full.
bool press_key(Key key);

// Types one character (a Unicode code point) that has a code; another is dropped.
void type_character(char32_t character);

// Types every character of UTF-8 text (as a window's text input delivers
// it) that has a code; the others, and malformed bytes, are dropped.
void type_text(std::string_view utf8);

}  // namespace glyvanta::platform
