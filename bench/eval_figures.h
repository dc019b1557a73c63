// glyvanta-db eval's figures: leave-one-out over the bench's databases beside
// the floor of reading the file once, and its memory beside its bit planes.
#pragma once

#include <filesystem>
#include <map>
#include <vector>

#include "bench/headless_figures.h"
#include "bench/table.h"

namespace glyvanta::bench {

void register_eval_benchmarks(const std::map<int, std::filesystem::path>& databases);

// The peak resident memory, in KiB, of a fresh run of this program that
// evaluates the database once (`eval_peak_option`) or only reads it once
// (`read_peak_option`).
constexpr const char* eval_peak_option = "--peak-of-eval";
constexpr const char* read_peak_option = "--peak-of-reading";
long peak_of_eval(const std::filesystem::path& file);
long peak_of_reading(const std::filesystem::path& file);

struct EvalPeaks {
    long eval = -1;
    long reading = -1;
};
EvalPeaks eval_peaks(const std::filesystem::path& file);

std::vector<Row> eval_rows(const Results& results, const EvalPeaks& peaks);

}  // namespace glyvanta::bench
