// The backups that remove and restore keep beside the database: numbered,
// as GNU's numbered backups are, FILE.~1~, FILE.~2~, …, never overwritten;
// and FILE.bak, the one backup that GLYVANTA 1.1 kept, as the oldest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace glyvanta::dbtool {

struct Backup {
    std::uint64_t number;  // from 1; 0 for FILE.bak
    std::string name;      // beside the file that `file` leads to
};

// The backups of the database `file` (beside the file its symbolic links
// lead to), oldest first: FILE.bak, then by number.  Throws Failure when the
// folder cannot be read.
std::vector<Backup> backups_of(const std::string& file);

// The name of the next numbered backup of `file`: one past the highest
// number there.
std::string next_backup(const std::vector<Backup>& backups, const std::string& file);

}  // namespace glyvanta::dbtool
