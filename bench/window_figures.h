// The figures of the real window: the glyvanta program under its own Xvfb,
// watched from outside through /proc and the X server.
#pragma once

#include <string>
#include <vector>

#include "bench/table.h"

namespace glyvanta::bench {

std::vector<Row> window_rows();
// The same rows, each saying why it was not measured.
std::vector<Row> window_rows_left_out(const std::string& reason);

}  // namespace glyvanta::bench
