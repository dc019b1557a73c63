// A file that a command writes (a PNG picture), put in place only once complete.
#pragma once

#include <functional>
#include <string>

namespace glyvanta::dbtool {

// Writes the file `path` through `write` (given the name to write to) into a
// new file beside it, which takes the place of `path` only once complete: a
// failed write leaves a file already there as it was.  `write` returns false
// with errno set when it fails.  Throws Failure when the file cannot be written.
void write_whole(const std::string& path, const std::function<bool(const std::string& part)>& write);

}  // namespace glyvanta::dbtool
