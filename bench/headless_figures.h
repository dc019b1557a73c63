// The figures measured on the headless host, in this process.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/table.h"

namespace glyvanta::bench {

// The two database sizes that recognition is measured over.
constexpr int small_database = 1000;
constexpr int large_database = 32767;

// Time per iteration (seconds) and the counters of each benchmark, by name.
struct Results {
    std::map<std::string, double> seconds;
    std::map<std::string, std::map<std::string, double>> counters;
};

// Registers the benchmarks with Google Benchmark; `databases` holds a
// directory with a DataBase.dat for each size.
void register_headless_benchmarks(const std::map<int, std::filesystem::path>& databases);

// The peak resident memory, in KiB, of a fresh run of this program that
// draws the workbench and recognises once over each database.  The run is
// this program started again with `peak_option` and the directory.
constexpr const char* peak_option = "--peak-of-recognition";
std::map<int, long> recognition_peaks(const std::map<int, std::filesystem::path>& databases);
// What such a run does; returns the peak.
long peak_of_one_recognition(const std::filesystem::path& dir);

std::vector<Row> headless_rows(const Results& results, const std::map<int, long>& peaks);

}  // namespace glyvanta::bench
