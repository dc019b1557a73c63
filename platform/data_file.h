// What the program asks of the system for its data files beyond reading and
// writing a stream: an exclusive lock that another program's appends respect,
// the length and a cut-back on the open file itself, room reserved before a
// write, a sync to the disk, and whether a name still leads to an open file.
// POSIX systems do all of it; elsewhere each call does what it can and says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace glyvanta::platform {

// Takes an exclusive advisory lock on the stream's file, waiting for another
// holder at most `max_wait_ms` (in the host's pauses when a host is
// installed).  True when the lock is held, and also where the file system
// keeps no locks.  False otherwise, errno saying why: EWOULDBLOCK when
// another holder kept it all that time, or the system's error.  The lock
// goes when the stream is closed.
bool lock_exclusive(std::FILE* stream, std::uint32_t max_wait_ms);
// Gives the lock back before the stream is closed.
void unlock(std::FILE* stream);

// Reads up to `size` bytes of the stream into `to`, and writes `size` bytes
// of `from` to it, taking up again where a signal interrupted the system
// call.  read_fully returns how many it read: fewer only at the end of the
// file or on an error (ferror and errno say which); write_fully whether it
// wrote them all.
std::size_t read_fully(std::FILE* stream, void* to, std::size_t size);
bool write_fully(std::FILE* stream, const void* from, std::size_t size);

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
// created or renamed in it.  When `name` is a symbolic link, that is the
// folder of the file the link leads to.  True also where folders cannot be
// synced.
bool sync_folder_of(const char* name);

// Gives the file `copy` the owner, group and permissions of the file `model`
// (a file that takes another's place keeps them).  False, errno saying why,
// when the system does not allow it (another user's file, for anyone but
// root).  True where files have no owners.
bool copy_owner_and_mode(const char* model, const char* copy);

// Whether `name` leads to the stream's file (the same device and file number);
// false when it leads nowhere or to another file.  True where the system
// cannot tell.
bool names_file_of(const char* name, std::FILE* stream);

}  // namespace glyvanta::platform
