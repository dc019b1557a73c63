/*
 * Turns measured figures into text and prints them as one pipe-ruled table on standard output.
 * print_table goes over the rows twice, first for the widest cell of each column and then to pad
 * and print, so nothing is printed until every row is known. The formatting helpers supply strings
 * for a row's cells.
 */
#include "bench/table.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include <sched.h>

namespace glyvanta::bench {

std::string format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string duration(double seconds) {
    // The unit follows the size in seconds: 0.0025 is past the first limit but below 1, so it
    // reads "2.50 ms".
    if (seconds < 1e-3) return format("%.1f µs", seconds * 1e6);
    if (seconds < 1.0) return format("%.2f ms", seconds * 1e3);
    return format("%.2f s", seconds);
}

namespace {

// Display width of UTF-8 text: one column per character.
std::size_t columns(const std::string& text) {
    // Continuation bytes (10xxxxxx) are skipped, so "≤ 2 %" counts as 5 columns although it takes
    // 7 bytes.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string verdict(const Row& row) {
    // An empty `met` means no verdict, which must stay distinct from a missed goal.
    if (!row.met) return "";
    return *row.met ? "met" : "MISSED";
}

}  // namespace

void print_table(const std::vector<Row>& rows) {
    const std::vector<std::string> heads = {"Figure", "Measured", "Reference", "Ratio", "Goal", ""};
    auto cells = [](const Row& row) {
        return std::vector<std::string>{row.figure, row.measured, row.reference, row.ratio, row.goal, verdict(row)};
    };
    std::vector<std::size_t> width(heads.size());
    for (std::size_t c = 0; c < heads.size(); ++c) width[c] = columns(heads[c]);
    for (const Row& row : rows) {
        auto line = cells(row);
        for (std::size_t c = 0; c < line.size(); ++c) width[c] = std::max(width[c], columns(line[c]));
    }
    auto print_line = [&](const std::vector<std::string>& line) {
        std::string text = "|";
        for (std::size_t c = 0; c < line.size(); ++c)
            text += " " + line[c] + std::string(width[c] - columns(line[c]), ' ') + " |";
        std::puts(text.c_str());
    };
    print_line(heads);
    std::string rule = "|";
    // Two dashes more than the width cover the space on either side of a cell.
    for (std::size_t w : width) rule += std::string(w + 2, '-') + "|";
    std::puts(rule.c_str());
    for (const Row& row : rows) print_line(cells(row));
}

std::string machine() {
    std::string model = "unknown processor";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);) {
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    cpu_set_t usable;
    // Counts the processors this process may be scheduled on, not those installed; 0 when the mask
    // cannot be read.
    int cores = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 0;
    return model + ", " + std::to_string(cores) + " cores (nproc)";
}

}  // namespace glyvanta::bench
