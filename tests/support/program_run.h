// Running a piece of the program under the headless host as a fresh program
// start finds it, for tests that enter a screen directly instead of going
// through the opening screen and the menu.
#pragma once

#include <functional>

#include "hosts/headless/headless_host.h"
#include "platform/host.h"
#include "shell/shell.h"

namespace glyvanta::test_support {

// Runs `body` on `host` from a fresh start (globals and platform reset).
// Returns the exit status when the body ends the program, 0 when it returns.
inline int run_on(headless::HeadlessHost& host, const std::function<void()>& body) {
    platform::install_host(&host);
    reset_globals();
    platform::reset();
    platform::mouse_driver_installed() = true;
    int status = 0;
    try {
        body();
    } catch (const headless::ProgramEnded& ended) {
        status = ended.status;
    } catch (...) {
        reset_globals();
        throw;
    }
    reset_globals();
    return status;
}

// Graphics up and the pointer shown and confined, as the program has them
// when the main menu first appears.
inline void start_platform() {
    init_graph();
    init_mouse();
    restrict_mouse();
}

}  // namespace glyvanta::test_support
