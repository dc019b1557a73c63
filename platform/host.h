// What the platform asks of the host that stands under it: a display, a
// clock, input and a console.  Three hosts exist, the desktop window, the
// web page and the headless twin the tests drive; the program's own code
// never sees any of them.
//
// What hosts and tests read from the platform or feed into it (the
// framebuffer, the pointer the driver draws, the type-ahead buffer, PNG
// pictures of the screen) is in platform/exchange.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace glyvanta::platform {

// The device pointer as the host sees it, in screen pixels (already mapped
// from window coordinates, but not yet confined by the driver), and the
// buttons held, as the bits mouse_left_button, mouse_right_button and
// mouse_middle_button.
struct PointerSample {
    int x = 0;
    int y = 0;
    std::uint16_t buttons = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // Brings the display up.  Returns an empty string on success, otherwise
    // the reason, which the program shows after "Graphics error: ".
    virtual std::string start_graphics() = 0;
    // Gives the display back (closegraph); the picture disappears.
    virtual void stop_graphics() = 0;

    // Milliseconds since some fixed start.
    virtual std::uint64_t now_ms() = 0;
    // Blocks for `ms` milliseconds; window events are handled and the picture
    // presented meanwhile, keys typed go into the type-ahead buffer.
    virtual void pause(std::uint32_t ms) = 0;
    // Handles what is pending without blocking.
    virtual void pump() = 0;
    // Blocks until some input arrives or `max_ms` have passed.
    virtual void wait_input(std::uint32_t max_ms) = 0;
    // The driver's own working at every position poll (function 3).
    virtual void poll_tick() = 0;
    // Called between the blocks of long file work, where nothing else is
    // handled: when the user has asked the program to close, ends it as the
    // close button does in a pause.  Cheap enough for every block.
    virtual void end_if_quit_asked() {}
    // Around each opening of one of the program's data files (name bare, in
    // the current directory): before the open, a host whose files are kept
    // elsewhere brings the file here as it stands there, and for an append
    // holds it for this program alone; once no data file is open any more,
    // it keeps there what was appended and lets go of the file.
    virtual void file_opening(const char* name, bool appending) {
        (void)name;
        (void)appending;
    }
    virtual void file_closed() {}
    // The pointer device now.
    virtual PointerSample pointer() = 0;
    // Whether the program waits for a key: told when its keyboard polls find
    // none (true) and when a key is there for it (false), again and again
    // while it waits.  A host without a keyboard of its own offers one then.
    virtual void key_wait(bool /*waiting*/) {}
    // Words for a screen reader, as the program shows them: the name of a
    // screen as it appears (`screen`), or the text of a message.
    virtual void announce(std::string_view /*text*/, bool /*screen*/) {}

    // Console text (standard output).
    virtual void console_write(std::string_view text) = 0;
    // One key from the terminal, raw and without echo; -1 at end of input.
    virtual int console_read_key() = 0;
    // Ends the program with `status`.  Open streams are already flushed.
    [[noreturn]] virtual void end_program(int status) = 0;
};

// The host in use; the platform calls it for everything outside itself.
void install_host(Host* host);
Host& host();
// Whether a host is installed (glyvanta-db runs without one).
bool host_installed();

}  // namespace glyvanta::platform
