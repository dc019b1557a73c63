// Crafted database files for the glyvanta-db tests, and the tool run in
// process with its output captured.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbtool/db_tool.h"
#include "tests/support/file_text.h"

namespace glyvanta::test_support {

// A record as teaching writes it: the character, "=", 625 cells, CR LF.
// The cells follow a pattern of ink, background and unreached cells that
// differs from one `seed` to the next.
inline std::string teaching_record(char character, int seed) {
    std::string record{character, '='};
    for (int k = 0; k < 625; ++k) {
        const int v = (k * (seed + 3) + seed) % 7;
        record += v < 3 ? '1' : v < 6 ? '0' : '\0';
    }
    return record + "\r\n";
}

// Three records, A, B and 7, at offsets 0, 629 and 1258.
inline std::string three_records() {
    return teaching_record('A', 1) + teaching_record('B', 2) + teaching_record('7', 3);
}

inline void write_file(const std::string& name, const std::string& bytes) { write_file_text(name, bytes); }

inline std::string read_file(const std::string& name) { return file_text(name); }

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

inline ToolRun run_tool(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = dbtool::run(args, out, err);
    return {status, out.str(), err.str()};
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace glyvanta::test_support
