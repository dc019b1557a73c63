// glyvanta-db remove and restore: the records kept byte for byte and in
// order, the old file as the backup, the refusals that change nothing, and
// the file whole (old or new, never a part) wherever the program is killed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
#include <sys/wait.h>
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

// A crafted record of `character` whose first cell holds "=": recognition
// counts two records in it.
std::string record_with_an_equals_cell(char character) {
    std::string record = teaching_record(character, 4);
    record[2] = '=';
    return record;
}

TEST(Remove, AMiddleRecordLeavesTheOthersByteForByteAndTheOldFileAsTheFirstBackup) {
    TempWorkDir dir;
    const auto r = records(5);
    const std::string old = joined(r, {1, 2, 3, 4, 5});
    write_file("DataBase.dat", old);
    const ToolRun run = run_tool({"remove", "3"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: removed record 3; 4 records left; the file as it was is DataBase.dat.~1~\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", joined(r, {1, 2, 4, 5})},
                                                            {"DataBase.dat.~1~", old}}));
}

TEST(Remove, NumbersAndRangesKeepEveryOtherByteAndEveryOlderBackup) {
    TempWorkDir dir;
    const auto r = records(8);
    // Behind a byte 0x1A, a record that recognition never sees: it stays.
    const std::string hidden = "\x1a" + teaching_record('Z', 9);
    const std::string old = joined(r, {1, 2, 3, 4, 5, 6, 7, 8}) + hidden;
    write_file("db.dat", old);
    write_file("db.dat.bak", "the backup of 1.1");
    write_file("db.dat.~7~", "a numbered backup");
    const ToolRun run = run_tool({"remove", "1", "3-4", "8", "4", "db.dat"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "db.dat: removed records 1, 3, 4, 8; 4 records left; the file as it was is db.dat.~8~\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"db.dat", joined(r, {2, 5, 6, 7}) + hidden},
                                                            {"db.dat.bak", "the backup of 1.1"},
                                                            {"db.dat.~7~", "a numbered backup"},
                                                            {"db.dat.~8~", old}}));
}

// Three removes and two restores: every file the database ever was is kept,
// byte for byte, each under its own number; a restore brings the newest
// back, and a second one undoes it.
TEST(Backups, ThreeRemovesAndTwoRestoresKeepEveryFileTheDatabaseWas) {
    TempWorkDir dir;
    const auto r = records(6);
    const std::string v0 = joined(r, {1, 2, 3, 4, 5, 6});
    const std::string v1 = joined(r, {1, 3, 4, 5, 6});
    const std::string v2 = joined(r, {1, 3, 5, 6});
    const std::string v3 = joined(r, {3, 5, 6});
    write_file("DataBase.dat", v0);
    const char* removes[][2] = {{"2",
                                 "DataBase.dat: removed record 2; 5 records left; the file as it was is "
                                 "DataBase.dat.~1~\n"},
                                {"3",
                                 "DataBase.dat: removed record 3; 4 records left; the file as it was is "
                                 "DataBase.dat.~2~\n"},
                                {"1",
                                 "DataBase.dat: removed record 1; 3 records left; the file as it was is "
                                 "DataBase.dat.~3~\n"}};
    for (const auto& [number, report] : removes) {
        const ToolRun run = run_tool({"remove", number});
        ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
        EXPECT_EQ(run.out, report);
    }
    EXPECT_EQ(folder(),
              (std::map<std::string, std::string>{
                  {"DataBase.dat", v3}, {"DataBase.dat.~1~", v0}, {"DataBase.dat.~2~", v1}, {"DataBase.dat.~3~", v2}}));
    ToolRun run = run_tool({"restore"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: restored from DataBase.dat.~3~; the file it replaced is now DataBase.dat.~4~\n");
    run = run_tool({"restore"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: restored from DataBase.dat.~4~; the file it replaced is now DataBase.dat.~5~\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", v3},
                                                            {"DataBase.dat.~1~", v0},
                                                            {"DataBase.dat.~2~", v1},
                                                            {"DataBase.dat.~3~", v2},
                                                            {"DataBase.dat.~4~", v3},
                                                            {"DataBase.dat.~5~", v2}}));
    // The list: number, records, time (each file's own), name.
    fs::last_write_time("DataBase.dat.~2~",
                        fs::file_time_type::clock::from_sys(std::chrono::sys_days{std::chrono::December / 31 / 2026} +
                                                            std::chrono::hours{23} + std::chrono::minutes{5} +
                                                            std::chrono::seconds{9}));
    run = run_tool({"backups"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(lines[1], "    2  5 records      2026-12-31 23:05:09 UTC  DataBase.dat.~2~");
    const char* counts[] = {"6 records", "5 records", "4 records", "3 records", "4 records"};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k].substr(0, 7), "    " + std::to_string(k + 1) + "  ") << lines[k];
        EXPECT_EQ(lines[k].substr(7, 9), counts[k]) << lines[k];
        EXPECT_EQ(lines[k].substr(lines[k].size() - 16), "DataBase.dat.~" + std::to_string(k + 1) + "~");
    }
}

// The backup that 1.1 kept, DataBase.dat.bak, is the oldest backup: restore
// brings it back when it is the only one, and it stays.
TEST(Backups, TheBackupOfOneOneIsRestoredAsTheOldest) {
    TempWorkDir dir;
    const auto r = records(3);
    const std::string kept_by_1_1 = joined(r, {1, 2, 3});
    const std::string now = joined(r, {1, 3});
    write_file("DataBase.dat", now);
    write_file("DataBase.dat.bak", kept_by_1_1);
    ToolRun run = run_tool({"backups"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out.substr(0, 20), "  bak  3 records    ");
    run = run_tool({"restore"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: restored from DataBase.dat.bak; the file it replaced is now DataBase.dat.~1~\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", kept_by_1_1},
                                                            {"DataBase.dat.bak", kept_by_1_1},
                                                            {"DataBase.dat.~1~", now}}));
    // Undone by the next restore, which takes the newest.
    ASSERT_EQ(run_tool({"restore"}).status, dbtool::status_ok);
    EXPECT_EQ(read_file("DataBase.dat"), now);
    // With the database gone, the newest backup comes back and nothing else is made.
    fs::remove("DataBase.dat");
    run = run_tool({"restore"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: restored from DataBase.dat.~2~\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", kept_by_1_1},
                                                            {"DataBase.dat.bak", kept_by_1_1},
                                                            {"DataBase.dat.~1~", now},
                                                            {"DataBase.dat.~2~", kept_by_1_1}}));
    EXPECT_EQ(run_tool({"backups", "other.dat"}).out, "other.dat: no backups\n");
}

// After "--" the argument is the file, even when it is made of digits.
TEST(Remove, TakesTheArgumentAfterTheEndOfOptionsForTheFile) {
    TempWorkDir dir;
    const auto r = records(4);
    write_file("DataBase.dat", joined(r, {1, 2, 3, 4}));
    write_file("3", joined(r, {4, 3, 2, 1}));
    const ToolRun run = run_tool({"remove", "1", "--", "3"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "3: removed record 1; 3 records left; the file as it was is 3.~1~\n");
    EXPECT_EQ(folder(), (std::map<std::string, std::string>{{"DataBase.dat", joined(r, {1, 2, 3, 4})},
                                                            {"3", joined(r, {3, 2, 1})},
                                                            {"3.~1~", joined(r, {4, 3, 2, 1})}}));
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
    {"RestoreFromANumberedFolder",
     {"restore"},
     "DataBase.dat.~12~: a folder, not a regular file; nothing restored",
     [] { fs::create_directories("DataBase.dat.~12~"); }},
    {"RestoreWithoutABackup", {"restore", "odd"}, "odd: no backup to restore from (no odd.~N~ and no odd.bak)"},
    {"TheFileAfterTheEndOfOptions", {"remove", "1", "--", "3"}, "3: No such file or directory"},
    {"TwoFilesAfterTheEndOfOptions",
     {"remove", "1", "--", "3", "DataBase.dat"},
     "remove: too many arguments; usage: glyvanta-db remove N... [FILE]"},
    // Recognition counts the "=" of a cell as a record: 3 records, 2 of them with bytes.
    {"ARecordThatNamesNoBytes",
     {"remove", "3"},
     "no record 3: DataBase.dat ends after record 2, although recognition counts 3 (one for each \"=\", and a "
     "cell holds \"=\"); nothing removed",
     [] { write_file("DataBase.dat", teaching_record('A', 1) + record_with_an_equals_cell('B')); }},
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

// Through a symbolic link: the file it leads to is rewritten, its backups
// lie beside it, and the link stays a link.
TEST(Remove, ThroughASymbolicLinkRewritesTheFileItLeadsTo) {
    TempWorkDir dir;
    const auto r = records(4);
    const std::string old = joined(r, {1, 2, 3, 4});
    fs::create_directory("real");
    write_file("real/db.dat", old);
    fs::create_symlink("real/db.dat", "DataBase.dat");
    ToolRun run = run_tool({"remove", "2"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: removed record 2; 3 records left; the file as it was is real/db.dat.~1~\n");
    const auto just_the_link = std::map<std::string, std::string>{{"DataBase.dat", "(not a regular file)"},
                                                                  {"real", "(not a regular file)"}};
    EXPECT_EQ(folder(), just_the_link);
    EXPECT_EQ(fs::read_symlink("DataBase.dat"), "real/db.dat");
    EXPECT_EQ(read_file("real/db.dat"), joined(r, {1, 3, 4}));
    EXPECT_EQ(read_file("real/db.dat.~1~"), old);
    run = run_tool({"restore"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "DataBase.dat: restored from real/db.dat.~1~; the file it replaced is now real/db.dat.~2~\n");
    EXPECT_EQ(folder(), just_the_link);
    EXPECT_EQ(read_file("real/db.dat"), old);
    EXPECT_EQ(read_file("real/db.dat.~2~"), joined(r, {1, 3, 4}));
    EXPECT_EQ(std::distance(fs::directory_iterator("real"), fs::directory_iterator()), 3);
}

// Root changing a file of another user: the new file keeps its owner, group
// and permissions, so that user's Teach can still append to it.
TEST(Remove, KeepsTheOwnerGroupAndPermissionsOfAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    TempWorkDir dir;
    const auto r = records(3);
    write_file("DataBase.dat", joined(r, {1, 2, 3}));
    ASSERT_EQ(chown("DataBase.dat", 65534, 65534), 0);
    ASSERT_EQ(chmod("DataBase.dat", 0640), 0);
    for (const std::vector<std::string>& command : {std::vector<std::string>{"remove", "2"}, {"restore"}}) {
        const ToolRun run = run_tool(command);
        ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
        struct stat info {};
        ASSERT_EQ(stat("DataBase.dat", &info), 0);
        EXPECT_EQ(info.st_uid, 65534u) << command[0];
        EXPECT_EQ(info.st_gid, 65534u) << command[0];
        EXPECT_EQ(info.st_mode & 07777, 0640u) << command[0];
    }
    EXPECT_EQ(read_file("DataBase.dat"), joined(r, {1, 2, 3}));
}

// A user who may write the folder but may not give a file to another: refused
// before anything changes.
TEST(Remove, RefusesWhenTheNewFileCannotKeepTheOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to make the file of another user";
    TempWorkDir dir;
    const std::string old = joined(records(3), {1, 2, 3});
    write_file("DataBase.dat", old);
    ASSERT_EQ(chmod("DataBase.dat", 0666), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    const auto before = folder();
    for (const char* command : {"remove 2", "restore"}) {
        if (std::string(command) == "restore") write_file("DataBase.dat.~1~", "a backup");
        const auto files = folder();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            alarm(5);
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
            const std::string line = "'" + std::string(GLYVANTA_DB_TOOL) + "' " + command + " 2>err.txt";
            const int status = std::system(line.c_str());
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 98);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot become nobody";
        EXPECT_EQ(WEXITSTATUS(status), dbtool::status_error) << command;
        EXPECT_EQ(read_file("err.txt"),
                  "glyvanta-db: DataBase.dat: the new file cannot keep the owner, group and "
                  "permissions of the old (Operation not permitted); nothing changed\n")
            << command;
        auto after = folder();
        after.erase("err.txt");
        auto expected = files;
        expected.erase("err.txt");
        EXPECT_EQ(after, expected) << command;
    }
    EXPECT_EQ(read_file("DataBase.dat"), old);
}

// A reader that went away before the report: the change is made, and the
// tool says so with status 1 instead of ending by the pipe's signal.
TEST(Remove, ReportsTheChangeItMadeWhenItsReaderWentAway) {
    TempWorkDir dir;
    const auto r = records(3);
    write_file("DataBase.dat", joined(r, {1, 2, 3}));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        alarm(5);
        dup2(fds[1], STDOUT_FILENO);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(err, STDERR_FILENO);
        execl(GLYVANTA_DB_TOOL, GLYVANTA_DB_TOOL, "remove", "2", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), dbtool::status_changed);
    EXPECT_EQ(read_file("err.txt"),
              "glyvanta-db: DataBase.dat: removed record 2; 2 records left; the file as it was "
              "is DataBase.dat.~1~; but the report could not be written (Broken pipe)\n");
    EXPECT_EQ(read_file("DataBase.dat"), joined(r, {1, 3}));
}

// The system calls that remove and restore make on files and folders: each
// is killed, or fails, at its n-th call in the sweep below.
const char* const file_calls[] = {"openat",     "read",      "write",    "close",     "newfstatat", "fstat",
                                  "statx",      "lseek",     "flock",    "fdatasync", "fsync",      "link",
                                  "linkat",     "rename",    "renameat", "renameat2", "unlink",     "unlinkat",
                                  "chown",      "chmod",     "fchownat", "fchmodat",  "getdents64", "readlink",
                                  "readlinkat", "ftruncate", "fcntl",    "getcwd"};

// Runs glyvanta-db `command` in the folder db under strace, which traces the
// system calls `calls` into db.log and applies `inject`; standard output to
// `output`.  Returns the exit status, or -1 when the tool was killed.
int traced_tool(const std::string& command, const std::string& calls, const std::string& inject,
                const std::string& output = "out.txt") {
    // LeakSanitizer cannot work under ptrace.
    const std::string line = "cd db && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -y -o ../db.log -e trace=" + calls +
                             (inject.empty() ? "" : " -e inject=" + inject) + " '" + GLYVANTA_DB_TOOL + "' " + command +
                             " >" + output + " 2>../err.txt";
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The positions, among the calls of `call` in db.log, of those that the
// command makes for its own work: from the first that names the database or
// its folder on (those before are the program's start), and none on a pipe
// (the sanitizer's own, in the ASan build).
std::vector<int> calls_of_the_command(const std::string& call) {
    std::istringstream log(read_file("db.log"));
    std::vector<int> positions;
    int n = 0;
    bool begun = false;
    for (std::string line; std::getline(log, line);) {
        // "PID call(" with -f, or "call(".
        const std::size_t name = line.find_first_not_of("0123456789 ");
        if (line.compare(name, call.size() + 1, call + "(") != 0) continue;
        ++n;
        begun = begun || line.find("DataBase.dat") != std::string::npos ||
                (line.find("/db>") != std::string::npos && line.find("AT_FDCWD") == std::string::npos);
        if (begun && line.find("pipe:[") == std::string::npos) positions.push_back(n);
    }
    return positions;
}

// Every regular file of the folder db but the parts a killed command leaves,
// and what it holds.
std::map<std::string, std::string> db_folder(bool without_parts) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator("db")) {
        const std::string name = entry.path().filename().string();
        if (name == "out.txt" || (without_parts && name.find(".part") != std::string::npos)) continue;
        files[name] = read_file(entry.path().string());
    }
    return files;
}

struct SweptCommand {
    const char* command;
    std::map<std::string, std::string> before;  // the folder
    std::map<std::string, std::string> after;   // the folder once the command went through
};

// The two commands swept, on a database with a numbered backup and the backup
// of 1.1: remove makes DataBase.dat.~2~ of the old file; restore brings ~1~
// back and keeps the old file as ~2~.
std::vector<SweptCommand> swept_commands() {
    const auto r = records(4);
    const std::string old = joined(r, {1, 2, 3, 4});
    const std::string numbered = joined(r, {1, 2});
    const std::string of_1_1 = joined(r, {3});
    const std::map<std::string, std::string> before = {{"DataBase.dat", old},
                                                       {"DataBase.dat.~1~", numbered},
                                                       {"DataBase.dat.bak", of_1_1}};
    auto removed = before, restored = before;
    removed["DataBase.dat"] = joined(r, {1, 3, 4});
    removed["DataBase.dat.~2~"] = old;
    restored["DataBase.dat"] = numbered;
    restored["DataBase.dat.~2~"] = old;
    return {{"remove 2", before, removed}, {"restore", before, restored}};
}

void lay_out(const SweptCommand& c) {
    fs::remove_all("db");
    fs::create_directory("db");
    for (const auto& [name, bytes] : c.before) write_file("db/" + name, bytes);
}

// Killed at each of its steps (strace kills it at the n-th call of each
// system call on files), remove and restore leave the file the old one or
// the new one, and every backup as it was; once the file is new, the newest
// backup is the old file.  A backup of the old file may be left beside the
// old file, and a part of the new one.
TEST(RemoveKilledAtEachStep, LeavesTheOldFileOrTheNewOneAndEveryBackup) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    TempWorkDir dir;
    int kills = 0;
    for (const SweptCommand& c : swept_commands()) {
        for (const char* call : file_calls) {
            bool finished = false;
            for (int n = 1; n < 200 && !finished; ++n) {
                lay_out(c);
                const int status = traced_tool(c.command, call,
                                               std::string(call) + ":signal=KILL:when=" + std::to_string(n));
                const auto files = db_folder(true);
                const std::string where = std::string(c.command) + ", killed at " + call + " " + std::to_string(n);
                if (files.at("DataBase.dat") == c.after.at("DataBase.dat")) {
                    ASSERT_EQ(files, c.after) << where;
                } else {
                    auto left = c.before;
                    if (files.count("DataBase.dat.~2~")) left["DataBase.dat.~2~"] = c.before.at("DataBase.dat");
                    ASSERT_EQ(files, left) << where;
                }
                // Not killed: this call came fewer than n times, and the command went through.
                finished = status == 0;
                if (finished) {
                    ASSERT_EQ(files, c.after) << where;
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

// The same steps failing instead (the n-th call of each returns EIO, or
// ENOSPC), and standard output full or closed: status 2 leaves every file as
// it was, byte for byte, and no other file; status 0 or 1 means the file
// holds what was asked and the newest backup the old file.  Each failure is
// one line.
TEST(RemoveFailingAtEachStep, ChangesNothingOrMakesTheWholeChangeAndSaysWhich) {
    if (std::system("command -v strace >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed";
    TempWorkDir dir;
    fs::create_directory("db");
    int failures = 0, changed_but = 0;
    std::map<std::string, int> failed_calls;
    for (const SweptCommand& c : swept_commands()) {
        const auto check = [&](int status, const std::string& where) {
            const auto files = db_folder(false);
            const std::string err = read_file("err.txt");
            ASSERT_LE(std::count(err.begin(), err.end(), '\n'), 1) << where << ": " << err;
            if (status == dbtool::status_error) {
                ++failures;
                ASSERT_EQ(files, c.before) << where << ": " << err;
            } else {
                ASSERT_TRUE(status == dbtool::status_ok || status == dbtool::status_changed) << where << ": " << err;
                ASSERT_EQ(files, c.after) << where << ": " << err;
                changed_but += status == dbtool::status_changed;
            }
        };
        for (const char* call : file_calls) {
            lay_out(c);
            ASSERT_EQ(traced_tool(c.command, call, ""), dbtool::status_ok) << c.command;
            const std::vector<int> calls = calls_of_the_command(call);
            for (const char* error : {"EIO", "ENOSPC"})
                for (const int n : calls) {
                    lay_out(c);
                    const int status = traced_tool(c.command, call,
                                                   std::string(call) + ":error=" + error +
                                                       ":when=" + std::to_string(n));
                    check(status, std::string(c.command) + ", the call " + call + " " + std::to_string(n) +
                                      " failing with " + error);
                    failed_calls[call] += status == dbtool::status_error;
                }
        }
        for (const char* output : {"/dev/full", "&-"}) {
            lay_out(c);
            const int status = traced_tool(c.command, "none", "", output);
            check(status, std::string(c.command) + " >" + output);
            EXPECT_EQ(status, dbtool::status_changed) << c.command << " >" << output;
            EXPECT_NE(read_file("err.txt").find("; but the report could not be written ("), std::string::npos)
                << read_file("err.txt");
        }
    }
    // Every step that changes files was reached and failed.
    for (const char* call :
         {"openat", "read", "write", "fdatasync", "fsync", "link", "rename", "flock", "newfstatat", "getdents64"})
        EXPECT_GT(failed_calls[call], 0) << call;
    EXPECT_GT(failures, 0);
    EXPECT_GT(changed_but, 0);
}

#endif

}  // namespace
}  // namespace glyvanta::test_support
