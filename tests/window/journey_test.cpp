// A user's whole journey through the real program in a real window, with
// real pointer and key events, on an X server of the test's own; and the
// window manager's close request in the middle of a message's pause.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "hosts/headless/headless_host.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_work_dir.h"
#include "tests/window/journey_harness.h"
#include "tests/window/watch_harness.h"

namespace glyvanta::window_test {
namespace {

#if defined(__linux__) && defined(GLYVANTA_WINDOW_BINARY)

using test_support::file_text;

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        kept_ = std::filesystem::current_path();
        const std::string missing = missing_tools();
        if (!missing.empty()) GTEST_SKIP() << "a real-window test needs these tools, not installed: " << missing;
        display_ = std::make_unique<VirtualDisplay>(1024, 768, 24);
        ASSERT_TRUE(display_->ok()) << display_->error();
        work_ = std::make_unique<test_support::TempWorkDir>();
    }

    // Starts the program in the working folder and finds its window.
    std::optional<WindowId> start_program() {
        Command command = display_->command({GLYVANTA_WINDOW_BINARY});
        command.cwd = work_->path();
        command.time_limit_s = 300;
        command.set_env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        program_ = std::make_unique<Process>(command);
        std::optional<WindowId> window = display_->find_window("GLYVANTA");
        if (window) {
            display_->focus(*window);
            display_->move_pointer(*window, journey::start_pointer.x, journey::start_pointer.y);
        }
        return window;
    }

    // Plays the actions in the window, each after the window has come to
    // show what the headless host showed after the one before.  Returns
    // whether the window showed every picture; keeps the pictures of the
    // first that it did not show beside the test program.
    bool play(const std::vector<journey::Action>& actions, const std::vector<std::optional<Expected>>& expected) {
        const std::filesystem::path shot = work_->path() / "window.png";
        for (std::size_t k = 0; k < actions.size(); ++k) {
            if (!perform(*display_, *window_, actions[k])) {
                ADD_FAILURE() << "xdotool failed at action " << k;
                return false;
            }
            if (!expected[k]) continue;
            const Comparison shown = await_expected(*display_, *window_, *expected[k], shot,
                                                    patience_after(actions[k]));
            if (shown.equal()) continue;
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string stem = std::string(test->name()) + "-after-action-" + std::to_string(k);
            std::error_code ignored;
            std::filesystem::copy_file(shot, kept_ / (stem + "-window.png"),
                                       std::filesystem::copy_options::overwrite_existing, ignored);
            write_png(kept_ / (stem + "-headless.png"), picture(*expected[k]));
            ADD_FAILURE() << "after action " << k
                          << " the window never showed the headless picture: " << shown.describe()
                          << " (pictures kept as " << stem << "-*.png)";
            return false;
        }
        return true;
    }

    std::filesystem::path kept_;
    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<test_support::TempWorkDir> work_;
    std::unique_ptr<Process> program_;
    std::optional<WindowId> window_;
};

TEST_F(Journey, TheWholeJourneyInTheWindowLeavesTheTaughtAndTheStoredCharacter) {
    const std::vector<journey::Action> actions = journey::full_journey();
    const std::vector<std::optional<Expected>> expected = expected_pictures(actions);
    // The screens that must match pixel for pixel outside the pointer's arrow
    // were seen as they came: nothing painted on them yet.
    for (std::size_t k = 0; k < actions.size(); ++k) {
        const std::string& screen = actions[k].screen;
        if (screen == "menu" || screen == "help" || screen == "credits" || screen == "workbench") {
            ASSERT_TRUE(expected[k] && expected[k]->ignore.empty() && expected[k]->pointer) << "action " << k;
        }
    }

    window_ = start_program();
    ASSERT_TRUE(window_) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(play(actions, expected));

    EXPECT_EQ(program_->wait(), 0);
    EXPECT_FALSE(display_->find_window("GLYVANTA", 2)) << "the window is still open";
    const std::string database = file_text(work_->path() / "DataBase.dat");
    ASSERT_EQ(database.size(), 629u);
    EXPECT_EQ(database.substr(0, 2), "L=");
    EXPECT_EQ(database.substr(627), "\r\n");
    EXPECT_EQ(database.find_first_not_of(std::string("01\0", 3), 2), 627u) << "cells other than 0, 1 or zero";
    EXPECT_EQ(file_text(work_->path() / "UserData.dat"), "L");
}

TEST_F(Journey, TheCloseRequestDuringTheStoreConfirmationKeepsTheStoredCharacter) {
    const std::vector<journey::Action> actions = journey::to_first_store();
    std::vector<std::optional<Expected>> expected = expected_pictures(actions);
    // The confirmation stands during its 3 s pause with the pointer hidden,
    // and after it with the pointer shown: the picture without the arrow is
    // that of the pause.
    ASSERT_TRUE(expected.back() && expected.back()->pointer);
    expected.back()->pointer.reset();

    window_ = start_program();
    ASSERT_TRUE(window_) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(play(actions, expected));
    ASSERT_TRUE(display_->close_window(*window_));

    EXPECT_EQ(program_->wait(), 0);
    EXPECT_EQ(file_text(work_->path() / "UserData.dat"), "L");
}

// Whether the process holds `target` open.
bool holds_open(pid_t pid, const std::filesystem::path& target) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        if (std::filesystem::read_symlink(entry.path(), error) == target) return true;
    return false;
}

// DataBase.dat a link to /dev/zero: Recognize reads it for ever, and the
// close request, or SIGTERM, ends the program in the middle of the read all
// the same, with status 0.
TEST_F(Journey, TheCloseRequestOrSigtermEndsAnEndlessRead) {
    const std::vector<journey::Action> actions = {
        journey::type(journey::enter, journey::Action::polls, "menu"),
        journey::press(journey::menu_main_program, "workbench"),
        journey::paint(journey::letter_l(89, 94)),
    };
    const std::vector<std::optional<Expected>> expected = expected_pictures(actions);
    for (const bool by_signal : {false, true}) {
        SCOPED_TRACE(by_signal ? "SIGTERM" : "the close request");
        const std::filesystem::path database = work_->path() / "DataBase.dat";
        std::filesystem::remove(database);
        window_ = start_program();
        ASSERT_TRUE(window_) << "no window titled GLYVANTA appeared";
        ASSERT_TRUE(play(actions, expected));
        std::filesystem::create_symlink("/dev/zero", database);
        ASSERT_TRUE(perform(*display_, *window_, journey::press(journey::recognize)));

        const pid_t glyvanta = program_pid(program_->pid());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!holds_open(glyvanta, "/dev/zero") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        ASSERT_TRUE(holds_open(glyvanta, "/dev/zero")) << "Recognize never opened the database";

        if (by_signal)
            ASSERT_EQ(kill(glyvanta, SIGTERM), 0);
        else
            ASSERT_TRUE(display_->close_window(*window_));
        EXPECT_EQ(program_->wait(), 0);
    }
}

// PrtSc between two actions: the events are handled in order, so the file
// is written by the time the next action shows its effect.
TEST_F(Journey, PrtScSavesTheScreenWithoutThePointerAndIsNoKeyForTheProgram) {
    const std::vector<journey::Action> actions = {
        journey::type(journey::enter, journey::Action::polls, "menu"),
        journey::press(journey::menu_help, "help"),
        journey::press(journey::back, "menu"),
        journey::press(journey::menu_main_program, "workbench"),
        journey::press(journey::teach, {}, journey::Action::prompts),
        journey::type('L'),
    };
    // PrtSc at the menu, at the help screen, and at the teach prompt, where
    // a key would be taken as the character to teach: the L typed after it
    // must still be the one accepted.
    const std::size_t prtsc_before[] = {1, 2, 5};
    const std::vector<std::optional<Expected>> expected = expected_pictures(actions);
    window_ = start_program();
    ASSERT_TRUE(window_) << "no window titled GLYVANTA appeared";
    for (std::size_t k = 0; k < actions.size(); ++k) {
        if (std::find(std::begin(prtsc_before), std::end(prtsc_before), k) != std::end(prtsc_before)) {
            ASSERT_TRUE(display_->key("Print"));
        }
        ASSERT_TRUE(play({actions[k]}, {expected[k]})) << "action " << k;
    }
    // The menu and the help screen, each as the headless host showed it: the
    // window showed the arrow over both, the files hold none.
    for (std::size_t k = 0; k < 2; ++k) {
        const std::filesystem::path saved = work_->path() / ("GLYVANTA-000" + std::to_string(k + 1) + ".png");
        const std::optional<Image> image = read_png(saved);
        ASSERT_TRUE(image) << saved;
        ASSERT_TRUE(expected[k] && expected[k]->pointer);
        EXPECT_TRUE(compare(*image, expected[k]->screen).equal()) << saved;
    }
    EXPECT_TRUE(read_png(work_->path() / "GLYVANTA-0003.png"));
    EXPECT_FALSE(std::filesystem::exists(work_->path() / "GLYVANTA-0004.png"));
    ASSERT_TRUE(display_->close_window(*window_));
    EXPECT_EQ(program_->wait(), 0);
}

#else

TEST(Journey, NeedsLinuxAndTheWindowProgram) {
    GTEST_SKIP() << "the real-window tests run on Linux, with the window program built";
}

#endif

}  // namespace
}  // namespace glyvanta::window_test
