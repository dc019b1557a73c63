// Each record that teaching appends, and each character that Store appends,
// reaches the system in one write(), wherever it falls in the file: a crash
// or a power cut leaves it whole or not at all.  Seen with strace.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "recog/database.h"
#include "tests/support/workbench_fixture.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::testing {
namespace {

#if defined(__linux__)

constexpr int teachings = 7;

using Appends = ProgramState;

// Run by the test below under strace, never on its own: seven records, the
// seventh across the first 4 KiB of the file, then one stored character.
TEST_F(Appends, DISABLED_SevenRecordsAndAStoredCharacter) {
    draw_in_teach_area(430, 100, 440, 200);
    teached_char = 'L';
    for (int n = 0; n < teachings; ++n) ASSERT_EQ(teach_char(), 1);
    recognized_char = 'L';
    store_char();
    ASSERT_EQ(read_bytes(user_file), "L");
    ASSERT_EQ(read_bytes(database_file).size(), 629u * teachings);
}

TEST(AppendsSeenByStrace, EachRecordAndEachStoredCharacterIsOneWrite) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    test_support::TempWorkDir dir;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // LeakSanitizer cannot work under ptrace; the traced run leaves leaks to the rest of the suite.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=write -o writes.txt '" + self +
                                "' --gtest_also_run_disabled_tests"
                                " --gtest_filter=Appends.DISABLED_SevenRecordsAndAStoredCharacter >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream log("writes.txt");
        if (!log) GTEST_SKIP() << "strace cannot trace here";
        FAIL() << "the traced teachings failed";
    }
    // Writes to the two files, which strace names beside each descriptor.
    std::ifstream log("writes.txt");
    const std::regex file_write(R"(write\([0-9]+<[^>]*/(DataBase|UserData)\.dat>, .*\) += (-?[0-9]+))");
    std::vector<std::string> sizes;
    for (std::string line; std::getline(log, line);) {
        std::smatch match;
        if (std::regex_search(line, match, file_write)) sizes.push_back(match[2]);
    }
    std::vector<std::string> expected(teachings, "629");
    expected.push_back("1");
    EXPECT_EQ(sizes, expected);
}

#endif

}  // namespace
}  // namespace glyvanta::testing
