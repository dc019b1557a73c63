/*
 * Times recognition, capture, brush stamps and a whole scripted session within this process, and
 * builds their table rows. Apart from the session, the timed program code works on the global
 * state that open_workbench_with_drawing leaves behind, so that call must come before the
 * benchmarks run. Times and counters reach headless_rows by benchmark name. Peak memory takes
 * another path: recognition_peaks starts a fresh process for each database and reads one number
 * from its output.
 */
#include "bench/headless_figures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

#include "bench/scene.h"
#include "hosts/headless/headless_host.h"
#include "platform/platform.h"
#include "recog/recog.h"
#include "recog/state.h"
#include "shell/shell.h"
#include "tests/support/temp_work_dir.h"
#include "tests/window/journey.h"

namespace glyvanta::bench {

namespace {

std::string size_name(int records) { return std::to_string(records); }

void recognise(benchmark::State& state, std::filesystem::path dir) {
    // recog_char takes no path, so the current directory selects the database.
    std::filesystem::current_path(dir);
    for (auto _ : state) recog_char();
    // write_database stored this same drawing as the last record, under 'L', so that is the answer
    // expected. It is checked once, after the last iteration.
    state.counters["recognised"] = recognized_char == 'L' ? 1 : 0;
}

void read_floor(benchmark::State& state, std::filesystem::path file) {
    for (auto _ : state) benchmark::DoNotOptimize(read_twice_counting(file));
}

void capture(benchmark::State& state) {
    const Rect scan = draw_scan();
    for (auto _ : state) {
        // find_boundary runs before scale_char, the same order in which write_database captures
        // the drawing.
        find_boundary(scan.left, scan.right, scan.top, scan.bottom);
        scale_char();
        // The results stay in global variables; this makes the compiler treat them as read, so
        // that their writes are not dropped from the timing.
        benchmark::ClobberMemory();
    }
}

// The least any capture that reads the colours back one at a time must do:
// read every pixel of the scan rectangle once.
void pixel_pass(benchmark::State& state) {
    const Rect scan = draw_scan();
    for (auto _ : state) {
        int ink = 0;
        for (std::int16_t py = scan.top; py <= scan.bottom; ++py)
            for (std::int16_t px = scan.left; px <= scan.right; ++px) ink += getpixel(px, py) == 8;
        benchmark::DoNotOptimize(ink);
    }
}

void stamp(benchmark::State& state) {
    setcolor(8);
    // Each stamp lands on the same spot, so later iterations repaint the same pixels.
    for (auto _ : state) stamp_at(150, 160);
}

// The whole journey on the headless host, from a fresh start in an empty
// directory; its virtual time is mostly the program's own pauses.
void session(benchmark::State& state) {
    double virtual_ms = 0;
    bool finished = true;
    for (auto _ : state) {
        // Directory and host are made anew in each iteration, within the timing. The host is
        // declared second and is therefore destroyed before the directory.
        test_support::TempWorkDir dir;
        headless::HeadlessHost host;
        journey::play(host, journey::full_journey(), [](std::size_t, headless::HeadlessHost&) {});
        try {
            host.run_program();
        } catch (const headless::ScriptExhausted& stuck) {
            // SkipWithError marks the run as failed, and the reporter in main drops failed runs,
            // so the session's row stays without figures. The loop has to be left by hand after
            // it.
            state.SkipWithError(stuck.what());
            break;
        }
        // The virtual time is that of the last iteration, while finished holds only if every
        // iteration played its script to the end.
        virtual_ms = static_cast<double>(host.now());
        finished = finished && host.script_done();
    }
    state.counters["virtual_ms"] = virtual_ms;
    state.counters["finished"] = finished ? 1 : 0;
}

}  // namespace

void register_headless_benchmarks(const std::map<int, std::filesystem::path>& databases) {
    for (const auto& [records, dir] : databases) {
        // The names, such as "recognition/1000", are the keys headless_rows builds again with
        // size_name.
        benchmark::RegisterBenchmark(("recognition/" + size_name(records)).c_str(), recognise, dir)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("floor/" + size_name(records)).c_str(), read_floor, dir / "DataBase.dat")
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("capture", capture)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("pixel_pass", pixel_pass)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("stamp", stamp)->Unit(benchmark::kMicrosecond);
    // Last: a session starts the program afresh, which wipes the workbench.
    benchmark::RegisterBenchmark("session", session)->Unit(benchmark::kMillisecond);
}

// Runs in the child process. The drawing comes first because recog_char needs something to
// recognise, and the returned peak includes the memory spent on it.
long peak_of_one_recognition(const std::filesystem::path& dir) {
    open_workbench_with_drawing();
    std::filesystem::current_path(dir);
    recog_char();
    return peak_resident_kib();
}

std::map<int, long> recognition_peaks(const std::map<int, std::filesystem::path>& databases) {
    std::map<int, long> peaks;
    // Resolved in this process, since within the command the link would no longer name this
    // program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const auto& [records, dir] : databases) {
        const std::string command = "'" + self + "' " + peak_option + " '" + dir.string() + "'";
        std::FILE* child = ::popen(command.c_str(), "r");
        long peak = -1;
        // The child prints its peak as a single number; anything else gives -1. The entry is
        // stored all the same, and headless_rows tests for values above 0.
        if (child && std::fscanf(child, "%ld", &peak) != 1) peak = -1;
        if (child) ::pclose(child);
        peaks[records] = peak;
    }
    return peaks;
}

std::vector<Row> headless_rows(const Results& results, const std::map<int, long>& peaks) {
    auto seconds = [&](const std::string& name) -> std::optional<double> {
        auto found = results.seconds.find(name);
        if (found == results.seconds.end()) return std::nullopt;
        return found->second;
    };
    // A missing benchmark or counter reads as 0, which the callers below take as not recognised or
    // not finished.
    auto counter = [&](const std::string& name, const std::string& key) {
        auto found = results.counters.find(name);
        if (found == results.counters.end() || !found->second.count(key)) return 0.0;
        return found->second.at(key);
    };
    std::vector<Row> rows;

    for (int records : {small_database, large_database}) {
        const std::string n = size_name(records);
        Row row{"Recognition, " + (records == small_database ? std::string("1,000") : std::string("32,767")) +
                    " records",
                "",
                "",
                "",
                records == large_database ? "≤ 2 × floor" : "",
                std::nullopt};
        auto program = seconds("recognition/" + n);
        auto floor = seconds("floor/" + n);
        if (program && floor) {
            const bool recognised = counter("recognition/" + n, "recognised") == 1;
            row.measured = duration(*program) + (recognised ? "" : " (L not recognised)");
            row.reference = duration(*floor) + " floor (read twice, count '=')";
            row.ratio = format("%.2f ×", *program / *floor);
            // Only the large database has a goal, and a run that missed the L gets no verdict. At
            // 30 ms against a floor of 20 ms the ratio is 1.50 ×, which meets it.
            if (records == large_database && recognised) row.met = *program / *floor <= 2.0;
        }
        rows.push_back(row);
    }

    {
        Row row{
            "Peak resident memory, program that recognises once", "", "", "", "no growth (≤ +256 KiB)", std::nullopt};
        auto small = peaks.find(small_database), large = peaks.find(large_database);
        if (small != peaks.end() && large != peaks.end() && small->second > 0 && large->second > 0) {
            row.measured = format("%.0f KiB at 32,767 records", static_cast<double>(large->second));
            row.reference = format("%.0f KiB at 1,000 records", static_cast<double>(small->second));
            // This row's ratio column holds a signed difference: 3,900 KiB against 3,840 KiB
            // prints as +60 KiB. A smaller peak on the large file also meets the goal.
            row.ratio = format("%+.0f KiB", static_cast<double>(large->second - small->second));
            // The kernel counts resident pages in batches: a little noise
            // aside, reading the records one at a time needs no more memory
            // for a larger file.
            row.met = large->second - small->second <= 256;
        }
        rows.push_back(row);
    }

    {
        Row row{"Capture (find_boundary + scale_char), full drawing", "", "", "", "< 0.2 ms", std::nullopt};
        auto program = seconds("capture");
        auto floor = seconds("pixel_pass");
        if (program && floor) {
            row.measured = duration(*program);
            row.reference = duration(*floor) + " (one getpixel pass over the area)";
            row.ratio = format("%.2f ×", *program / *floor);
            // Times are in seconds, so 0.2e-3 is the 0.2 ms of the goal.
            row.met = *program < 0.2e-3;
        }
        rows.push_back(row);
    }

    {
        constexpr double goal = 50000;
        Row row{"Brush stamps per second (24 circles each)", "", "", "", "≥ 50,000 /s", std::nullopt};
        if (auto per_stamp = seconds("stamp")) {
            // The benchmark gives seconds for one stamp, so its inverse is the rate: 10 µs a stamp
            // is 100,000 /s, or 2.0 × the goal.
            const double rate = 1.0 / *per_stamp;
            row.measured = format("%.0f /s", rate);
            row.reference = "the goal, 50,000 /s";
            row.ratio = format("%.1f ×", rate / goal);
            row.met = rate >= goal;
        }
        rows.push_back(row);
    }

    {
        Row row{"Scripted headless session, real time", "", "", "", "< 0.5 s", std::nullopt};
        if (auto real = seconds("session")) {
            const double virtual_s = counter("session", "virtual_ms") / 1000.0;
            const bool finished = counter("session", "finished") == 1;
            row.measured = duration(*real) + (finished ? "" : " (journey not finished)");
            row.reference = duration(virtual_s) + " of virtual time";
            // Well below 1 when the virtual clock outruns the real one: 0.1 s spent on 20 s of
            // virtual time gives 0.0050 ×.
            row.ratio = format("%.4f ×", *real / virtual_s);
            if (finished) row.met = *real < 0.5;
        }
        rows.push_back(row);
    }
    return rows;
}

}  // namespace glyvanta::bench
