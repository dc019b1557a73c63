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
#include "tests/support/workbench_scenario.h"

namespace glyvanta::testing {
namespace {

#if defined(__linux__)

constexpr int teachings = 7;

using Appends = ProgramState;

// Runs the disabled test `test` of this program under strace, which logs the
// system calls `calls` into `log` in the working directory.  Returns why it
// could not be traced, or nothing; a traced run that fails fails the test.
std::string run_traced(const std::string& calls, const std::string& test, const std::string& log) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) return "strace is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // LeakSanitizer cannot work under ptrace; the traced run leaves leaks to the rest of the suite.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=" + calls + " -o " + log + " '" +
                                self + "' --gtest_also_run_disabled_tests --gtest_filter=" + test + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        if (!std::ifstream(log)) return "strace cannot trace here";
        ADD_FAILURE() << "the traced run of " << test << " failed";
    }
    return "";
}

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
    test_support::TempWorkDir dir;
    if (const std::string why = run_traced("write", "Appends.DISABLED_SevenRecordsAndAStoredCharacter", "writes.txt");
        !why.empty())
        GTEST_SKIP() << why;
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

// Run under strace by the test below: three teachings through the workbench's
// buttons, then a recognition and a Store.  Whenever message text appears in
// the windows where there was none, one byte goes to the file "notice.mark",
// which strace shows among the writes.
TEST(Syncs, DISABLED_ThreeTeachingsAndAStoreOnTheWorkbench) {
    using namespace test_support;
    headless::HeadlessHost host;
    std::FILE* mark = std::fopen("notice.mark", "wb");
    ASSERT_NE(mark, nullptr);
    std::setvbuf(mark, nullptr, _IONBF, 0);
    bool text_shown = false;
    std::uint64_t version = 0;
    host.observe([&](headless::HeadlessHost& h) {
        if (platform::picture_version() == version) return;
        version = platform::picture_version();
        bool text = false;
        for (int py = result_window().top; py <= message_window().bottom && !text; ++py)
            for (int px = result_window().left; px <= result_window().right && !text; ++px)
                text = h.pixel(px, py) == message_colour;
        if (text && !text_shown) std::fputc('!', mark);
        text_shown = text;
    });
    const Point teach = centre_of(teach_button);
    for (int n = 0; n < 3; ++n) {
        host.then_key('L');
        click_and_settle(host, teach);
        host.then_pointer(480, 160, 1).then_wait(3).then_pointer(480, 160, 0).then_wait(2);
        click_and_settle(host, teach);
    }
    host.then_pointer(150, 160, 1).then_wait(3).then_pointer(150, 160, 0).then_wait(2);
    click_and_settle(host, centre_of(recognize_button));
    click_and_settle(host, centre_of(store_button));
    click_back(host);
    run_workbench(host);
    std::fclose(mark);
    ASSERT_EQ(read_bytes(database_file).size(), 3 * record_length);
    ASSERT_EQ(read_bytes(user_file), "L");
}

// Every record and every stored character is synced to the disk before the
// notice that tells of it is drawn.
TEST(SyncsSeenByStrace, EachWriteIsSyncedBeforeItsNoticeIsDrawn) {
    test_support::TempWorkDir dir;
    if (const std::string why = run_traced("write,fsync,fdatasync",
                                           "Syncs.DISABLED_ThreeTeachingsAndAStoreOnTheWorkbench", "calls.txt");
        !why.empty())
        GTEST_SKIP() << why;
    // The calls on the two data files and on the mark, in order, as words:
    // "write DataBase", "sync DataBase", "mark".
    std::ifstream log("calls.txt");
    const std::regex call(R"((write|fsync|fdatasync)\([0-9]+<[^>]*/(DataBase\.dat|UserData\.dat|notice\.mark)>)");
    std::vector<std::string> calls;
    for (std::string line; std::getline(log, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, call)) continue;
        if (match[2] == "notice.mark")
            calls.push_back("mark");
        else
            calls.push_back(std::string(match[1] == "write" ? "write " : "sync ") + match[2].str());
    }
    // Each write is followed by the sync of its file, with no notice drawn
    // between them.
    int writes = 0;
    for (std::size_t k = 0; k < calls.size(); ++k) {
        if (calls[k].rfind("write ", 0) != 0) continue;
        ++writes;
        ASSERT_LT(k + 1, calls.size()) << "the last write is never synced";
        EXPECT_EQ(calls[k + 1], "sync " + calls[k].substr(6)) << "call " << k;
    }
    EXPECT_EQ(writes, 4);
    // The notices: three times teaching's "accepted" and its "taught", then
    // Store's confirmation, each after its sync.
    const std::vector<std::string> teaching = {"mark", "write DataBase.dat", "sync DataBase.dat", "mark"};
    std::vector<std::string> expected;
    for (int n = 0; n < 3; ++n) expected.insert(expected.end(), teaching.begin(), teaching.end());
    expected.insert(expected.end(), {"mark", "write UserData.dat", "sync UserData.dat", "mark"});
    EXPECT_EQ(calls, expected);
}

#endif

}  // namespace
}  // namespace glyvanta::testing
