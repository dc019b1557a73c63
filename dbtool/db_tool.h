// glyvanta-db: shows what the program has learned.  Reads DataBase.dat with
// the program's own reader and never writes it.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace glyvanta::dbtool {

// Exit statuses.
constexpr int status_ok = 0;
constexpr int status_findings = 1;  // check: the file differs from what teaching writes
constexpr int status_error = 2;     // a bad command line, or a file that cannot be read

// Runs the tool on its arguments (without the program name): results go to
// `out`, errors to `err` as one line each.  Returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The colour index of a cell in the pictures of the grid: ink and background
// in the colours the workbench paints them, unreached cells white, any other
// byte light red.
std::int16_t cell_colour(char cell);

// Writes the file `path` through `write` (given the name to write to) into a
// new file beside it, which takes the place of `path` only once complete: a
// failed write leaves a file already there as it was.  Throws, with a message
// that names `path`, when that fails.
void write_whole(const std::string& path, const std::function<bool(const std::string& part)>& write);

}  // namespace glyvanta::dbtool
