// Watching the real program from outside while it runs: its picture read
// straight from the X server, fast enough to catch a look that lasts a
// fraction of a second, and its processor time and wake-ups from /proc.
//
// Linux only, like the X harness it stands beside.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/window/x_harness.h"

namespace glyvanta::window_test {

// A connection of its own to the X server of a VirtualDisplay.
class WindowReader {
public:
    explicit WindowReader(const VirtualDisplay& display);
    ~WindowReader();
    WindowReader(const WindowReader&) = delete;
    WindowReader& operator=(const WindowReader&) = delete;

    bool ok() const { return display_ != nullptr; }
    // The window's picture now (XGetImage: a few milliseconds).
    std::optional<Image> read(WindowId window) const;
    // Whether the pointer's left button is down now, as the server has it.
    bool left_button_down() const;
    // The window manager's close request, sent on this open connection and
    // in the server's hands when this returns: no connection to make first.
    bool close_window(WindowId window) const;

private:
    void* display_ = nullptr;  // the X11 Display*
};

// What /proc tells of a running process so far.
struct ProcessUse {
    // User and system time of all its threads, in seconds.
    double processor_s = 0;
    // Context switches (voluntary and involuntary) of the threads it has now.
    long wakeups = 0;
    // The same of its main thread alone, where the program's screens run.
    long main_wakeups = 0;
    // The main thread's voluntary switches: the times it went to sleep.
    long main_sleeps = 0;
};
ProcessUse process_use(pid_t pid);

// The time a process's main thread is waiting for in select (pselect6) just
// now, in microseconds, read from /proc (its system call and its memory);
// nothing when it is not in select, -1 when /proc does not tell (the
// process's memory may not be readable).
std::optional<long> select_wait_us(pid_t pid);

// The names of a process's threads, as /proc tells them now.
std::vector<std::string> thread_names(pid_t pid);

// The program itself where `pid` is the coreutils `timeout` that limits its
// time (Command::time_limit_s), else `pid`.
pid_t program_pid(pid_t pid);

}  // namespace glyvanta::window_test
