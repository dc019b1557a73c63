// The figures of the web page: the page in Debian's Chromium on a local
// server, driven by tests/web/bench.js, beside the native program's own.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/table.h"

namespace glyvanta::bench {

// `site`: the built page (build-web/site); `database`: the 32,767-record
// database; `native_recognition_s`: the native program's recognition over it.
std::vector<Row> web_rows(const std::filesystem::path& site, const std::filesystem::path& database,
                          std::optional<double> native_recognition_s);
// The same rows, each saying why it was not measured.
std::vector<Row> web_rows_left_out(const std::string& reason);

}  // namespace glyvanta::bench
