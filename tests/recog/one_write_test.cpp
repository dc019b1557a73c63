// Each record that teaching appends, and each character that Store appends,
// reaches the system in one write(), wherever it falls in the file: a crash
// or a power cut leaves it whole or not at all; the lock covers the write and
// the sync; an interrupted system call is taken up again, and a failed one
// leaves the file as it was.  Seen with strace, which also makes the calls
// fail.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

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
// `inject`, when given, is strace's tampering ("read:error=EINTR:when=3"),
// one or more.
std::string run_traced(const std::string& calls, const std::string& test, const std::string& log,
                       const std::vector<std::string>& inject = {}) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) return "strace is not installed";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string tampering;
    for (const std::string& what : inject) tampering += " -e inject=" + what;
    // LeakSanitizer cannot work under ptrace; the traced run leaves leaks to the rest of the suite.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -e trace=" + calls + tampering + " -o " +
                                log + " '" + self + "' --gtest_also_run_disabled_tests --gtest_filter=" + test +
                                " >/dev/null 2>&1";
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

// The lock that teaching takes covers the whole append: from the exclusive
// lock, through the counting pass, the write and the sync, until the file is
// closed; it is never given back in between.
TEST(AppendsSeenByStrace, TheLockCoversTheWriteAndTheSync) {
    test_support::TempWorkDir dir;
    if (const std::string why = run_traced("flock,write,fdatasync,close",
                                           "Appends.DISABLED_SevenRecordsAndAStoredCharacter", "locks.txt");
        !why.empty())
        GTEST_SKIP() << why;
    std::ifstream log("locks.txt");
    const std::regex call(R"((flock|write|fdatasync|close)\([0-9]+<[^>]*/DataBase\.dat>(, (LOCK_[A-Z_|]+))?)");
    bool locked = false;
    int writes = 0, syncs = 0, locks = 0;
    for (std::string line; std::getline(log, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, call)) continue;
        const std::string name = match[1];
        if (name == "flock") {
            const bool exclusive = match[3].str().find("LOCK_EX") != std::string::npos;
            locked = exclusive && line.find(") = 0") != std::string::npos;
            locks += locked;
        } else if (name == "close") {
            locked = false;
        } else {
            EXPECT_TRUE(locked) << "unlocked: " << line;
            (name == "write" ? writes : syncs) += 1;
        }
    }
    EXPECT_EQ(writes, teachings);
    EXPECT_EQ(syncs, teachings);
    EXPECT_GE(locks, teachings);
}

// Run under strace by the test below: on a database of one record of ink
// everywhere, an L taught, then a block of ink recognised as that record,
// and stored.
TEST_F(Appends, DISABLED_AnLTaughtABlockRecognisedAndStored) {
    const std::string block = record_bytes('B', std::string(625, '1'));
    write_bytes(database_file, block);
    draw_l_in_teach_area();
    teached_char = 'L';
    ASSERT_EQ(teach_char(), 1);
    // A block of ink over the middle of the draw area: its capture inks every cell.
    draw_in_draw_area(95, 95, 215, 225);
    recog_char();
    ASSERT_EQ(recognized_char, 'B');
    ASSERT_EQ(recognized_per, 100);
    store_char();
    ASSERT_EQ(read_bytes(database_file), block + record_bytes('L', l_cells()));
    ASSERT_EQ(read_bytes(user_file), "B");
}

// The positions, among all the calls of `call` in the strace log `log`, of
// those on the data files.
std::vector<int> calls_on_data_files(const std::string& log, const std::string& call) {
    std::ifstream in(log);
    const std::regex on_file("^([0-9]+ +)?" + call + R"(\([0-9]+<[^>]*/(DataBase|UserData)\.dat>)");
    const std::regex any("^([0-9]+ +)?" + call + R"(\()");
    std::vector<int> positions;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, any)) continue;
        ++n;
        if (std::regex_search(line, on_file)) positions.push_back(n);
    }
    return positions;
}

// A signal that interrupts a read, a write or a sync of the data files is no
// failure: the call is made again, and teaching, recognition and Store each
// come to what they come to without it.
TEST(AppendsSeenByStrace, AnInterruptedReadWriteOrSyncIsTakenUpAgain) {
    test_support::TempWorkDir dir;
    int interrupted = 0;
    for (const std::string call : {"read", "write", "fdatasync"}) {
        if (const std::string why = run_traced(call, "Appends.DISABLED_AnLTaughtABlockRecognisedAndStored",
                                               "calls.txt");
            !why.empty())
            GTEST_SKIP() << why;
        for (const int n : calls_on_data_files("calls.txt", call)) {
            SCOPED_TRACE(call + " " + std::to_string(n) + " interrupted");
            run_traced(call, "Appends.DISABLED_AnLTaughtABlockRecognisedAndStored", "interrupted.txt",
                       {call + ":error=EINTR:when=" + std::to_string(n)});
            ++interrupted;
        }
    }
    EXPECT_GE(interrupted, 5);
}

// Run under strace by the test below, with a lock, a sync or a cut-back that
// fails: the teaching fails and the database keeps its one record.
TEST_F(Appends, DISABLED_TeachingThatFailsLeavesTheFileAsItWas) {
    const std::string before = record_bytes('A', std::string(625, '0'));
    write_bytes(database_file, before);
    draw_l_in_teach_area();
    teached_char = 'L';
    ASSERT_EQ(teach_char(), 0);
    ASSERT_EQ(read_bytes(database_file), before);
}

// A lock that fails for any other reason than a file system without locks
// is a failure; a cut-back that fails once, after a failed sync, is tried
// again.
TEST(AppendsSeenByStrace, AFailedLockOrAFailedCutBackLeavesTheFileAsItWas) {
    test_support::TempWorkDir dir;
    const std::vector<std::vector<std::string>> faults = {
        {"flock:error=EIO:when=1"},
        {"flock:error=EBADF:when=1"},
        {"fdatasync:error=EIO:when=1", "ftruncate:error=EIO:when=1"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.front());
        if (const std::string why = run_traced("flock,fdatasync,ftruncate",
                                               "Appends.DISABLED_TeachingThatFailsLeavesTheFileAsItWas", "faults.txt",
                                               fault);
            !why.empty())
            GTEST_SKIP() << why;
    }
}

// Run under strace by the test below: a Store whose sync fails, on a
// UserData.dat that was not there, leaves no file behind.
TEST_F(Appends, DISABLED_StoreThatFailsOnANewFileLeavesNoFile) {
    recognized_char = 'k';
    store_char();
    ASSERT_EQ(recognized_char, 'k');
    ASSERT_FALSE(std::filesystem::exists(user_file));
}

TEST(AppendsSeenByStrace, AStoreThatFailsTakesAwayTheFileItCreated) {
    test_support::TempWorkDir dir;
    if (const std::string why = run_traced("fdatasync", "Appends.DISABLED_StoreThatFailsOnANewFileLeavesNoFile",
                                           "store.txt", {"fdatasync:error=EIO:when=1"});
        !why.empty())
        GTEST_SKIP() << why;
}

// Run under strace by the test below: a record taught into a database named
// by a symbolic link to a file not yet there, in another folder.
TEST_F(Appends, DISABLED_TeachingThroughALinkToANewFile) {
    std::filesystem::create_directory("real");
    std::filesystem::create_symlink("real/taught.dat", database_file);
    draw_l_in_teach_area();
    teached_char = 'L';
    ASSERT_EQ(teach_char(), 1);
    ASSERT_EQ(read_bytes("real/taught.dat"), record_bytes('L', l_cells()));
}

// The new file's entry is in the folder the link leads to: that folder is
// the one synced.
TEST(AppendsSeenByStrace, TheFolderSyncedForANewFileIsTheOneThatHoldsIt) {
    test_support::TempWorkDir dir;
    if (const std::string why = run_traced("fsync", "Appends.DISABLED_TeachingThroughALinkToANewFile", "folders.txt");
        !why.empty())
        GTEST_SKIP() << why;
    std::ifstream log("folders.txt");
    std::vector<std::string> folders;
    const std::regex folder_sync(R"(fsync\([0-9]+<([^>]*)>\) = 0)");
    for (std::string line; std::getline(log, line);) {
        std::smatch match;
        if (std::regex_search(line, match, folder_sync)) folders.push_back(match[1]);
    }
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(std::filesystem::path(folders[0]).filename(), "real") << folders[0];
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
