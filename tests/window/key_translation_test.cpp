#include <gtest/gtest.h>

#if defined(GLYVANTA_WINDOW_HOST)

#include "hosts/window/key_translation.h"

namespace glyvanta::window {
namespace {

struct PressCase {
    SDL_Keycode sym;
    Uint16 mod;
    std::optional<platform::KeyCode> code;  // as the program receives it
};

// The code a press puts into the type-ahead buffer, if any.
std::optional<platform::KeyCode> code_of(SDL_Keycode sym, Uint16 mod) {
    const std::optional<platform::Key> key = program_key(sym, mod);
    if (!key) return std::nullopt;
    return platform::key_code(*key);
}

TEST(KeyTranslation, WindowKeysReachTheProgramWithThePcCodes) {
    const PressCase cases[] = {
        {SDLK_RETURN, KMOD_NONE, platform::KeyCode{13, 28}},
        {SDLK_KP_ENTER, KMOD_NUM, platform::KeyCode{13, 28}},
        {SDLK_RETURN, KMOD_LSHIFT, platform::KeyCode{13, 28}},
        {SDLK_ESCAPE, KMOD_NONE, platform::KeyCode{27, 1}},
        {SDLK_BACKSPACE, KMOD_NONE, platform::KeyCode{8, 14}},
        {SDLK_TAB, KMOD_NONE, platform::KeyCode{9, 15}},
        {SDLK_F1, KMOD_NONE, platform::KeyCode{0, 59}},
        {SDLK_F10, KMOD_NONE, platform::KeyCode{0, 68}},
        {SDLK_HOME, KMOD_NONE, platform::KeyCode{0, 71}},
        {SDLK_UP, KMOD_NUM, platform::KeyCode{0, 72}},
        {SDLK_PAGEUP, KMOD_NONE, platform::KeyCode{0, 73}},
        {SDLK_LEFT, KMOD_NONE, platform::KeyCode{0, 75}},
        {SDLK_RIGHT, KMOD_NONE, platform::KeyCode{0, 77}},
        {SDLK_END, KMOD_NONE, platform::KeyCode{0, 79}},
        {SDLK_DOWN, KMOD_NONE, platform::KeyCode{0, 80}},
        {SDLK_PAGEDOWN, KMOD_NONE, platform::KeyCode{0, 81}},
        {SDLK_INSERT, KMOD_NONE, platform::KeyCode{0, 82}},
        {SDLK_DELETE, KMOD_NONE, platform::KeyCode{0, 83}},
        // The keypad moves the cursor while Num Lock is off ...
        {SDLK_KP_8, KMOD_NONE, platform::KeyCode{0, 72}},
        {SDLK_KP_7, KMOD_NONE, platform::KeyCode{0, 71}},
        {SDLK_KP_PERIOD, KMOD_NONE, platform::KeyCode{0, 83}},
        // ... and types digits, which come as text, while it is on.
        {SDLK_KP_8, KMOD_NUM, std::nullopt},
        // Typed characters and keys the PC keyboard has no code for here.
        {SDLK_a, KMOD_NONE, std::nullopt},
        {SDLK_F11, KMOD_NONE, std::nullopt},
        {SDLK_LSHIFT, KMOD_LSHIFT, std::nullopt},
        // Alt+Enter is the full-screen switch, no key.
        {SDLK_RETURN, KMOD_LALT, std::nullopt},
        {SDLK_KP_ENTER, KMOD_RALT, std::nullopt},
    };
    for (const PressCase& c : cases) {
        const std::optional<platform::KeyCode> code = code_of(c.sym, c.mod);
        ASSERT_EQ(code.has_value(), c.code.has_value()) << "key " << c.sym << " mod " << c.mod;
        if (code) {
            EXPECT_EQ(code->ascii, c.code->ascii) << "key " << c.sym;
            EXPECT_EQ(code->scan, c.code->scan) << "key " << c.sym;
        }
    }
}

TEST(KeyTranslation, OnlyAltEnterSwitchesTheFullScreen) {
    EXPECT_TRUE(full_screen_switch(SDLK_RETURN, KMOD_LALT));
    EXPECT_TRUE(full_screen_switch(SDLK_KP_ENTER, KMOD_RALT | KMOD_NUM));
    EXPECT_FALSE(full_screen_switch(SDLK_RETURN, KMOD_NONE));
    EXPECT_FALSE(full_screen_switch(SDLK_RETURN, KMOD_LCTRL));
    EXPECT_FALSE(full_screen_switch(SDLK_F1, KMOD_LALT));
}

}  // namespace
}  // namespace glyvanta::window

#endif
