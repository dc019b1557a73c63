// The files glyvanta-db writes (pictures, a database without some records, a
// database brought back from its backup), each whole or not at all: the new
// contents go into a new file beside the file they replace, are synced, and
// take its place by a rename only once complete.  A failure, or a kill at any
// moment, leaves the file there as it was or the new file, never a part.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace glyvanta::dbtool {

// The file that writing to `path` changes: `path` itself, or the file its
// symbolic links lead to (which need not exist yet).
std::filesystem::path written_file(const std::filesystem::path& path);

// What a file of this type is, for a message: "a FIFO", "a folder", …
const char* file_kind(std::filesystem::file_type type);

struct Replacement {
    // The file replaced is kept as its name with ".bak" added, in place of an
    // older backup.
    bool keep_backup = false;
    // Called when the new file is complete, just before it takes the place;
    // it may throw to leave everything as it was.
    std::function<void()> before_rename;
};

// Writes the file `path` through `write`, which is given the name of the file
// to fill and returns whether it wrote all of it (errno says why not).  A
// symbolic link is written through: the new file takes the place of the file
// it leads to.  A character device (such as /dev/null) is written straight
// into, and any other file that is not a regular file (a FIFO, a socket, a
// block device, a folder) is refused: neither is ever replaced.  Throws
// Failure with the line to show.
void write_whole(const std::string& path, const std::function<bool(const std::string& name)>& write,
                 const Replacement& how = {});

}  // namespace glyvanta::dbtool
