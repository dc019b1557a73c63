// glyvanta-db's command line: "--" ends the options, --version tells the version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::test_support {
namespace {

// One command line and what it must lead to.
struct EndOfOptionsCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    // Comparing the first line is enough to tell which file was opened, or which argument was
    // refused.
    const char* first_line;  // of the output, or of the error when the status is 2
};

void PrintTo(const EndOfOptionsCase& c, std::ostream* os) { *os << c.name; }

class EndOfOptions : public ::testing::TestWithParam<EndOfOptionsCase> {};

// Runs the tool beside two files that differ in record count, so the output shows which one was
// read.
TEST_P(EndOfOptions, MakesEveryArgumentAfterItAnOperand) {
    const EndOfOptionsCase& c = GetParam();
    TempWorkDir dir;
    // A real file whose name looks like an option: it can be reached only if the dash is not taken
    // as one.
    write_file("-dash.dat", teaching_record('D', 1));
    // The default file, for a command line that names none.
    write_file("DataBase.dat", three_records());
    const ToolRun run = run_tool(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Errors go to a stream of their own, so the status chooses which one to read.
    const std::vector<std::string> lines = lines_of(c.status == dbtool::status_error ? run.err : run.out);
    // Stops the test here when nothing was printed, since lines[0] below would not exist.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.first_line);
}

// The "--" itself is dropped: "stats --" has no operand and falls back to DataBase.dat. Just the
// first one counts, so in "list -- --" the second is a file name, and the error says that no such
// file exists. Options behind it lose their meaning in the same way: "--help" is looked up as a
// file. The last case is the counterpart, where the same dashed name without "--" is refused as an
// unknown option.
const EndOfOptionsCase end_of_options_cases[] = {
    {"file_with_a_dash", {"list", "--", "-dash.dat"}, dbtool::status_ok, "-dash.dat: 1 record"},
    {"operand_and_file_after_it",
     {"show", "--", "1", "-dash.dat"},
     dbtool::status_ok,
     "record 1 of 1: character D at offset 0"},
    {"operand_before_it",
     {"show", "1", "--", "-dash.dat"},
     dbtool::status_ok,
     "record 1 of 1: character D at offset 0"},
    {"nothing_after_it", {"stats", "--"}, dbtool::status_ok, "DataBase.dat: 3 records of 3 characters"},
    {"help_after_it_is_a_file",
     {"list", "--", "--help"},
     dbtool::status_error,
     "glyvanta-db: --help: No such file or directory"},
    {"option_after_it_is_a_file",
     {"show", "1", "--", "--png"},
     dbtool::status_error,
     "glyvanta-db: --png: No such file or directory"},
    {"a_second_one_is_a_file",
     {"list", "--", "--"},
     dbtool::status_error,
     "glyvanta-db: --: No such file or directory"},
    {"without_it_a_dash_is_an_option",
     {"list", "-dash.dat"},
     dbtool::status_error,
     "glyvanta-db: list: unknown option -dash.dat"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, EndOfOptions, ::testing::ValuesIn(end_of_options_cases), CaseName());

TEST(Version, IsTheProjectsVersionOnOneLine) {
    const ToolRun run = run_tool({"--version"});
    EXPECT_EQ(run.status, dbtool::status_ok);
    // The whole output is compared, so any extra line would fail.
    EXPECT_EQ(run.out, std::string("glyvanta-db ") + GLYVANTA_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

// Looks for the option anywhere in the help text, leaving the rest free to change.
TEST(Version, IsNamedInTheHelp) {
    EXPECT_NE(run_tool({"--help"}).out.find("glyvanta-db --version"), std::string::npos);
}

}  // namespace
}  // namespace glyvanta::test_support
