// What the benchmarks work on: the program on the headless host, stopped at
// a freshly drawn workbench with an L painted in its draw area, and template
// databases of any size made from that drawing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace glyvanta::bench {

// Installs a headless host (whose virtual clock never runs out), starts the
// graphics as a fresh program start does, draws the workbench and paints an
// L over the whole draw area.  The host stays installed for the whole run.
void open_workbench_with_drawing();

// The workbench's brush stamp with the pointer at (px, py).
void stamp_at(std::int16_t px, std::int16_t py);

// Writes DataBase.dat into `dir` with `records` records: the L of the
// workbench's draw area last, noise before it.
void write_database(const std::filesystem::path& dir, int records);

// The floor of a recognition's file work: the file read twice with plain
// read() into a buffer, counting its '=' bytes.  Returns the count.
std::size_t read_twice_counting(const std::filesystem::path& file);

// A process's peak resident memory so far, in KiB ("self": this one's);
// -1 when it cannot be read.
long peak_resident_kib(const std::string& pid = "self");

// A fresh directory below the system's temporary folder.
std::filesystem::path make_temp_dir(const std::string& stem);

}  // namespace glyvanta::bench
