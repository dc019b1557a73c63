// The window host's console: the terminal the program was started from.
// Text goes to standard output; a key is read from the terminal raw and
// without echo, as the graphics failure's "Press any key to halt:" waits.
#pragma once

#include <string_view>

namespace glyvanta::window {

// Writes `text` to standard output at once.
void terminal_write(std::string_view text);

// One key from the terminal, raw and without echo, with the terminal's
// settings put back afterwards.  Input that is no terminal gives one byte;
// at its end, -1 at once.
int terminal_read_key();

}  // namespace glyvanta::window
