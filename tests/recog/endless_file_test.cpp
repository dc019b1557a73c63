// Files that never end: DataBase.dat or UserData.dat a link to /dev/zero,
// which reads for ever, or a FIFO that nobody writes to.  The close button
// still ends the program at once, in the middle of the read; a FIFO is
// refused when it is opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "recog/database.h"
#include "support/menu_scenario.h"
#include "support/workbench_scenario.h"
#include "tests/support/workbench_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/watchdog.h"

namespace glyvanta::test_support {
namespace {

using headless::HeadlessHost;

void stroke(HeadlessHost& host, Point from, Point to) {
    host.then_pointer(from.x, from.y, left_button).then_glide(to.x, to.y, 100, left_button).then_pointer(to.x, to.y, 0);
}

// The button held down: reading starts while it is held, and virtual time
// stands still while the program reads.
void press(HeadlessHost& host, WorkbenchButton button) {
    const Point p = centre_of(button);
    host.then_pointer(p.x, p.y, left_button);
}

struct EndlessCase {
    const char* name;
    const char* file;  // the file linked to /dev/zero
    // The user's actions up to the press that starts reading it.
    std::function<void(HeadlessHost&)> start;
};

void PrintTo(const EndlessCase& c, std::ostream* os) { *os << c.name; }

const EndlessCase endless_cases[] = {
    {"RecognizeCountingTheRecords", database_file,
     [](HeadlessHost& host) {
         stroke(host, {120, 120}, {170, 200});
         press(host, recognize_button);
     }},
    {"TeachReadingToTheEnd", database_file,
     [](HeadlessHost& host) {
         host.then_key('T');
         click_and_settle(host, centre_of(teach_button));
         stroke(host, {450, 120}, {500, 200});
         press(host, teach_button);
     }},
    {"StoreReadingToTheEnd", user_file,
     [](HeadlessHost& host) {
         host.then_do([](HeadlessHost&) { recognized_char = 'A'; });
         press(host, store_button);
     }},
};

class EndlessFile : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessFile, TheCloseButtonEndsTheProgramInTheMiddleOfTheRead) {
    // A read that misses the close request reads for ever.
    test_support::Watchdog watchdog;
    const EndlessCase& c = GetParam();
    test_support::TempWorkDir dir;
    std::filesystem::create_symlink("/dev/zero", c.file);
    HeadlessHost host;
    c.start(host);
    // Well into the read: 100 blocks of zeros.
    constexpr std::uint64_t blocks = 100;
    std::uint64_t asked_at = 0;
    host.then_until([](HeadlessHost& h) { return h.file_work_checks() >= blocks; })
        .then_do([&](HeadlessHost& h) { asked_at = h.now(); })
        .then_close();
    const int status = host.run([] {
        start_platform();
        prog_start();
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(host.script_done());
    // Ended at the very check that found the request, with no time passed.
    EXPECT_EQ(host.file_work_checks(), blocks);
    EXPECT_EQ(host.now(), asked_at);
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(fp1, nullptr);
}

INSTANTIATE_TEST_SUITE_P(LinkedToDevZero, EndlessFile, ::testing::ValuesIn(endless_cases), test_support::CaseName());

}  // namespace
}  // namespace glyvanta::test_support

namespace glyvanta::testing {
namespace {

// Opening a FIFO to read, or reading one, waits for a writer that never
// comes: the watchdog fails such a wait within seconds.
class Fifo : public ProgramState {
protected:
    test_support::Watchdog watchdog_;
};

// A FIFO is no file of records: it is refused as a file that cannot be
// opened, and nothing waits on it.
TEST_F(Fifo, IsRefusedAsAFileThatCannotBeOpened) {
    ASSERT_EQ(mkfifo(database_file, 0644), 0);
    ASSERT_EQ(mkfifo(user_file, 0644), 0);
    draw_in_draw_area(120, 120, 170, 200);
    EXPECT_EQ(recog_char(), 0);
    EXPECT_TRUE(watch_.showed(notice_lines("Error opening Database file", "Try again")));

    draw_in_teach_area(450, 120, 500, 200);
    teached_char = 'T';
    EXPECT_EQ(teach_char(), 0);
    EXPECT_EQ(watch_.times_showed(notice_lines("Error opening Database file", "Try again")), 2);

    recognized_char = 'A';
    EXPECT_EQ(store_char(), 0);
    EXPECT_TRUE(watch_.showed(notice_lines("Unable to create the output file", "Try again")));
    EXPECT_EQ(recognized_char, 'A');
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(fp1, nullptr);
}

}  // namespace
}  // namespace glyvanta::testing
