// glyvanta-db remove and restore: taking mistaught templates back out of the
// database, and bringing the file before a change back.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <set>
#include <string>
#include <vector>

namespace glyvanta::dbtool {

// Where a record that recognition counts and reads begins and ends in the file.
struct RecordSpan {
    std::uint64_t begin;
    std::uint64_t end;
};

// The records of the database open in `stream`, read from its start as
// recognition counts and reads them, into `spans`.  Returns false when the
// stream could not be read (errno says why).
bool record_spans(std::FILE* stream, std::vector<RecordSpan>& spans);

// The database's `bytes` without the records `numbers` (from 1, as list
// numbers them; each at most records.size()): every other byte as it was
// and in order.  `records` are the spans of `bytes` (record_spans).
std::string without_records(const std::string& bytes, const std::vector<RecordSpan>& records,
                            const std::set<std::uint64_t>& numbers);

// remove N… FILE: `ranges` are record numbers and ranges ("7", "12-15"),
// numbered as list numbers them.  Writes the database without those
// records, every other byte as it was and in order, through replace_whole,
// reading the file a block at a time: the old file is kept as the next
// numbered backup (backups.h).  Holds the lock that teaching takes for its
// appends while it works; refuses a file that is not a regular file, a
// number out of range or one that names no bytes, and a file that changed
// meanwhile, changing nothing: throws Failure with the line to show.  Reports
// on `out`; once the file has changed, a failure of the report or of the
// folder's sync throws ChangedButFailed.  `meanwhile`, when given, is called
// between the reading and the renaming (a seam for tests, to change the file
// while remove works).
int remove_records(const std::vector<std::string>& ranges, const std::string& file, std::ostream& out,
                   const std::function<void()>& meanwhile = {});

// restore FILE: the newest backup takes FILE's place, in the same way, and
// FILE as it was becomes the next numbered backup (so a second restore
// undoes the first).
int restore_backup(const std::string& file, std::ostream& out);

}  // namespace glyvanta::dbtool
