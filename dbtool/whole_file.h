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
// symbolic links lead to (which need not exist yet).  Throws Failure when a
// link cannot be read.
std::filesystem::path written_file(const std::filesystem::path& path);

// The status of the file `path` leads to: file_type::not_found when there is
// none; throws Failure when the system cannot tell (a failed status is never
// taken for a missing file).
std::filesystem::file_status status_of(const std::string& path);

// What a file of this type is, for a message: "a FIFO", "a folder", …
const char* file_kind(std::filesystem::file_type type);

struct Replacement {
    // When given, the file replaced is kept under this name, which no file may
    // have yet: the backup is made before the new file takes the place, and
    // taken away again when it cannot.
    std::string backup;
    // Called when the new file is complete, just before it takes the place;
    // it may throw to leave everything as it was.
    std::function<void()> before_rename;
};

// What a replacement came to once the new file had taken the place.
struct Replaced {
    // The error of the folder's sync that followed the rename; 0 when synced.
    int folder_sync_error = 0;
};

// Writes the file `path` through `write`, which is given the name of the file
// to fill and returns whether it wrote all of it (errno says why not).  A
// symbolic link is written through: the new file takes the place of the file
// it leads to, with its owner, group and permissions (a replacement that the
// system does not let keep them is refused).  A character device (such as
// /dev/null) is written straight into, and any other file that is not a
// regular file (a FIFO, a socket, a block device, a folder) is refused:
// neither is ever replaced.  Every failure before the rename throws Failure
// with the line to show and leaves the file and its backups as they were.
Replaced replace_whole(const std::string& path, const std::function<bool(const std::string& name)>& write,
                       const Replacement& how = {});

// replace_whole, and a folder that could not be synced is a Failure too.
void write_whole(const std::string& path, const std::function<bool(const std::string& name)>& write,
                 const Replacement& how = {});

}  // namespace glyvanta::dbtool
