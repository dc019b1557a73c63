// glyvanta-db: shows what the program has learned.  Reads DataBase.dat with
// the program's own reader; only remove and restore rewrite it, each whole.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace glyvanta::dbtool {

// Exit statuses.
constexpr int status_ok = 0;
constexpr int status_findings = 1;  // check: the file differs from what teaching writes
constexpr int status_changed = 1;   // remove, restore: the file changed, but its report or its sync failed
constexpr int status_error = 2;     // a bad command line, or a file that cannot be read

// Runs the tool on its arguments (without the program name): results go to
// `out`, errors to `err` as one line each.  Returns the exit status.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace glyvanta::dbtool
