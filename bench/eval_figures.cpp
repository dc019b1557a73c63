#include "bench/eval_figures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/scene.h"
#include "dbtool/eval.h"

namespace glyvanta::bench {

namespace {

// The bytes of one record's two bit planes.
constexpr double plane_bytes = dbtool::TemplatePlanes::record_words * sizeof(std::uint64_t);

// The least any evaluation must do: read the file once, here in blocks with
// plain stdio, counting its '=' bytes.
std::size_t read_once_counting(const std::filesystem::path& file) {
    std::FILE* stream = std::fopen(file.c_str(), "rb");
    if (!stream) return 0;
    static char buffer[1 << 16];
    std::size_t count = 0;
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;)
        for (std::size_t k = 0; k < got; ++k) count += buffer[k] == '=';
    std::fclose(stream);
    return count;
}

// eval on `threads` threads (0: one for each core).
void eval(benchmark::State& state, std::filesystem::path file, unsigned threads) {
    for (auto _ : state) benchmark::DoNotOptimize(dbtool::evaluate_file(file.string(), threads).recognised);
}

void read_once(benchmark::State& state, std::filesystem::path file) {
    for (auto _ : state) benchmark::DoNotOptimize(read_once_counting(file));
}

std::string records_name(int records) { return records == small_database ? "1,000" : "32,767"; }

long peak_of_child(const char* option, const std::filesystem::path& file) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + self + "' " + option + " '" + file.string() + "'";
    std::FILE* child = ::popen(command.c_str(), "r");
    long peak = -1;
    if (child && std::fscanf(child, "%ld", &peak) != 1) peak = -1;
    if (child) ::pclose(child);
    return peak;
}

}  // namespace

void register_eval_benchmarks(const std::map<int, std::filesystem::path>& databases) {
    for (const auto& [records, dir] : databases) {
        const std::string n = std::to_string(records);
        benchmark::RegisterBenchmark(("eval/" + n).c_str(), eval, dir / "DataBase.dat", 0u)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (records == large_database)
            benchmark::RegisterBenchmark("eval_one_core", eval, dir / "DataBase.dat", 1u)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        benchmark::RegisterBenchmark(("read_once/" + n).c_str(), read_once, dir / "DataBase.dat")
            ->Unit(benchmark::kMillisecond);
    }
}

long peak_of_eval(const std::filesystem::path& file) {
    benchmark::DoNotOptimize(dbtool::evaluate_file(file.string()).recognised);
    return peak_resident_kib();
}

long peak_of_reading(const std::filesystem::path& file) {
    benchmark::DoNotOptimize(read_once_counting(file));
    return peak_resident_kib();
}

EvalPeaks eval_peaks(const std::filesystem::path& file) {
    return EvalPeaks{peak_of_child(eval_peak_option, file), peak_of_child(read_peak_option, file)};
}

std::vector<Row> eval_rows(const Results& results, const EvalPeaks& peaks) {
    std::vector<Row> rows;
    const unsigned cores = std::thread::hardware_concurrency();
    for (int records : {small_database, large_database}) {
        const std::string n = std::to_string(records);
        Row row{"glyvanta-db eval, " + records_name(records) + " records (" + std::to_string(cores) + " cores)",
                "",
                "",
                "",
                records == large_database ? "≤ 1 s" : "",
                std::nullopt};
        // Google Benchmark names a figure measured in real time so.
        const auto eval_s = results.seconds.find("eval/" + n + "/real_time");
        const auto floor_s = results.seconds.find("read_once/" + n);
        if (eval_s != results.seconds.end() && floor_s != results.seconds.end()) {
            row.measured = duration(eval_s->second);
            row.reference = duration(floor_s->second) + " floor (read the file once)";
            row.ratio = format("%.1f ×", eval_s->second / floor_s->second);
            if (records == large_database) row.met = eval_s->second <= 1.0;
        }
        rows.push_back(row);
    }
    {
        Row row{"glyvanta-db eval, 32,767 records, one core", "", "", "", "", std::nullopt};
        const auto one = results.seconds.find("eval_one_core/real_time");
        const auto all = results.seconds.find("eval/" + std::to_string(large_database) + "/real_time");
        if (one != results.seconds.end() && all != results.seconds.end()) {
            row.measured = duration(one->second);
            row.reference = duration(all->second) + " on " + std::to_string(cores) + " cores";
            row.ratio = format("%.1f ×", one->second / all->second);
        }
        rows.push_back(row);
    }
    // Beyond the planes, eval holds 16 bytes a record, its answer and its
    // neighbourhood (10 % of the planes), the records' characters and its
    // threads' stacks: the goal allows 15 % more than the planes.
    Row row{"Peak memory of eval beyond reading, 32,767 records", "", "", "", "≤ 1.15 × the planes", std::nullopt};
    if (peaks.eval > 0 && peaks.reading > 0) {
        const double planes_kib = plane_bytes * large_database / 1024.0;
        const double extra = static_cast<double>(peaks.eval - peaks.reading);
        row.measured = format("%.0f KiB", extra);
        row.reference = format("%.0f KiB of bit planes", planes_kib);
        row.ratio = format("%.2f ×", extra / planes_kib);
        row.met = extra <= 1.15 * planes_kib;
    }
    rows.push_back(row);
    return rows;
}

}  // namespace glyvanta::bench
