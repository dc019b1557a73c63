// Inside the platform: each of its parts puts its own state back as a fresh
// program start finds it, and platform::reset() (platform/exchange.h) calls
// them all.  Not for the program's code.
#pragma once

namespace glyvanta::platform::detail {

// The graphics surface (graphics.cpp): a blank screen, graphics off, the
// full-screen viewport and the initial drawing settings.
void reset_surface();
// The text renderer (text.cpp): the default font, horizontal, size 1.
void reset_text();
// The console (console.cpp): an empty type-ahead buffer and console line,
// the random generator at its first value.
void reset_console();
// The mouse driver (mouse_driver.cpp): installed, the pointer hidden and
// not yet confined.
void reset_mouse_driver();

}  // namespace glyvanta::platform::detail
