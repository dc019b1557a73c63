// glyvanta-db remove and restore: taking mistaught templates back out of the
// database, and bringing the file before the last change back.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace glyvanta::dbtool {

// remove N… [FILE]: `operands` are record numbers and ranges ("7", "12-15"),
// numbered as list numbers them, then perhaps the database (the last operand
// when it is neither).  Writes the database without those records, every
// other byte as it was and in order, through write_whole: the old file is
// kept as FILE.bak.  Holds the lock that teaching takes for its appends while
// it works; refuses a file that is not a regular file, a number out of range
// and a file that changed meanwhile, changing nothing.  Reports on `out`;
// throws std::runtime_error with the line to show on a refusal.  `meanwhile`,
// when given, is called between the reading and the renaming (a seam for
// tests, to change the file while remove works).
int remove_records(const std::vector<std::string>& operands, const std::string& default_file, std::ostream& out,
                   const std::function<void()>& meanwhile = {});

// restore [FILE]: FILE.bak takes FILE's place, in the same way, and FILE as
// it was becomes the backup (so a second restore undoes the first).
int restore_backup(const std::string& file, std::ostream& out);

}  // namespace glyvanta::dbtool
