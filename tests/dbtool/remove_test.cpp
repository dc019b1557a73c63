// glyvanta-db remove and restore: the records kept byte for byte and in
// order, the old file as the backup, the refusals that change nothing, and
// the file whole (old or new, never a part) wherever the program is killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/remove.h"
#include "hosts/headless/headless_host.h"
#include "platform/host.h"
#include "recog/database.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_work_dir.h"

#if defined(__linux__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbtool/tool_program.h"
#endif

namespace glyvanta::test_support {
namespace {

namespace fs = std::filesystem;

// Records 1 to n, each of its own pattern, the characters A, B, C, …
std::vector<std::string> records(int n) {
    std::vector<std::string> all;
    for (int k = 0; k < n; ++k) all.push_back(teaching_record(static_cast<char>('A' + k), k + 1));
    return all;
}

std::string joined(const std::vector<std::string>& parts, const std::vector<int>& numbers) {
    std::string bytes;
    for (int n : numbers) bytes += parts[static_cast<std::size_t>(n - 1)];
    return bytes;
}

// Every file of the working folder and what it holds.
std::map<std::string, std::string> folder() {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator("."))
        files[entry.path().filename().string()] = fs::is_regular_file(entry.symlink_status())
                                                      ? read_file(entry.path().string())
                                                      : "(not a regular file)";
    return files;
}

TEST(Remove, AMiddleRecordLeavesTheOthersByteForByteAndTheOldFileAsTheBackup) {
    TempWorkDir dir;
    const auto r = records(5);
    const std::string old = joined(r, {1, 2, 3, 4, 5});
    write_file("DataBase.dat", old);
    const ToolRun run = run_tool({"remove", "3"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: removed record 3; 4 records left; the file as it was is DataBase.dat.bak\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", joined(r, {1, 2, 4, 5})},
                                                            {"DataBase.dat.bak", old}}));
}

TEST(Remove, NumbersAndRangesKeepEveryOtherByteAndReplaceAnOlderBackup) {
    TempWorkDir dir;
    const auto r = records(8);
    // Behind a byte 0x1A, a record that recognition never sees: it stays.
    const std::string hidden = "\x1a" + teaching_record('Z', 9);
    const std::string old = joined(r, {1, 2, 3, 4, 5, 6, 7, 8}) + hidden;
    write_file("db.dat", old);
    write_file("db.dat.bak", "an older backup");
    const ToolRun run = run_tool({"remove", "1", "3-4", "8", "db.dat"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "db.dat: removed records 1, 3, 4, 8; 4 records left; the file as it was is db.dat.bak\n");
    EXPECT_EQ(folder(),
              (std::map<std::string, std::string>{{"db.dat", joined(r, {2, 5, 6, 7}) + hidden}, {"db.dat.bak", old}}));
}

TEST(Restore, BringsTheBackupBackAndKeepsTheFileItReplacesAsTheBackup) {
    TempWorkDir dir;
    const auto r = records(4);
    const std::string old = joined(r, {1, 2, 3, 4});
    write_file("DataBase.dat", old);
    ASSERT_EQ(run_tool({"remove", "2-3"}).status, dbtool::status_ok);
    const std::string removed = joined(r, {1, 4});
    ToolRun run = run_tool({"restore"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: restored from DataBase.dat.bak; the file it replaced is now DataBase.dat.bak\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", old}, {"DataBase.dat.bak", removed}}));
    // A second restore undoes the first.
    ASSERT_EQ(run_tool({"restore"}).status, dbtool::status_ok);
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", removed}, {"DataBase.dat.bak", old}}));
    // With the database gone, the backup comes back and stays.
    fs::remove("DataBase.dat");
    run = run_tool({"restore"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: restored from DataBase.dat.bak\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", old}, {"DataBase.dat.bak", old}}));
}

#if defined(__linux__)

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* err;  // after "glyvanta-db: "
    // Makes "odd" what the case needs (a FIFO, a folder).
    void (*make)() = nullptr;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Refusal : public ::testing::TestWithParam<RefusalCase> {};

// Status two, the message, and every file as it was (through the tool's own
// program, with a watchdog: a FIFO must not keep it waiting).
TEST_P(Refusal, IsOneLineWithStatusTwoAndChangesNothing) {
    const RefusalCase& c = GetParam();
    TempWorkDir dir;
    write_file("DataBase.dat", joined(records(5), {1, 2, 3, 4, 5}));
    write_file("DataBase.dat.bak", "an older backup");
    if (c.make) c.make();
    write_file("err.txt", "");
    const auto before = folder();
    const Outcome run = run_tool_program(c.args);
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.err, "glyvanta-db: " + std::string(c.err) + "\n");
    auto after = folder();
    after["err.txt"] = "";
    EXPECT_EQ(after, before);
}

const RefusalCase refusal_cases[] = {
    {"AFifo",
     {"remove", "1", "odd"},
     "odd: a FIFO, not a regular file; remove rewrites only a database file",
     [] { mkfifo("odd", 0644); }},
    {"AFolder",
     {"remove", "1", "odd"},
     "odd: a folder, not a regular file; remove rewrites only a database file",
     [] { fs::create_directory("odd"); }},
    {"AMissingFile", {"remove", "1", "odd"}, "odd: No such file or directory"},
    {"ANumberPastTheLastRecord",
     {"remove", "2", "6"},
     "no record 6: DataBase.dat holds records 1 to 5; nothing removed"},
    {"ARangePastTheLastRecord", {"remove", "4-9"}, "no record 6: DataBase.dat holds records 1 to 5; nothing removed"},
    {"RecordZero", {"remove", "0"}, "remove: 0 is not a record number or a range such as 12-15"},
    {"ARangeBackwards", {"remove", "5-3"}, "remove: 5-3 is not a record number or a range such as 12-15"},
    {"NoNumberAtAll",
     {"remove", "DataBase.dat"},
     "remove: which records? usage: glyvanta-db remove N... [FILE], such as 7 12-15"},
    {"RestoreFromAFifo",
     {"restore", "odd"},
     "odd.bak: a FIFO, not a regular file; nothing restored",
     [] { mkfifo("odd.bak", 0644); }},
    {"RestoreWithoutABackup", {"restore", "odd"}, "odd.bak: no backup to restore from (No such file or directory)"},
};

INSTANTIATE_TEST_SUITE_P(Remove, Refusal, ::testing::ValuesIn(refusal_cases), CaseName());

// Another program holds the lock that Teach takes: remove waits two seconds
// (of the host's time, here) and gives up, changing nothing.
TEST(Remove, WaitsForTeachingsLockAtMostTwoSecondsThenRefuses) {
    TempWorkDir dir;
    const std::string old = joined(records(3), {1, 2, 3});
    write_file("DataBase.dat", old);
    const int other = open("DataBase.dat", O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    headless::HeadlessHost host;
    platform::install_host(&host);
    const ToolRun run = run_tool({"remove", "2"});
    const std::uint64_t waited = host.now();
    platform::install_host(nullptr);
    close(other);
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.err,
              "glyvanta-db: DataBase.dat: another program kept it locked for 2 s (teaching or storing in "
              "it); nothing changed, try again\n");
    EXPECT_GE(waited, append_lock_wait_ms);
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", old}}));
}

// A program that takes no lock appends while remove works: refused.
TEST(Remove, RefusesAFileThatChangedWhileItWorked) {
    TempWorkDir dir;
    const std::string old = joined(records(3), {1, 2, 3});
    write_file("DataBase.dat", old);
    const std::string appended = teaching_record('Q', 7);
    std::ostringstream out;
    try {
        dbtool::remove_records({"2"}, "DataBase.dat", out, [&] {
            std::FILE* f = std::fopen("DataBase.dat", "ab");
            std::fwrite(appended.data(), 1, appended.size(), f);
            std::fclose(f);
        });
        ADD_FAILURE() << "remove went through";
    } catch (const std::runtime_error& refusal) {
        EXPECT_STREQ(refusal.what(),
                     "DataBase.dat: changed while remove worked (another program wrote to it); nothing changed");
    }
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", old + appended}}));
}

// Killed at each of its steps (strace kills it at the n-th call of each
// system call that opens, writes, syncs, links, renames, removes or closes
// files), remove and restore leave FILE the old file or the new one, and the
// backup the older backup or the old file; once FILE is new, the backup is
// the old file.
TEST(RemoveKilledAtEachStep, LeavesTheOldFileOrTheNewOneAndTheBackupTheOldFile) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    TempWorkDir dir;
    const auto r = records(4);
    const std::string old = joined(r, {1, 2, 3, 4});
    const std::string older_backup = joined(r, {1, 2});
    const struct {
        const char* command;
        std::string file_before, backup_before, file_after;
    } commands[] = {{"remove 2", old, older_backup, joined(r, {1, 3, 4})},
                    {"restore", old, older_backup, older_backup}};
    const char* calls[] = {"openat",   "write",     "fdatasync", "fsync",    "linkat", "link",  "rename",
                           "renameat", "renameat2", "unlink",    "unlinkat", "close",  "flock", "ftruncate"};
    int kills = 0;
    for (const auto& c : commands) {
        for (const char* call : calls) {
            bool finished = false;
            for (int n = 1; n < 200 && !finished; ++n) {
                fs::remove_all("db");
                fs::create_directory("db");
                write_file("db/DataBase.dat", c.file_before);
                write_file("db/DataBase.dat.bak", c.backup_before);
                // LeakSanitizer cannot work under ptrace.
                const std::string command =
                    "cd db && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null -e trace=" + std::string(call) +
                    " -e inject=" + call + ":signal=KILL:when=" + std::to_string(n) + " '" + GLYVANTA_DB_TOOL + "' " +
                    c.command + " >/dev/null 2>&1";
                const int status = std::system(command.c_str());
                const std::string file = read_file("db/DataBase.dat");
                const std::string backup = read_file("db/DataBase.dat.bak");
                const std::string where = std::string(c.command) + ", killed at " + call + " " + std::to_string(n);
                ASSERT_TRUE(file == c.file_before || file == c.file_after)
                    << where << ": the file is neither the old nor the new one";
                ASSERT_TRUE(backup == c.backup_before || backup == c.file_before)
                    << where << ": the backup is neither the older backup nor the old file";
                if (file == c.file_after) {
                    ASSERT_EQ(backup, c.file_before) << where;
                }
                // Not killed: this call came fewer than n times, and the command went through.
                finished = status == 0;
                if (finished) {
                    ASSERT_EQ(file, c.file_after) << where;
                } else {
                    ++kills;
                }
            }
            EXPECT_TRUE(finished) << c.command << " never ran to its end with " << call << " traced";
        }
    }
    // The kills fell at the steps: well over one per call that files go through.
    EXPECT_GT(kills, 20);
}

#endif

}  // namespace
}  // namespace glyvanta::test_support
