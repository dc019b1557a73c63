// What the program asks of the system for its data files beyond reading and
// writing a stream: an exclusive lock that another program's appends respect,
// the length and a cut-back on the open file itself, room reserved before a
// write, a sync to the disk, and whether a name still leads to an open file.
// POSIX systems do all of it; elsewhere each call does what it can and says so.
#pragma once

#include <cstdint>
#include <cstdio>

namespace glyvanta::platform {

// Takes an exclusive advisory lock on the stream's file, waiting for another
// holder at most `max_wait_ms` (in the host's pauses when a host is
// installed).  True when the lock is held, and also where the file system
// keeps no locks; false when another holder kept it all that time.  The lock
// goes when the stream is closed.
bool lock_exclusive(std::FILE* stream, std::uint32_t max_wait_ms);
// Gives the lock back before the stream is closed.
void unlock(std::FILE* stream);

// The length of the stream's file now; false when the system cannot say.
bool file_length(std::FILE* stream, std::uint64_t& length);
// Cuts the stream's file back to `length` bytes.
bool cut_back(std::FILE* stream, std::uint64_t length);

enum class Reservation { reserved, not_supported, no_room };
// Reserves room for `length` more bytes behind the file's `end`, without
// changing its length, so that a write of them cannot run out of space or
// past the process's file size limit.  no_room when either would stop the
// write: nothing has been written then.
Reservation reserve(std::FILE* stream, std::uint64_t end, std::uint64_t length);

// Brings what was written to the stream's file onto the disk.  True also
// where the file system has nothing to sync.
bool sync_data(std::FILE* stream);
// Brings the folder that holds `name` onto the disk: the entry of a file just
// created in it.  True also where folders cannot be synced.
bool sync_folder_of(const char* name);

// Whether `name` leads to the stream's file (the same device and file number);
// false when it leads nowhere or to another file.  True where the system
// cannot tell.
bool names_file_of(const char* name, std::FILE* stream);

}  // namespace glyvanta::platform
