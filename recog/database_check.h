// Everything that makes a DataBase.dat differ from what teaching writes,
// found by reading the file with the program's own reader (database.h) and
// looking at the bytes each record was read from.  Nothing is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace glyvanta {

struct DatabaseFinding {
    // Byte offset in the file of the fault.
    std::uint64_t offset;
    std::string text;
};

struct DatabaseCheck {
    // The records a reader finds before the end of the data, a last one cut
    // short included.
    std::uint64_t records = 0;
    // The records recognition counts (the number of "=" before the end of the
    // data or a byte 0xFF).
    std::uint64_t counted = 0;
    // In file order.
    std::vector<DatabaseFinding> findings;
};

// Checks the file behind `stream` from its first byte.  Returns false when
// the file cannot be read.
bool check_database(std::FILE* stream, DatabaseCheck& result);

// How a byte is named in a finding: "A" for a printable character, else 0x0D.
std::string describe_byte(unsigned char byte);

}  // namespace glyvanta
