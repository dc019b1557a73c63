// The figures of the real window: the glyvanta program under its own Xvfb,
// watched from outside through /proc and the X server.
#pragma once

#include <string>
#include <vector>

#include "bench/table.h"

namespace glyvanta::bench {

// Starts Xvfb and the window program, plays the user's journey in it, and
// measures on the way.
std::vector<Row> window_rows();
// The same rows, each saying why it was not measured.
std::vector<Row> window_rows_left_out(const std::string& reason);

// The reference of the window session's memory: the same journey on the
// headless host, in a run of this program started with `session_peak_option`,
// which prints what `peak_of_headless_session` returns.
constexpr const char* session_peak_option = "--peak-of-headless-session";
long peak_of_headless_session();

}  // namespace glyvanta::bench
