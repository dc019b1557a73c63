// Two programs appending to one DataBase.dat at once, on a small disk of its
// own: one whose writes fail and one whose writes succeed, two on a disk that
// fills up, and a program killed where a failed write is cut back.  The file
// holds only whole records, and every record an appender was told it taught.
// Beside them, a database renamed over or removed while teaching counts its
// records, and a lock another program keeps.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/host.h"
#include "recog/database.h"
#include "tests/support/workbench_fixture.h"
#include "tests/support/case_name.h"

namespace glyvanta::testing {
namespace {

namespace fs = std::filesystem;

// The cells of an appender's n-th record: its number in binary in the first
// row, then background, so that every record of a run differs from the others.
std::string numbered_cells(int n) {
    std::string cells(625, '0');
    for (int bit = 0; bit < 16; ++bit) cells[static_cast<std::size_t>(bit)] = (n >> bit) & 1 ? '1' : '0';
    return cells;
}

constexpr int most_appends = 2000;

// What an appender reports, in memory its parent reads.
struct Reports {
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    bool taught[2][most_appends] = {};
};

enum class Limit { none, file_size };

struct Appender {
    char character;
    int appends;
    Limit limit;
    // Called between a failed write and its cut-back; none leaves it alone.
    void (*before_cut_back)();
};

struct RaceCase {
    const char* name;
    std::string disk_size;
    std::string bytes_before;  // DataBase.dat before the race
    std::vector<Appender> appenders;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

void kill_self() { std::raise(SIGKILL); }

// Whole records, each as an appender writes them, and nothing else, behind
// `before`: which records of each appender they are.
::testing::AssertionResult whole_records(const std::string& bytes, const std::string& before,
                                         const std::vector<Appender>& appenders, std::vector<std::set<int>>& found) {
    if (bytes.compare(0, before.size(), before) != 0)
        return ::testing::AssertionFailure() << "the earlier bytes changed";
    if ((bytes.size() - before.size()) % record_length != 0)
        return ::testing::AssertionFailure() << "the file is " << bytes.size() << " bytes: a record torn";
    found.assign(appenders.size(), {});
    for (std::size_t at = before.size(); at < bytes.size(); at += record_length) {
        const std::string record = bytes.substr(at, record_length);
        std::size_t who = 0;
        while (who < appenders.size() && record[0] != appenders[who].character) ++who;
        int n = 0;
        for (int bit = 0; bit < 16; ++bit) n |= (record[2 + static_cast<std::size_t>(bit)] == '1') << bit;
        if (who == appenders.size() || record != record_bytes(record[0], numbered_cells(n)))
            return ::testing::AssertionFailure() << "no whole record at offset " << at;
        if (!found[who].insert(n).second) return ::testing::AssertionFailure() << "a record twice at offset " << at;
    }
    return ::testing::AssertionSuccess();
}

class TwoPrograms : public ProgramState, public ::testing::WithParamInterface<RaceCase> {};

TEST_P(TwoPrograms, LeaveOnlyWholeRecordsAndEveryRecordTheyReportedTaught) {
    const RaceCase& c = GetParam();
    SmallDisk disk(c.disk_size);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    write_bytes(database_file, c.bytes_before);

    Shared<Reports> reports;
    std::vector<pid_t> children;
    for (std::size_t who = 0; who < c.appenders.size(); ++who) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // No host: a wait for the other's lock rests in real time.
            platform::install_host(nullptr);
            const Appender& a = c.appenders[who];
            alarm(20);  // a watchdog of its own
            if (a.limit == Limit::file_size) {
                std::signal(SIGXFSZ, SIG_IGN);
                // The file is at 6 records when the race starts; past 8 records, writes stop short.
                rlimit limit{8 * record_length + 100, 8 * record_length + 100};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            ++reports->ready;
            while (!reports->go) {
            }
            for (int n = 0; n < a.appends; ++n) {
                std::FILE* stream = open_for_append(database_file);
                if (!stream) continue;
                reports->taught[who][n] = append_and_close(
                    stream, database_file, (std::string{a.character, '='} + numbered_cells(n) + "\n").c_str(),
                    record_text_length, [](std::FILE* s) { count_records(s); }, a.before_cut_back);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    while (reports->ready < static_cast<int>(children.size())) {
    }
    reports->go = true;
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << "an appender hung";
    }

    std::vector<std::set<int>> found;
    ASSERT_TRUE(whole_records(read_bytes(database_file), c.bytes_before, c.appenders, found));
    for (std::size_t who = 0; who < c.appenders.size(); ++who)
        for (int n = 0; n < c.appenders[who].appends; ++n) {
            if (reports->taught[who][n]) {
                EXPECT_TRUE(found[who].count(n))
                    << c.appenders[who].character << " record " << n << " was reported taught and is missing";
            }
        }
}

std::string six_background_records() {
    std::string bytes;
    for (char c : std::string("ABCDEF")) bytes += record_bytes(c, std::string(625, '0'));
    return bytes;
}

const RaceCase race_cases[] = {
    // One program past its file size limit, the other appending freely.
    {"AFailingAndASucceedingAppender",
     "4m",
     six_background_records(),
     {{'x', 400, Limit::file_size, nullptr}, {'y', 400, Limit::none, nullptr}}},
    // Both append until the disk of 1 MiB is full, and on.
    {"TwoAppendersOnAFullDisk",
     "1m",
     six_background_records(),
     {{'x', 1000, Limit::none, nullptr}, {'y', 1000, Limit::none, nullptr}}},
    // Killed where a failed write would be cut back: on a full disk, and
    // past the file size limit.  The room is checked before any byte is
    // written, so there is no part of a record to cut back.
    {"AKillBetweenAShortWriteAndTheCutBackOnAFullDisk",
     "1m",
     six_background_records(),
     {{'x', 1700, Limit::none, kill_self}}},
    {"AKillBetweenAShortWriteAndTheCutBackPastTheFileSizeLimit",
     "1m",
     six_background_records(),
     {{'x', 10, Limit::file_size, kill_self}, {'y', 200, Limit::none, nullptr}}},
};

INSTANTIATE_TEST_SUITE_P(Races, TwoPrograms, ::testing::ValuesIn(race_cases), test_support::CaseName());

// ---- remove and restore while two programs teach ----------------------------------

using TeachingBeside = ProgramState;

// Two programs teach while glyvanta-db runs remove and restore, one after
// the other, over and over: every record reported taught is whole in the
// database or in one of its backups, and the database holds whole records.
TEST_F(TeachingBeside, RemoveAndRestoreInALoopLoseNoRecordReportedTaught) {
    write_bytes(database_file, six_background_records());
    Shared<Reports> reports;
    constexpr int appends = 150;
    const char characters[] = {'x', 'y'};
    std::vector<pid_t> children;
    for (std::size_t who = 0; who < 2; ++who) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            platform::install_host(nullptr);
            alarm(20);  // a watchdog of its own
            for (int n = 0; n < appends; ++n) {
                std::FILE* stream = open_for_append(database_file);
                if (!stream) continue;
                reports->taught[who][n] = append_and_close(
                    stream, database_file, (std::string{characters[who], '='} + numbered_cells(n) + "\n").c_str(),
                    record_text_length, [](std::FILE* s) { count_records(s); });
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    int runs = 0, changes = 0;
    for (std::size_t ended = 0; ended < children.size();) {
        for (const char* command : {" remove 1", " restore"}) {
            const int status = std::system(
                ("'" + std::string(GLYVANTA_DB_TOOL) + "'" + command + " >/dev/null 2>&1").c_str());
            ASSERT_TRUE(WIFEXITED(status)) << command;
            ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2) << command;
            changes += WEXITSTATUS(status) == 0;
            ++runs;
        }
        ended = 0;
        for (pid_t& pid : children) {
            int status = 0;
            if (pid != 0 && waitpid(pid, &status, WNOHANG) == pid) {
                ASSERT_FALSE(WIFSIGNALED(status)) << "an appender hung";
                pid = 0;
            }
            ended += pid == 0;
        }
    }
    EXPECT_GT(changes, 0);
    const std::string now = read_bytes(database_file);
    EXPECT_EQ(now.size() % record_length, 0u) << "a record torn";
    std::vector<std::string> files{now};
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename().string().rfind("DataBase.dat.~", 0) == 0) files.push_back(read_bytes(entry.path()));
    for (std::size_t who = 0; who < 2; ++who)
        for (int n = 0; n < appends; ++n) {
            if (!reports->taught[who][n]) continue;
            const std::string record = record_bytes(characters[who], numbered_cells(n));
            const bool kept = std::any_of(files.begin(), files.end(), [&](const std::string& bytes) {
                for (std::size_t at = bytes.find(record); at != std::string::npos; at = bytes.find(record, at + 1))
                    if (at % record_length == 0) return true;
                return false;
            });
            EXPECT_TRUE(kept) << characters[who] << " record " << n << " was reported taught and is lost";
        }
}

// ---- the name changes hands during the count -------------------------------------

enum class Meanwhile { renamed_over, removed, renamed_over_twice };

struct NameCase {
    const char* name;
    Meanwhile meanwhile;
    bool succeeds;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class NameChanges : public ProgramState, public ::testing::WithParamInterface<NameCase> {};

// The counting pass of the append, with the file's name changing hands in
// the middle of it.  A plain function, as the append takes one: the case to
// play is handed over in the working directory's file "meanwhile".
void count_while_the_name_changes(std::FILE* stream) {
    count_records(stream);
    const std::string what = read_bytes("meanwhile");
    if (what.empty()) return;
    if (what == "renamed over" || what == "renamed over twice") {
        write_bytes("new.dat", record_bytes('N', std::string(625, '1')));
        fs::rename("new.dat", database_file);
    }
    if (what == "removed") fs::remove(database_file);
    // Only the first count of the case changes the name, unless it is to
    // change every time.
    if (what != "renamed over twice") write_bytes("meanwhile", "");
}

TEST_P(NameChanges, SucceedOnlyWhenTheNamedFileHoldsTheRecord) {
    const NameCase& c = GetParam();
    const std::string old_bytes = record_bytes('O', std::string(625, '0'));
    write_bytes(database_file, old_bytes);
    // A second name for the old file, to see what it holds afterwards.
    fs::create_hard_link(database_file, "old.dat");
    write_bytes("meanwhile", c.meanwhile == Meanwhile::renamed_over ? "renamed over"
                             : c.meanwhile == Meanwhile::removed    ? "removed"
                                                                    : "renamed over twice");
    const std::string text = std::string("L=") + l_cells() + "\n";
    std::FILE* stream = open_for_append(database_file);
    ASSERT_NE(stream, nullptr);
    const bool taught = append_and_close(stream, database_file, text.c_str(), record_text_length,
                                         count_while_the_name_changes);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(taught, c.succeeds);
    // The old file, which nobody sees by the name any more, keeps nothing of it.
    EXPECT_EQ(read_bytes("old.dat"), old_bytes);
    const std::string named = read_bytes(database_file);
    switch (c.meanwhile) {
        case Meanwhile::renamed_over:
            EXPECT_EQ(named, record_bytes('N', std::string(625, '1')) + record_bytes('L', l_cells()));
            break;
        case Meanwhile::removed: EXPECT_EQ(named, record_bytes('L', l_cells())); break;
        case Meanwhile::renamed_over_twice: EXPECT_EQ(named, record_bytes('N', std::string(625, '1'))); break;
    }
}

INSTANTIATE_TEST_SUITE_P(DuringTheCount, NameChanges,
                         ::testing::Values(NameCase{"RenamedOver", Meanwhile::renamed_over, true},
                                           NameCase{"Removed", Meanwhile::removed, true},
                                           // The name changes hands again on the second try: reported failed.
                                           NameCase{"RenamedOverOnEveryTry", Meanwhile::renamed_over_twice, false}),
                         test_support::CaseName());

// ---- a lock held by another program -----------------------------------------------

using HeldLock = ProgramState;

// Another program keeps DataBase.dat locked: teaching waits two seconds of
// the host's time for it, then reports the write as failed and changes nothing.
TEST_F(HeldLock, TeachingWaitsTwoSecondsThenReportsTheWriteFailed) {
    const std::string bytes = record_bytes('A', std::string(625, '0'));
    write_bytes(database_file, bytes);
    const int other = open(database_file, O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    draw_l_in_teach_area();
    teached_char = 'L';
    const std::uint64_t start = host_.now();
    EXPECT_EQ(teach_char(), 0);
    // The wait, then the notice's 2.5 s.
    EXPECT_GE(host_.now() - start, append_lock_wait_ms + 2500);
    EXPECT_LE(host_.now() - start, append_lock_wait_ms + 2500 + 50);
    EXPECT_TRUE(watch_.showed(notice_lines("Error writing Database file", "Try again")));
    EXPECT_EQ(read_bytes(database_file), bytes);
    close(other);

    // With the lock given back, the same teaching goes through.
    EXPECT_EQ(teach_char(), 1);
    EXPECT_EQ(read_bytes(database_file), bytes + record_bytes('L', l_cells()));
}

}  // namespace
}  // namespace glyvanta::testing
