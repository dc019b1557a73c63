// Data files that cannot be written: a directory standing under the file's
// name, a file marked read-only, a full disk.  Teaching, Store and Recognize
// each report the fault in the message window, change no file and keep what
// they hold; once the fault is mended, the same action succeeds.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "recog/database.h"
#include "tests/support/workbench_fixture.h"
#include "tests/support/case_name.h"

namespace glyvanta::testing {
namespace {

namespace fs = std::filesystem;

enum class Action { teach, store, recognise };
enum class Fault { directory, read_only, full_disk };

struct FaultCase {
    const char* name;
    Action action;
    Fault fault;
    // What the file holds: beside the fault, or once the directory has made
    // way for it.
    std::string bytes;
    // What the attempt with the fault shows; none when the fault does not
    // stop the action.
    std::optional<std::vector<Line>> notice;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// What one attempt came to, in the child process it ran in.
struct Outcome {
    std::int16_t result = -1;  // teach_char's
    bool showed = false;       // the message the attempt should show
    char held = 0;             // recognized_char afterwards
    std::int16_t per = 0;      // recognized_per afterwards
    bool captured = false;     // arr holds the area's drawing
    bool closed = false;       // no stream left open
};

const char* file_of(Action a) { return a == Action::store ? user_file : database_file; }

// A block of ink over the middle of the draw area: its capture reaches every
// cell and inks each of them.
void draw_block_in_draw_area() { draw_in_draw_area(95, 95, 215, 225); }

class FileFault : public ProgramState, public ::testing::WithParamInterface<FaultCase> {
protected:
    FileFault() {
        draw_l_in_teach_area();
        draw_block_in_draw_area();
        teached_char = 'L';
        recognized_char = 'k';
        recognized_per = 77;
    }

    // What the action shows when it succeeds (teaching leaves that to the
    // event loop and shows nothing).
    static std::vector<Line> success(Action a) {
        if (a == Action::store)
            return notice_lines("Character saved in \"UserData.dat\"", "file at the root directory");
        if (a == Action::recognise) return result_lines('L', 100);
        return {};
    }

    // Runs the action in a child process, as "nobody" for a read-only file
    // (root writes to one all the same); false when the child could not drop
    // root's rights.
    bool attempt(const FaultCase& c, const std::vector<Line>& message, Outcome& outcome) {
        Shared<Outcome> out;
        const Child child = in_child(
            [&] {
                watch_.forget();
                if (c.action == Action::teach) out->result = teach_char();
                if (c.action == Action::store) store_char();
                if (c.action == Action::recognise) recog_char();
                out->showed = message.empty() ? !watch_.showed_anything() : watch_.showed(message);
                out->held = recognized_char;
                out->per = recognized_per;
                out->captured = flat(arr) == (c.action == Action::teach ? l_cells() : std::string(625, '1'));
                out->closed = fp == nullptr && fp1 == nullptr;
            },
            /*unprivileged=*/c.fault == Fault::read_only);
        if (child == Child::could_not_drop_rights) return false;
        EXPECT_EQ(child, Child::ran);
        outcome = *out;
        return true;
    }

    // The action went through: the file grew by what it appends (recognition
    // appends nothing) and the held character is what the action leaves.
    static void expect_succeeded(const FaultCase& c, const Outcome& o, const std::string& before) {
        EXPECT_TRUE(o.showed);
        EXPECT_TRUE(o.closed);
        switch (c.action) {
            case Action::teach:
                EXPECT_EQ(o.result, 1);
                EXPECT_TRUE(o.captured);
                EXPECT_EQ(read_bytes(database_file), before + record_bytes('L', l_cells()));
                break;
            case Action::store:
                EXPECT_EQ(o.held, 0);
                EXPECT_EQ(read_bytes(user_file), before + "k");
                break;
            case Action::recognise:
                EXPECT_TRUE(o.captured);
                EXPECT_EQ(o.held, 'L');
                EXPECT_EQ(o.per, 100);
                EXPECT_EQ(read_bytes(database_file), before);
                break;
        }
    }
};

TEST_P(FileFault, IsReportedChangesNothingAndTheActionWorksOnceMended) {
    const FaultCase& c = GetParam();
    const char* file = file_of(c.action);
    std::optional<SmallDisk> disk;
    switch (c.fault) {
        case Fault::directory: fs::create_directory(file); break;
        case Fault::read_only:
            write_bytes(file, c.bytes);
            fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            break;
        case Fault::full_disk:
            disk.emplace();
            if (!disk->mounted()) GTEST_SKIP() << "cannot mount a small file system here";
            write_bytes(file, c.bytes);
            SmallDisk::fill_up();
            break;
    }

    Outcome faulty;
    if (!attempt(c, c.notice ? *c.notice : success(c.action), faulty))
        GTEST_SKIP() << "running as root without the right to become nobody";
    if (!c.notice) {
        expect_succeeded(c, faulty, c.bytes);
    } else {
        EXPECT_TRUE(faulty.showed);
        EXPECT_TRUE(faulty.closed);
        EXPECT_EQ(faulty.held, 'k');
        EXPECT_EQ(faulty.per, 77);
        if (c.action == Action::teach) {
            EXPECT_EQ(faulty.result, 0);
        }
        // The capture comes before the file: it has taken the drawing.
        if (c.action != Action::store) {
            EXPECT_TRUE(faulty.captured);
        }
        if (c.fault == Fault::directory) {
            EXPECT_TRUE(fs::is_directory(file));
        } else {
            EXPECT_EQ(read_bytes(file), c.bytes);
        }
    }

    // Mended: the directory gives way to the file, the file is made writable
    // for everyone, the disk has room again.
    switch (c.fault) {
        case Fault::directory:
            fs::remove(file);
            write_bytes(file, c.bytes);
            break;
        case Fault::read_only:
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
            break;
        case Fault::full_disk: SmallDisk::make_room(); break;
    }
    Outcome mended;
    ASSERT_TRUE(attempt(c, success(c.action), mended));
    expect_succeeded(c, mended, c.bytes);
}

const std::vector<Line> cannot_open_database = notice_lines("Error opening Database file", "Try again");
const std::vector<Line> cannot_write_database = notice_lines("Error writing Database file", "Try again");
const std::vector<Line> cannot_open_user_file = notice_lines("Unable to create the output file", "Try again");
const std::vector<Line> cannot_write_user_file = notice_lines("Unable to store character", "Try again");

// Six records of background, 3,774 bytes: they fill one page of the small disk.
std::string six_records() {
    std::string bytes;
    for (char c : std::string("ABCDEF")) bytes += record_bytes(c, std::string(625, '0'));
    return bytes;
}

const FaultCase fault_cases[] = {
    {"TeachIntoADirectory", Action::teach, Fault::directory, "", cannot_open_database},
    {"TeachIntoAReadOnlyDatabase", Action::teach, Fault::read_only, record_bytes('A', std::string(625, '0')),
     cannot_open_database},
    // The record's first bytes fill the last free page and the rest fail: the
    // database keeps its whole records and nothing else.
    {"TeachOnAFullDisk", Action::teach, Fault::full_disk, six_records(), cannot_write_database},
    {"StoreIntoADirectory", Action::store, Fault::directory, "AB", cannot_open_user_file},
    {"StoreIntoAReadOnlyFile", Action::store, Fault::read_only, "AB", cannot_open_user_file},
    {"StoreOnAFullDisk", Action::store, Fault::full_disk, std::string(4096, 'A'), cannot_write_user_file},
    {"RecognizeFromADirectory", Action::recognise, Fault::directory, record_bytes('L', std::string(625, '1')),
     cannot_open_database},
    // The counting pass opens the file for appending too, so a database that
    // could be read is an opening error all the same.
    {"RecognizeFromAReadOnlyDatabase", Action::recognise, Fault::read_only, record_bytes('L', std::string(625, '1')),
     cannot_open_database},
    // Recognition writes nothing, so a full disk does not hinder it.
    {"RecognizeOnAFullDisk", Action::recognise, Fault::full_disk, record_bytes('L', std::string(625, '1')),
     std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Files, FileFault, ::testing::ValuesIn(fault_cases), test_support::CaseName());

}  // namespace
}  // namespace glyvanta::testing
