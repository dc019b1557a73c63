// make bench: GLYVANTA's speed and memory, each figure beside its reference
// measured in the same run, printed as one table.  Google Benchmark's own
// options (--benchmark_filter=..., --benchmark_min_time=...) apply to the
// headless figures; --no-window leaves out the figures of the real window;
// --web-site=FOLDER measures the web page built there (make bench passes it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>

#include "bench/eval_figures.h"
#include "bench/append_figures.h"
#include "bench/headless_figures.h"
#include "bench/scene.h"
#include "bench/table.h"
#include "bench/web_figures.h"
#include "bench/window_figures.h"

namespace {

using namespace glyvanta::bench;

// Keeps what Google Benchmark measured instead of printing it.
class Collector : public benchmark::BenchmarkReporter {
public:
    // Only a reference is kept, so the Results must outlive the collector.
    explicit Collector(Results& results) : results_(results) {}
    // Returning false here would make the library stop before running anything.
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Means and other aggregates, failed runs and runs without iterations are passed over.
            // Their names then have no entry, and the row builders leave those figures blank.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            const std::string name = run.benchmark_name();
            // The accumulated time is in seconds whatever unit a benchmark asked for: 2 s over 400
            // iterations gives 0.005. With repetitions, the last one stays.
            results_.seconds[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            for (const auto& [key, counter] : run.counters) results_.counters[name][key] = counter.value;
            // Progress goes to stderr, which leaves stdout to the table.
            std::fprintf(stderr, "  measured %s\n", name.c_str());
        }
    }

private:
    Results& results_;
};

}  // namespace

int main(int argc, char** argv) {
    // The four child modes come before all other work, because anything done earlier would raise
    // the peak they report. Each prints only its number, which the parent process parses.
    if (argc == 3 && std::strcmp(argv[1], peak_option) == 0) {
        std::printf("%ld\n", peak_of_one_recognition(argv[2]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], eval_peak_option) == 0) {
        std::printf("%ld\n", peak_of_eval(argv[2]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], read_peak_option) == 0) {
        std::printf("%ld\n", peak_of_reading(argv[2]));
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], session_peak_option) == 0) {
        std::printf("%ld\n", peak_of_headless_session());
        return 0;
    }
    bool window = true;
    for (int k = 1; k < argc; ++k)
        if (std::strcmp(argv[k], "--no-window") == 0) window = false;
    // The web page's figures, when its site folder is given.
    std::filesystem::path web_site;
    constexpr const char web_option[] = "--web-site=";
    // sizeof counts the closing zero, hence the - 1: the option is 11 characters long, and
    // "--web-site=out" yields "out". If it is given twice, the last one counts.
    for (int k = 1; k < argc; ++k)
        if (std::strncmp(argv[k], web_option, sizeof web_option - 1) == 0) web_site = argv[k] + sizeof web_option - 1;
    benchmark::Initialize(&argc, argv);

    const std::filesystem::path work = make_temp_dir("glyvanta-bench");
    std::fprintf(stderr, "glyvanta_bench: databases in %s\n", work.c_str());
    // Must precede write_database, which captures its final record from this drawing.
    open_workbench_with_drawing();
    std::map<int, std::filesystem::path> databases;
    for (int records : {small_database, large_database}) {
        databases[records] = work / std::to_string(records);
        std::filesystem::create_directory(databases[records]);
        write_database(databases[records], records);
    }

    const std::map<int, long> peaks = recognition_peaks(databases);
    Results results;
    const EvalPeaks eval_peak = eval_peaks(databases[large_database] / "DataBase.dat");
    // Held in an optional so that the tmpfs can be unmounted at a chosen point below, not only at
    // the end of main.
    std::optional<AppendPlaces> appends(work);
    // First: the headless figures end with a session, which starts the program afresh.
    register_append_benchmarks(appends->folders());
    register_headless_benchmarks(databases);
    register_eval_benchmarks(databases);
    Collector collector(results);
    benchmark::RunSpecifiedBenchmarks(&collector);
    // The benchmarks move the current directory into folders below work; this steps out before
    // those are unmounted and deleted.
    std::filesystem::current_path(work.parent_path());

    std::vector<Row> rows = headless_rows(results, peaks);
    for (Row& row : eval_rows(results, eval_peak)) rows.push_back(row);
    for (Row& row : append_rows(results, appends->folders())) rows.push_back(row);
    // The tmpfs has to be gone before remove_all, which cannot remove a folder that is still a
    // mount point.
    appends.reset();
    for (Row& row : window ? window_rows() : window_rows_left_out("left out (--no-window)")) rows.push_back(row);
    {
        const auto native = results.seconds.find("recognition/" + std::to_string(large_database));
        // Empty when a filter left the recognition benchmark out, so web_rows is told that there
        // is no native time.
        const std::optional<double> native_s = native == results.seconds.end() ? std::nullopt
                                                                               : std::optional<double>(native->second);
        for (Row& row : web_site.empty() ? web_rows_left_out("left out (no --web-site=)")
                                         : web_rows(web_site, databases[large_database] / "DataBase.dat", native_s))
            rows.push_back(row);
    }
    // Only now, since web_rows above is still given the large database.
    std::filesystem::remove_all(work);

    std::printf("GLYVANTA benchmarks on %s\n\n", machine().c_str());
    print_table(rows);
    // A missed goal shows in the table alone; the exit status stays 0.
    return 0;
}
