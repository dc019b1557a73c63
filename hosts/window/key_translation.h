// What a key pressed in the window means: the full-screen switch, a key for
// the program, or nothing (typed characters reach the program as text).
#pragma once

#include <SDL_keycode.h>

#include <optional>

#include "platform/keyboard.h"

namespace glyvanta::window {

struct KeyMapping {
    SDL_Keycode sdl;
    platform::Key key;
};

// The keys that reach the program other than as typed text.
inline constexpr KeyMapping key_mappings[] = {
    {SDLK_RETURN, platform::Key::enter},
    {SDLK_KP_ENTER, platform::Key::enter},
    {SDLK_ESCAPE, platform::Key::escape},
    {SDLK_BACKSPACE, platform::Key::backspace},
    {SDLK_TAB, platform::Key::tab},
    {SDLK_F1, platform::Key::f1},
    {SDLK_F2, platform::Key::f2},
    {SDLK_F3, platform::Key::f3},
    {SDLK_F4, platform::Key::f4},
    {SDLK_F5, platform::Key::f5},
    {SDLK_F6, platform::Key::f6},
    {SDLK_F7, platform::Key::f7},
    {SDLK_F8, platform::Key::f8},
    {SDLK_F9, platform::Key::f9},
    {SDLK_F10, platform::Key::f10},
    {SDLK_HOME, platform::Key::home},
    {SDLK_UP, platform::Key::up},
    {SDLK_PAGEUP, platform::Key::page_up},
    {SDLK_LEFT, platform::Key::left},
    {SDLK_RIGHT, platform::Key::right},
    {SDLK_END, platform::Key::end},
    {SDLK_DOWN, platform::Key::down},
    {SDLK_PAGEDOWN, platform::Key::page_down},
    {SDLK_INSERT, platform::Key::insert},
    {SDLK_DELETE, platform::Key::del},
};

// The keypad's second meaning while Num Lock is off (with it on, the keypad
// types digits and a point, which arrive as text).
inline constexpr KeyMapping keypad_mappings[] = {
    {SDLK_KP_7, platform::Key::home},     {SDLK_KP_8, platform::Key::up},        {SDLK_KP_9, platform::Key::page_up},
    {SDLK_KP_4, platform::Key::left},     {SDLK_KP_6, platform::Key::right},     {SDLK_KP_1, platform::Key::end},
    {SDLK_KP_2, platform::Key::down},     {SDLK_KP_3, platform::Key::page_down}, {SDLK_KP_0, platform::Key::insert},
    {SDLK_KP_PERIOD, platform::Key::del},
};

// Alt+Enter switches between the window and the full screen; the program
// never sees it.
constexpr bool full_screen_switch(SDL_Keycode sym, Uint16 mod) {
    return (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT) != 0;
}

// The key a press hands the program, if it is one of the keys above.
constexpr std::optional<platform::Key> program_key(SDL_Keycode sym, Uint16 mod) {
    if (full_screen_switch(sym, mod)) return std::nullopt;
    for (const KeyMapping& mapping : key_mappings)
        if (mapping.sdl == sym) return mapping.key;
    if ((mod & KMOD_NUM) == 0) {
        for (const KeyMapping& mapping : keypad_mappings)
            if (mapping.sdl == sym) return mapping.key;
    }
    return std::nullopt;
}

}  // namespace glyvanta::window
