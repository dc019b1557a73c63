// glyvanta-db against inputs and outputs a hostile user gives it: pipes,
// files that never end, huge files under a memory limit, an output that
// cannot be written, and a picture that cannot be written whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/tool_program.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/watchdog.h"

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace glyvanta::test_support {
namespace {

#if defined(__unix__) || defined(__APPLE__)

const std::string pipe_refusal =
    ": a pipe or another stream that cannot be read again from its start; glyvanta-db reads a database as "
    "recognition does, twice: give it the file itself\n";

// A pipe that holds `bytes` and then ends, as the process's /dev/fd/N.
class FilledPipe {
public:
    explicit FilledPipe(const std::string& bytes) {
        if (pipe(fds_) != 0) return;
        ok_ = write(fds_[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
        close(fds_[1]);
    }
    ~FilledPipe() { close(fds_[0]); }
    bool ok() const { return ok_; }
    std::string name() const { return "/dev/fd/" + std::to_string(fds_[0]); }

private:
    int fds_[2] = {-1, -1};
    bool ok_ = false;
};

// A pipe or a FIFO never gives wrong answers: it is refused before it is read.
TEST(Pipes, AreRefusedByEveryCommandWithoutAnswering) {
    // A FIFO opened or read would wait for ever.
    test_support::Watchdog watchdog;
    test_support::TempWorkDir dir;
    write_file("shot.png", "");
    // A FIFO nobody writes to, which a reader that opened it would wait on
    // for ever, and one with a writer held at its other end.
    ASSERT_EQ(mkfifo("fifo.dat", 0644), 0);
    ASSERT_EQ(mkfifo("written.dat", 0644), 0);
    const int writer = open("written.dat", O_RDWR);
    ASSERT_GE(writer, 0);
    const std::vector<std::vector<std::string>> commands = {{"list"},  {"show", "1"},        {"stats"},
                                                            {"check"}, {"rank", "shot.png"}, {"eval"}};
    for (const auto& command : commands) {
        FilledPipe pipe(three_records());
        ASSERT_TRUE(pipe.ok());
        for (const std::string& file : {pipe.name(), std::string("fifo.dat"), std::string("written.dat")}) {
            std::vector<std::string> args = command;
            args.push_back(file);
            const ToolRun run = run_tool(args);
            EXPECT_EQ(run.status, dbtool::status_error) << command[0] << " " << file;
            EXPECT_EQ(run.out, "") << command[0] << " " << file;
            EXPECT_EQ(run.err, "glyvanta-db: " + file + pipe_refusal) << command[0];
        }
    }
    close(writer);
}

// The tool's own program with `arguments` (a shell's words) in the current
// folder; its exit status, and what it wrote to standard error.
struct BinaryRun {
    int status;
    std::string err;
};

BinaryRun run_binary(const std::string& before, const std::string& arguments, const std::string& output = "out.txt") {
    const std::string command = before + " '" + GLYVANTA_DB_TOOL + "' " + arguments + " >" + output + " 2>err.txt";
    const int result = std::system(("sh -c \"" + command + "\"").c_str());
    return {WIFEXITED(result) ? WEXITSTATUS(result) : -1, read_file("err.txt")};
}

TEST(FullOutput, IsReportedOnStandardErrorWithStatusTwo) {
    test_support::TempWorkDir dir;
    write_file("DataBase.dat", three_records().substr(0, 1500));
    for (const char* arguments : {"list", "show 1", "stats", "check", "eval", "eval --json", "--help", "list --help"}) {
        const BinaryRun run = run_binary("", arguments, "/dev/full");
        EXPECT_EQ(run.status, dbtool::status_error) << arguments;
        EXPECT_EQ(run.err, "glyvanta-db: cannot write the output: No space left on device\n") << arguments;
    }
}

TEST(PngFile, ThatCannotBeWrittenWholeLeavesTheFileThereAsItWas) {
    test_support::TempWorkDir dir;
    write_file("DataBase.dat", three_records());
    write_file("grid.png", "the user's own picture");
    // Writes past 1 KiB fail; the grid picture is larger.
    const BinaryRun run = run_binary("trap '' XFSZ; ulimit -f 2;", "show 2 --png grid.png");
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.err, "glyvanta-db: grid.png: File too large\n");
    EXPECT_EQ(read_file("grid.png"), "the user's own picture");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DataBase.dat", "err.txt", "grid.png", "out.txt"}));

    // Written whole, it takes the old file's place.
    ASSERT_EQ(run_binary("", "show 2 --png grid.png").status, dbtool::status_ok);
    EXPECT_EQ(read_file("grid.png").substr(1, 3), "PNG");
}

// A picture that stops short within libpng's own writes (a sheet far larger
// than the limit) is one line too: libpng says nothing of its own.
TEST(PngFile, ThatStopsShortIsReportedInOneLine) {
    test_support::TempWorkDir dir;
    std::string records;
    for (int k = 0; k < 200; ++k) records += teaching_record(static_cast<char>('A' + k % 26), k);
    write_file("DataBase.dat", records);
    // Writes past 4 KiB fail.
    const BinaryRun run = run_binary("trap '' XFSZ; ulimit -f 8;", "sheet --png sheet.png");
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.err, "glyvanta-db: sheet.png: File too large\n");
    EXPECT_FALSE(std::filesystem::exists("sheet.png"));
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory that does not grow with the file: a mebibyte of "=" is a million
// records, each listed, and a million findings, under a limit of 60 MB.
TEST(HugeFiles, ListAndCheckFinishUnderAMemoryLimit) {
    test_support::TempWorkDir dir;
    write_file("equals.dat", std::string(1 << 20, '='));
    std::string damaged;
    for (int n = 0; n < 1600; ++n) damaged += std::string("A=") + std::string(625, 'x') + "\r\n";
    write_file("damaged.dat", damaged);
    const struct {
        const char* arguments;
        int status;
        const char* last_line;
    } cases[] = {
        {"list equals.dat", dbtool::status_ok, "1048576  0xFF           0           0          0    625     1048576"},
        {"check equals.dat", dbtool::status_findings, "equals.dat: 628 findings"},
        {"check damaged.dat", dbtool::status_findings, "damaged.dat: 1000000 findings"},
    };
    for (const auto& c : cases) {
        const BinaryRun run = run_binary("ulimit -v 60000;", c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.err, "") << c.arguments;
        const std::vector<std::string> lines = lines_of(read_file("out.txt"));
        ASSERT_FALSE(lines.empty()) << c.arguments;
        EXPECT_EQ(lines.back(), c.last_line) << c.arguments;
    }
}
#endif

// A file that never ends, such as /dev/zero, is refused by every command
// before it is read, with the reason: none runs until it is stopped.
TEST(EndlessDatabase, IsRefusedByEveryCommandBeforeItIsRead) {
    test_support::Watchdog watchdog;
    test_support::TempWorkDir dir;
    write_file("shot.png", "");
    const std::string device_refusal =
        "glyvanta-db: /dev/zero: a character device, not a regular file; glyvanta-db reads a database file, to "
        "its end, twice\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"list"}, device_refusal},
        {{"show", "1"}, device_refusal},
        {{"stats"}, device_refusal},
        {{"check"}, device_refusal},
        {{"rank", "shot.png"}, device_refusal},
        {{"eval"}, device_refusal},
        {{"sheet", "--png", "sheet.png"}, device_refusal},
        {{"remove", "1"},
         "glyvanta-db: /dev/zero: a character device, not a regular file; remove rewrites only a database file\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("/dev/zero");
        // The tool's program, ended by an alarm when it does not end by itself.
        const Outcome run = run_tool_program(args);
        EXPECT_EQ(run.status, dbtool::status_error) << args[0];
        EXPECT_EQ(run.err, c.err) << args[0];
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// remove streams the file: a sparse 256 MiB (no record in it) is refused
// under a memory limit of 60 MB, not read whole into memory.
TEST(HugeFiles, RemoveRefusesASparseFileUnderAMemoryLimit) {
    test_support::TempWorkDir dir;
    write_file("sparse.dat", "");
    std::filesystem::resize_file("sparse.dat", std::uintmax_t{1} << 28);
    const BinaryRun run = run_binary("ulimit -v 60000;", "remove 1 sparse.dat");
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.err, "glyvanta-db: no record 1: sparse.dat holds no record\n");
}
#endif

#endif

}  // namespace
}  // namespace glyvanta::test_support
