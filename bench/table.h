// The one table that make bench prints: each figure beside its reference,
// measured in the same run, their ratio and the goal.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glyvanta::bench {

struct Row {
    std::string figure;
    std::string measured;
    std::string reference;
    std::string ratio;
    std::string goal;
    // Whether the goal is met; empty when the figure has no goal or was not
    // measured.
    std::optional<bool> met;
};

std::string format(const char* format, double value);
// A duration in seconds, in the unit that suits it (µs, ms or s).
std::string duration(double seconds);

void print_table(const std::vector<Row>& rows);

// The processor this runs on and the number of its cores.
std::string machine();

}  // namespace glyvanta::bench
