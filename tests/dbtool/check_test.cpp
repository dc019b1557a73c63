/*
 * Runs the database tool's check command on crafted files and compares what it reports with exact
 * expectations. The crafted files start from the same three well-formed records with one defect
 * put in, so a finding can be traced to a single byte. Each run works in a temporary directory
 * with files written just before it. Output, error text and exit status are checked together,
 * because a finding and an unreadable file must be told apart by status.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/case_name.h"

namespace glyvanta::test_support {
namespace {

// The three records of three_records() start at 0, 629 and 1258.
constexpr std::size_t second = 629;
// Twice the record length of 629: one character, one separator, 25 x 25 cells, then CR and LF.
constexpr std::size_t third = 1258;

// Overwrites a byte, so the length and the offsets of all other bytes stay as they were.
std::string with_byte(std::size_t at, char byte) {
    std::string bytes = three_records();
    bytes[at] = byte;
    return bytes;
}
// Moves everything from `at` on one or more bytes back, so later records no longer start at their
// usual offsets.
std::string with_inserted(std::size_t at, const std::string& text) { return three_records().insert(at, text); }
// Moves everything behind `at` one byte forward.
std::string with_erased(std::size_t at) { return three_records().erase(at, 1); }

struct CheckCase {
    const char* name;
    std::string bytes;
    // Empty means a clean file, which also decides the expected status.
    std::vector<std::string> findings;  // the lines check prints for them, in order
};

// Cases read by their names in the test output.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// Offsets count from the start of the file, while records, rows and columns count from 1. Cell
// index 30 of record 2 lies at 629 + 2 + 30 = 661, and 30 = 1 * 25 + 5 makes it row 2, column 6.
// The expected record counts follow the "=" signs: a lost separator gives one fewer, a stray one
// in a cell one more. Byte 0xFF at 639 comes after the second "=", hence 2 of 3. With a cell
// missing, the early CR is dropped, so the LF fills row 25, column 25.
std::vector<CheckCase> check_cases() {
    const std::string cell_rule = " is not \"0\", \"1\" or the zero byte";
    return {
        {"clean", three_records(), {}},
        {"end_mark_at_the_very_end", three_records() + "\x1a", {}},
        {"empty_file", "", {}},
        {"character_not_a_letter_or_digit",
         with_byte(second, '-'),
         {"offset 629: record 2: its character \"-\" is not a letter or a digit"}},
        {"cell_other_than_0_1_or_zero",
         with_byte(second + 2 + 30, 'x'),
         {"offset 661: record 2, row 2 column 6: cell \"x\"" + cell_rule}},
        {"line_end_lf_alone",
         with_erased(second + 627),
         {"offset 629: record 2 is 628 bytes long, not 629",
          "offset 1256: record 2: its line end is LF alone, not CR LF"}},
        {"cr_inside_a_record",
         with_inserted(second + 100, "\r"),
         {"offset 629: record 2 is 630 bytes long, not 629",
          "offset 729: record 2: a CR inside the record (the reader drops it)"}},
        {"end_mark_with_data_behind",
         with_inserted(third, "\x1a"),
         {"offset 1258: byte 0x1A ends the data: recognition never sees the 629 bytes behind it, with 1 record"}},
        {"byte_ff_ends_the_count",
         with_byte(second + 10, '\xff'),
         {"offset 639: byte 0xFF ends the record count: recognition counts 2 of 3 records and never compares record 3"}},
        {"byte_ff_in_the_first_record",
         with_byte(0, '\xff'),
         {"offset 0: byte 0xFF ends the record count: recognition counts 0 of 3 records and never compares records 1 to 3"}},
        {"last_record_cut_short",
         three_records().substr(0, third + 400),
         {"offset 1258: record 3 is cut short: 400 of 629 bytes"}},
        {"separator_not_equals",
         with_byte(second + 1, '-'),
         {"offset 630: record 2: its separator is \"-\", not \"=\"; recognition counts one record fewer"}},
        {"equals_in_a_cell",
         with_byte(2, '='),
         {"offset 2: record 1, row 1 column 1: cell \"=\"" + cell_rule + "; recognition counts one record more"}},
        // A cell lost from record 2 pulls record 3 one byte forward: record 2
        // ends on record 3's character, and the rest is read out of step.
        {"cell_missing",
         with_erased(second + 50),
         {"offset 1255: record 2: a CR inside the record (the reader drops it)",
          "offset 1256: record 2, row 25 column 25: cell 0x0A" + cell_rule,
          "offset 1257: record 2: its line end is \"7\", not CR LF; every record behind it is read out of step"}},
    };
}

class CheckFile : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckFile, ReportsEachFindingWithItsOffset) {
    const CheckCase& c = GetParam();
    test_support::TempWorkDir dir;
    // check without a file argument reads DataBase.dat in the working directory.
    write_file("DataBase.dat", c.bytes);
    const ToolRun run = run_tool({"check"});
    std::vector<std::string> findings;
    // Keeps just the finding lines, so other lines of the output do not matter here.
    for (const std::string& line : lines_of(run.out))
        if (line.rfind("offset ", 0) == 0) findings.push_back(line);
    EXPECT_EQ(findings, c.findings);
    // Findings have a status of their own, distinct from that of a file that cannot be read.
    EXPECT_EQ(run.status, c.findings.empty() ? dbtool::status_ok : dbtool::status_findings);
    EXPECT_EQ(run.err, "");
    // Checking must leave the file byte for byte as it was, whatever it finds.
    EXPECT_EQ(read_file("DataBase.dat"), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Crafted, CheckFile, ::testing::ValuesIn(check_cases()), test_support::CaseName());

// The file is named on the command line here, and the summary line repeats that name.
TEST(Check, CleanFileSaysHowManyRecordsItHolds) {
    test_support::TempWorkDir dir;
    write_file("mine.dat", three_records());
    const ToolRun run = run_tool({"check", "mine.dat"});
    EXPECT_EQ(run.out, "mine.dat: 3 records, as teaching writes them\n");
    EXPECT_EQ(run.status, dbtool::status_ok);
}

TEST(Check, FileThatCannotBeReadIsStatusTwo) {
    test_support::TempWorkDir dir;
    // A directory exists but cannot be read as a file, so it takes a different path to failure
    // than a missing name.
    std::filesystem::create_directory("folder.dat");
    for (const char* name : {"missing.dat", "folder.dat"}) {
        const ToolRun run = run_tool({"check", name});
        EXPECT_EQ(run.status, dbtool::status_error) << name;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_EQ(lines_of(run.err).size(), 1u) << name;
        // rfind from position 0 tests for a prefix; the system's own wording behind the name is
        // left open.
        EXPECT_EQ(run.err.rfind(std::string("glyvanta-db: ") + name + ": ", 0), 0u) << run.err;
    }
}

}  // namespace
}  // namespace glyvanta::test_support
