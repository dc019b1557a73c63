#include "bench/web_figures.h"

#include <cstdio>
#include <map>
#include <utility>

#if defined(GLYVANTA_WEB_BENCH)
#include "tests/web/web_journeys.h"
#endif

namespace glyvanta::bench {

namespace {

const char* const row_names[] = {
    "Web page: open to first frame (Chromium, local server)",
    "Web page: glyvanta.wasm, raw and gzipped",
    "Web page: glyvanta.js, raw and gzipped",
    "Recognition, 32,767 records, in the page (pauses left out)",
    "Web page at rest on the menu, renderer's processor time",
    "Web page at rest on the workbench, renderer's processor time",
    "Web page: second open, network off (service worker), to first frame",
    "Web page: Teach's write to the record stored (IndexedDB)",
    "Web page: a 100 MB database loaded, longest main-thread task",
    "Templates panel, 32,767 records: first open to its figures",
    "Templates panel, 32,767 records: a Teach's record stored to the figures",
};

// The Templates panel's steps whose longest main-thread task is measured
// (tests/web/panel_bench.js): the figure's name and the row's.
const std::pair<const char*, const char*> panel_steps[] = {
    {"open", "Templates panel, 32,767 records: longest main-thread task, open"},
    {"teach", "Templates panel, 32,767 records: longest main-thread task, Teach"},
    {"turn", "Templates panel, 32,767 records: longest main-thread task, next sheet page"},
    {"remove", "Templates panel, 32,767 records: longest main-thread task, remove"},
    {"restore", "Templates panel, 32,767 records: longest main-thread task, Restore"},
    {"why", "Templates panel, 32,767 records: longest main-thread task, Why?"},
    {"undo", "Templates panel, 32,767 records: longest main-thread task, Undo load"},
};
// The program's own part of that Teach, before its record is stored: no goal of the panel's.
const char* const program_teach_row = "Web page, 32,767 records: longest main-thread task, Teach until stored";

std::string kib(double bytes) { return format("%.1f KiB", bytes / 1024.0); }
// The longest main-thread task: the browser reports only tasks of 50 ms or more, so 0 is none of them.
std::string longest_task(double ms) { return ms > 0 ? format("%.0f ms", ms) : std::string("none of 50 ms or more"); }

}  // namespace

std::vector<Row> web_rows_left_out(const std::string& reason) {
    std::vector<Row> rows;
    for (const char* name : row_names) rows.push_back(Row{name, reason, "", "", "", std::nullopt});
    for (const auto& [step, name] : panel_steps) rows.push_back(Row{name, reason, "", "", "", std::nullopt});
    rows.push_back(Row{program_teach_row, reason, "", "", "", std::nullopt});
    return rows;
}

std::vector<Row> web_rows(const std::filesystem::path& site, const std::filesystem::path& database,
                          std::optional<double> native_recognition_s) {
#if defined(GLYVANTA_WEB_BENCH)
    const std::filesystem::path expected = database.parent_path() / "web-journeys";
    web_test::write_web_journeys(expected);
    const std::string command = "node '" GLYVANTA_SOURCE_DIR "/tests/web/bench.js' '" + site.string() + "' '" +
                                expected.string() + "' '" + database.string() + "'";
    std::fprintf(stderr, "  measuring the web page (about a minute)\n");
    std::FILE* output = popen(command.c_str(), "r");
    if (!output) return web_rows_left_out("left out (node did not start)");
    std::map<std::string, double> figures;
    char name[64];
    double value = 0;
    while (std::fscanf(output, "%63s %lf", name, &value) == 2) figures[name] = value;
    if (pclose(output) != 0 || !figures.count("panel_longest_undo_ms") || !figures.count("panel_small_longest_undo_ms"))
        return web_rows_left_out("not measured (tests/web/bench.js failed)");

    std::vector<Row> rows;
    rows.push_back(Row{row_names[0], format("%.0f ms", figures["first_frame_ms"]), "", "", "", std::nullopt});
    rows.push_back(Row{row_names[1], kib(figures["wasm_raw_bytes"]), kib(figures["wasm_gzipped_bytes"]) + " gzipped",
                       format("%.2f ×", figures["wasm_gzipped_bytes"] / figures["wasm_raw_bytes"]), "", std::nullopt});
    rows.push_back(Row{row_names[2], kib(figures["js_raw_bytes"]), kib(figures["js_gzipped_bytes"]) + " gzipped",
                       format("%.2f ×", figures["js_gzipped_bytes"] / figures["js_raw_bytes"]), "", std::nullopt});
    Row recognition{row_names[3], duration(figures["recognition_ms"] / 1000.0), "", "", "", std::nullopt};
    if (native_recognition_s) {
        recognition.reference = duration(*native_recognition_s) + " native";
        recognition.ratio = format("%.2f ×", figures["recognition_ms"] / 1000.0 / *native_recognition_s);
    }
    rows.push_back(recognition);
    const std::string over = format("over %.0f s", figures["rest_seconds"]);
    for (const auto& [row, key] : {std::pair{4, "menu_rest_share"}, std::pair{5, "workbench_rest_share"}}) {
        const double share = figures[key];
        rows.push_back(Row{row_names[row], format("%.1f %% of a core", 100 * share), over, "", "≤ 2 %", share <= 0.02});
    }
    const double offline_ms = figures["offline_first_frame_ms"];
    const std::string first_open = format("%.0f ms", figures["first_frame_ms"]) + " first open";
    rows.push_back(Row{row_names[6], format("%.0f ms", offline_ms), first_open, "", "≤ 100 ms", offline_ms <= 100});
    const double stored_ms = figures["teach_stored_ms"];
    rows.push_back(Row{row_names[7], format("%.1f ms", stored_ms), "", "",
                       "≤ 100 ms (the success message's first 100 ms)", stored_ms <= 100});
    const double longest_ms = figures["large_load_longest_task_ms"];
    rows.push_back(Row{row_names[8], longest_task(longest_ms),
                       format("%.1f MB", figures["large_load_bytes"] / 1e6) + " in " +
                           format("%.1f s", figures["large_load_ms"] / 1000),
                       "", "≤ 100 ms", longest_ms <= 100});
    // Each panel figure beside the same at the smaller database.
    const auto small = [&](const std::string& shown) {
        return format("%.0f records: ", figures["panel_small_records"]) + shown;
    };
    const double open_ms = figures["panel_open_ms"];
    const double progress_ms = figures["panel_progress_ms"];
    rows.push_back(Row{row_names[9], duration(open_ms / 1000.0),
                       (progress_ms >= 0 ? format("progress shown at %.0f ms; ", progress_ms) : "no progress shown; ") +
                           small(duration(figures["panel_small_open_ms"] / 1000.0)),
                       format("%.0f cores", figures["panel_cores"]), "≤ 2 s, with a progress sign",
                       open_ms <= 2000 && progress_ms >= 0 && progress_ms < open_ms});
    const double teach_ms = figures["panel_teach_ms"];
    rows.push_back(Row{row_names[10], format("%.0f ms", teach_ms),
                       small(format("%.0f ms", figures["panel_small_teach_ms"])), "", "≤ 100 ms",
                       teach_ms <= 100 && figures["panel_small_teach_ms"] <= 100});
    for (const auto& [step, row_name] : panel_steps) {
        const double ms = figures[std::string("panel_longest_") + step + "_ms"];
        const double small_ms = figures[std::string("panel_small_longest_") + step + "_ms"];
        rows.push_back(
            Row{row_name, longest_task(ms), small(longest_task(small_ms)), "", "≤ 50 ms", ms <= 50 && small_ms <= 50});
    }
    rows.push_back(Row{program_teach_row, longest_task(figures["panel_longest_program_teach_ms"]),
                       small(longest_task(figures["panel_small_longest_program_teach_ms"])), "", "", std::nullopt});
    return rows;
#else
    (void)site;
    (void)database;
    (void)native_recognition_s;
    return web_rows_left_out("left out (no window host in this build)");
#endif
}

}  // namespace glyvanta::bench
