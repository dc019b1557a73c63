// Everything that makes a DataBase.dat differ from what teaching writes,
// found by reading the file with the program's own reader (database.h) and
// looking at where each character of a record stood.  Nothing is written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace glyvanta::dbtool {

struct DatabaseFinding {
    // Byte offset in the file of the fault.
    std::uint64_t offset;
    std::string text;
};

struct DatabaseCheck {
    // The records a reader finds before the end of the data, a last one cut
    // short included.
    std::uint64_t records = 0;
    // The records among them that are templates, read in step: whole, their
    // character a letter or digit, "=", every cell a cell and a line end of LF
    // (a CR in or before it, or a length off by such CRs, is only a finding).
    std::uint64_t whole = 0;
    // How many findings were reported.
    std::uint64_t findings = 0;
};

// Checks the file behind `stream` (one opened by open_for_reading) from its
// first byte, in one pass and in memory that does not grow with the file:
// each finding goes to `report` as soon as it is found, in file order, so a
// file that never ends is checked until the checker is stopped.  Returns
// false when the file cannot be read.
bool check_database(std::FILE* stream, DatabaseCheck& result,
                    const std::function<void(const DatabaseFinding&)>& report);

// What lies behind a byte 0x1A that ends the data at byte `data_end` of the
// file (none when no such byte stands there): its bytes, and the records
// among them, counted by their "=" as recognition would count them.
struct HiddenData {
    std::uint64_t bytes = 0;
    std::uint64_t records = 0;
};
// Reads it from the seekable `stream`; returns false when the file cannot be read.
bool read_hidden_data(std::FILE* stream, std::uint64_t data_end, HiddenData& hidden);

// How a byte is named in a finding: "A" for a printable character, else 0x0D.
std::string describe_byte(unsigned char byte);

}  // namespace glyvanta::dbtool
