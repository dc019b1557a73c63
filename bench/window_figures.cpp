#include "bench/window_figures.h"

namespace glyvanta::bench {

namespace {

const char* const idle_screens[] = {"main menu", "workbench", "help screen"};

}  // namespace

std::vector<Row> window_rows_left_out(const std::string& reason) {
    std::vector<Row> rows;
    for (const char* screen : idle_screens)
        rows.push_back({std::string("Idle processor time, ") + screen + ", 10 s", reason, "", "", "≤ 2 % of a core",
                        std::nullopt});
    rows.push_back({"Start to first presented frame", reason, "", "", "", std::nullopt});
    rows.push_back({"Peak resident memory, whole session", reason, "", "", "", std::nullopt});
    return rows;
}

std::vector<Row> window_rows() { return window_rows_left_out("not measured yet"); }

}  // namespace glyvanta::bench
