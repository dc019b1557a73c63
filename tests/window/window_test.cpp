// The real program in a real window, on an X server of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <sstream>
#include <string>

#include "hosts/headless/headless_host.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_work_dir.h"
#include "tests/window/journey.h"
#include "tests/window/journey_harness.h"
#include "tests/window/watch_harness.h"
#include "tests/window/x_harness.h"
#include "tests/support/case_name.h"

#if defined(GLYVANTA_WINDOW_BINARY)
#include "hosts/window/window_host.h"
#endif

namespace glyvanta::window_test {
namespace {

#if defined(__linux__) && defined(GLYVANTA_WINDOW_BINARY)

constexpr const char* program = GLYVANTA_WINDOW_BINARY;

// Where the pictures of a failed comparison are kept for a look: the folder
// the test program was started in.
const std::filesystem::path& keep_folder() {
    static const std::filesystem::path folder = std::filesystem::current_path();
    return folder;
}

std::string test_name() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
}

// The picture the headless host shows at the opening screen's prompt once
// a key other than Enter has been typed: the program then waits for the
// Enter that completes the line, and the picture holds still.
Image picture_at_opening_prompt() {
    Image picture;
    headless::HeadlessHost host;
    host.then_key('x')
        .then_until([](headless::HeadlessHost& h) { return h.waiting_for_key(); })
        .then_do([&](headless::HeadlessHost&) { picture = shown_framebuffer(); })
        .then_close();
    EXPECT_EQ(host.run_program(), 0);
    return picture;
}

// What the headless host shows at the main menu with the pointer held at
// each of `places` (device positions, before the driver's confinement), once
// the menu has been polling for half a second.
std::vector<Image> menu_with_pointer_at(const std::vector<std::pair<int, int>>& places) {
    std::vector<Image> pictures;
    headless::HeadlessHost host;
    host.then_key(13).then_until([](headless::HeadlessHost& h) { return h.polls() > 0; });
    for (const auto& [x, y] : places) {
        host.then_pointer(x, y).then_wait(500).then_do(
            [&](headless::HeadlessHost&) { pictures.push_back(window_picture()); });
    }
    host.then_close();
    EXPECT_EQ(host.run_program(), 0);
    return pictures;
}

// What the headless host shows at the main menu with the pointer resting on
// Help, and then 100 ms into a 5 ms click there: Help pressed, its 200 ms
// pause not yet over.
std::pair<Image, Image> menu_before_and_during_a_click_on_help() {
    std::pair<Image, Image> pictures;
    headless::HeadlessHost host;
    const journey::Point help = journey::menu_help;
    host.then_key(journey::enter)
        .then_until([](headless::HeadlessHost& h) { return h.polls() > 0; })
        .then_pointer(help.x, help.y)
        .then_wait(500)
        .then_do([&](headless::HeadlessHost&) { pictures.first = window_picture(); })
        .then_click(help.x, help.y, 5)
        .then_wait(100)
        .then_do([&](headless::HeadlessHost&) { pictures.second = window_picture(); })
        .then_close();
    EXPECT_EQ(host.run_program(), 0);
    return pictures;
}

// How the user asks the program to end.
enum class Request { close_button, sigint, sigterm };

// Where the program's waiting stands when the request comes: in the pauses
// and key waits of a blinking prompt, or polling at rest with the polls'
// rests at their shortest step (the right button held, which no screen
// answers) or at their longest.
enum class RestStep { pauses, shortest, longest };

struct EndingCase {
    const char* name;
    // From the start to the screen at rest; none: the opening screen's prompt.
    std::vector<journey::Action> to_screen;
    RestStep step;
    Request request;
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

std::vector<journey::Action> to_menu() { return {journey::type(journey::enter, journey::Action::polls, "menu")}; }

std::vector<journey::Action> to_menu_then(journey::Action action) {
    std::vector<journey::Action> actions = to_menu();
    actions.push_back(std::move(action));
    return actions;
}

std::vector<journey::Action> to_help() { return to_menu_then(journey::press(journey::menu_help, "help")); }
std::vector<journey::Action> to_credits() {
    return to_menu_then(journey::press(journey::menu_submitted_by, "credits"));
}
std::vector<journey::Action> to_workbench() {
    return to_menu_then(journey::press(journey::menu_main_program, "workbench"));
}
std::vector<journey::Action> to_teach_prompt() {
    std::vector<journey::Action> actions = to_workbench();
    actions.push_back(journey::press(journey::teach, {}, journey::Action::prompts));
    return actions;
}
std::vector<journey::Action> to_closing_screen() {
    return to_menu_then(journey::press(journey::menu_exit, "closing", journey::Action::prompts));
}

// The two phases of the opening prompt's blink, with no key typed: from
// 14.2 s on it blinks in pauses alone, half a second shown and half a second
// erased.
std::vector<Image> opening_prompt_blink() {
    std::vector<Image> blink;
    headless::HeadlessHost host;
    for (std::uint64_t at : {14450u, 14950u}) {
        host.then_until([at](headless::HeadlessHost& h) { return h.now() >= at; })
            .then_do([&](headless::HeadlessHost&) { blink.push_back(shown_framebuffer()); });
    }
    host.then_close();
    EXPECT_EQ(host.run_program(), 0);
    return blink;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        keep_folder();
        const std::string missing = missing_tools();
        if (!missing.empty()) GTEST_SKIP() << "a real-window test needs these tools, not installed: " << missing;
        display_ = std::make_unique<VirtualDisplay>(1024, 768, 24);
        ASSERT_TRUE(display_->ok()) << display_->error();
        work_ = std::make_unique<test_support::TempWorkDir>();
    }

    // Starts the program in the working folder, on the virtual display.
    std::unique_ptr<Process> start_program() {
        Command command = display_->command({program});
        command.cwd = work_->path();
        command.time_limit_s = 300;
        // The libraries under SDL keep memory to the end; only the program's
        // own code is checked for leaks, by the headless tests.
        command.set_env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        return std::make_unique<Process>(command);
    }

    // Compares the window with `expected` until they agree (the program may
    // still be on its way there); keeps both pictures beside the test
    // program when they never do.
    bool window_shows(WindowId window, const Image& expected, const char* moment,
                      std::chrono::seconds patience = std::chrono::seconds(120)) {
        const std::filesystem::path shot = work_->path() / "window.png";
        const Comparison result = display_->await_picture(window, expected, shot, patience);
        if (result.equal()) return true;
        const std::string stem = test_name() + "-" + moment;
        std::error_code ignored;
        std::filesystem::copy_file(shot, keep_folder() / (stem + "-window.png"),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        write_png(keep_folder() / (stem + "-headless.png"), expected);
        ADD_FAILURE() << "the window never showed the headless picture " << moment << ": " << result.describe()
                      << " (pictures kept as " << stem << "-*.png)";
        return false;
    }

    // Focuses the window and types a key other than Enter at the opening
    // screen, then waits until the window shows `expected`, the prompt.
    bool type_at_the_opening_prompt(WindowId window, const Image& expected) {
        return display_->focus(window) && display_->key("x") && window_shows(window, expected, "at-the-opening-prompt");
    }

    // Waits, looking at the window (which must go on showing `picture`),
    // until the program's main thread is seen sleeping in rests of the
    // longest step: over at least half a second, no more often than rests of
    // 0.6 × that step allow (the step below the top is little more than
    // half of it).  Ten seconds at rest look, to the host, exactly like the
    // moment its rests reached the longest step: the climb takes a quarter
    // of a second, and the ladder stays at its top from then on (RestLadder's
    // tests).  So no test needs to wait ten seconds for a long rest.
    bool rests_in_longest_steps(const Process& glyvanta, WindowId window, const Image& picture) {
        const double top_s = window::WindowHost::wakeable_rest_top_us / 1e6;
        return rests_in_steps(glyvanta, window, picture, "longest", [top_s](double span, long sleeps) {
            return static_cast<double>(sleeps) <= span / (0.6 * top_s) + 1;
        });
    }

    // The same for rests of the shortest step, where the polls rest while a
    // button is held: over at least half a second, at least a quarter as
    // often as rests of that step would.
    bool rests_in_shortest_steps(const Process& glyvanta, WindowId window, const Image& picture) {
        const double shortest_s = platform::RestLadder::shortest_us / 1e6;
        return rests_in_steps(glyvanta, window, picture, "shortest", [shortest_s](double span, long sleeps) {
            return static_cast<double>(sleeps) >= span / (4 * shortest_s);
        });
    }

    // Looks at the window until the main thread's sleeps over half a second
    // or more satisfy `steps_seen(span_s, sleeps)`.
    template <typename StepsSeen>
    bool rests_in_steps(const Process& glyvanta, WindowId window, const Image& picture, const char* step,
                        StepsSeen steps_seen) {
        using Clock = std::chrono::steady_clock;
        const pid_t pid = program_pid(glyvanta.pid());
        std::vector<std::pair<Clock::time_point, long>> sleeps;
        for (const auto give_up = Clock::now() + std::chrono::seconds(60); Clock::now() < give_up;) {
            // Each look at the window paces the next sample.
            if (!window_shows(window, picture, "while-resting", std::chrono::seconds(10))) return false;
            sleeps.emplace_back(Clock::now(), process_use(pid).main_sleeps);
            for (const auto& [then, count] : sleeps) {
                const double span = std::chrono::duration<double>(sleeps.back().first - then).count();
                if (span < 0.5) break;
                if (steps_seen(span, sleeps.back().second - count)) return true;
            }
        }
        ADD_FAILURE() << "the program was never seen resting in its " << step << " steps";
        return false;
    }

    // Brings the program to the case's screen and rest; its picture there.
    std::optional<Image> bring_to_rest(const EndingCase& c, const Process& glyvanta, WindowId window) {
        if (c.to_screen.empty()) {
            const std::vector<Image> blink = opening_prompt_blink();
            const std::filesystem::path shot = work_->path() / "window.png";
            const std::optional<std::size_t> phase = display_->await_any_picture(window, blink, shot,
                                                                                 std::chrono::seconds(120));
            if (!phase) ADD_FAILURE() << "the window never showed the opening prompt";
            return phase ? std::optional<Image>(blink[*phase]) : std::nullopt;
        }
        const std::vector<std::optional<Expected>> expected = expected_pictures(c.to_screen);
        const std::filesystem::path shot = work_->path() / "window.png";
        for (std::size_t k = 0; k < c.to_screen.size(); ++k) {
            if (!perform(*display_, window, c.to_screen[k])) return std::nullopt;
            const Comparison seen = await_expected(*display_, window, *expected[k], shot,
                                                   patience_after(c.to_screen[k]));
            if (!seen.equal()) {
                ADD_FAILURE() << "the window never came to rest after action " << k << ": " << seen.describe();
                return std::nullopt;
            }
        }
        const Image at_rest = picture(*expected.back());
        switch (c.step) {
            case RestStep::pauses: break;
            case RestStep::shortest:
                if (!display_->press_button(3) || !rests_in_shortest_steps(glyvanta, window, at_rest))
                    return std::nullopt;
                break;
            case RestStep::longest:
                if (!rests_in_longest_steps(glyvanta, window, at_rest)) return std::nullopt;
                break;
        }
        return at_rest;
    }

    bool ask_to_end(Request request, const Process& glyvanta, WindowId window) {
        switch (request) {
            case Request::close_button: return display_->close_window(window);
            case Request::sigint: return kill(program_pid(glyvanta.pid()), SIGINT) == 0;
            case Request::sigterm: return kill(program_pid(glyvanta.pid()), SIGTERM) == 0;
        }
        return false;
    }

    std::unique_ptr<VirtualDisplay> display_;
    std::unique_ptr<test_support::TempWorkDir> work_;
};

TEST_F(RealWindow, ShowsTheHeadlessPicturePixelForPixelAndClosesWithStatusZero) {
    const Image expected = picture_at_opening_prompt();
    auto glyvanta = start_program();
    ASSERT_TRUE(glyvanta->started());
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";

    // One scale on a 1024 × 768 screen: the window is the screen, pixel for pixel.
    EXPECT_EQ(display_->window_size(*window), (std::pair{640, 480}));
    EXPECT_EQ(display_->window_title(*window), "GLYVANTA");

    ASSERT_TRUE(type_at_the_opening_prompt(*window, expected));

    // The close button ends the program at once, in the middle of its wait.
    ASSERT_TRUE(display_->close_window(*window));
    EXPECT_EQ(glyvanta->wait(), 0);
    EXPECT_EQ(glyvanta->output(), "");
}

// An X server without a graphics card (as the test's Xvfb is) leaves OpenGL
// to the processor, and the window draws with SDL's software renderer: no
// driver's threads may stay behind, since the process's end waits until each
// has run once more, which a busy machine may put off for seconds.  Looked
// at once the window has shown its first frames and come to the prompt.
TEST_F(RealWindow, WithoutAGraphicsCardTheProgramRunsOnItsMainThreadAlone) {
    const Image expected = picture_at_opening_prompt();
    auto glyvanta = start_program();
    ASSERT_TRUE(glyvanta->started());
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(type_at_the_opening_prompt(*window, expected));

    const std::vector<std::string> threads = thread_names(program_pid(glyvanta->pid()));
    std::string listed;
    for (const std::string& name : threads) listed += " '" + name + "'";
    EXPECT_EQ(threads.size(), 1u) << "the program's threads:" << listed;
    ASSERT_TRUE(display_->close_window(*window));
    EXPECT_EQ(glyvanta->wait(), 0);
}

TEST_F(RealWindow, PresentsThePictureWhileTheProgramPauses) {
    // The opening screen's prompt blinks in pauses alone, half a second
    // shown and half a second erased, from 14.2 s on: no key wait, no poll.
    const std::vector<Image> blink = opening_prompt_blink();
    ASSERT_EQ(blink.size(), 2u);
    ASSERT_FALSE(compare(blink[0], blink[1]).equal()) << "the prompt should blink";

    auto glyvanta = start_program();
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    const std::filesystem::path shot = work_->path() / "window.png";
    const std::optional<std::size_t> first = display_->await_any_picture(*window, blink, shot,
                                                                         std::chrono::seconds(120));
    ASSERT_TRUE(first) << "the window never showed the blinking prompt";
    // And then the other phase of the blink.
    const std::optional<std::size_t> second = display_->await_any_picture(*window, {blink[1 - *first]}, shot,
                                                                          std::chrono::seconds(20));
    EXPECT_TRUE(second) << "the window did not follow the blink";
    ASSERT_TRUE(display_->close_window(*window));
    EXPECT_EQ(glyvanta->wait(), 0);
}

TEST_F(RealWindow, DrawsThePointerWhereTheMouseIsWithinItsConfinement) {
    // Inside the range, and beyond its top-left corner.
    const std::vector<std::pair<int, int>> places{{100, 300}, {1, 10}};
    const std::vector<Image> expected = menu_with_pointer_at(places);
    ASSERT_EQ(expected.size(), places.size());
    auto glyvanta = start_program();
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(display_->focus(*window));
    ASSERT_TRUE(display_->key("Return"));
    for (std::size_t k = 0; k < places.size(); ++k) {
        ASSERT_TRUE(display_->move_pointer(*window, places[k].first, places[k].second));
        // No box is left out: the arrow itself must be in its place.
        const std::string moment = "pointer-" + std::to_string(k);
        EXPECT_TRUE(window_shows(*window, expected[k], moment.c_str()));
    }
    ASSERT_TRUE(display_->close_window(*window));
    EXPECT_EQ(glyvanta->wait(), 0);
}

// The menu's polls rest in steps that grow while nothing happens, up to the
// longest, and a click must still be seen however long the rest: once the
// program rests in its longest steps, a 5 ms click.
TEST_F(RealWindow, AFiveMillisecondClickAfterARestIsAnsweredWithThePressedLook) {
    const auto [resting, pressed] = menu_before_and_during_a_click_on_help();
    ASSERT_FALSE(compare(resting, pressed).equal()) << "the click should show Help pressed";
    auto glyvanta = start_program();
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(display_->focus(*window));
    ASSERT_TRUE(display_->key("Return"));
    ASSERT_TRUE(display_->move_pointer(*window, journey::menu_help.x, journey::menu_help.y));
    ASSERT_TRUE(window_shows(*window, resting, "resting-on-help"));

    ASSERT_TRUE(rests_in_longest_steps(*glyvanta, *window, resting));

    WindowReader reader(*display_);
    ASSERT_TRUE(reader.ok());
    Command click = display_->command({"xdotool", "mousedown", "1", "sleep", "0.005", "mouseup", "1"});
    click.time_limit_s = 20;
    Process clicking(click);
    // Help stays pressed for 200 ms: fast looks catch it.
    using Clock = std::chrono::steady_clock;
    bool shown = false;
    for (const auto give_up = Clock::now() + std::chrono::seconds(5); !shown && Clock::now() < give_up;) {
        const std::optional<Image> now = reader.read(*window);
        shown = now && compare(*now, pressed).equal();
    }
    EXPECT_EQ(clicking.wait(), 0);
    EXPECT_TRUE(shown) << "the window never showed Help pressed after the click";
    ASSERT_TRUE(display_->close_window(*window));
    EXPECT_EQ(glyvanta->wait(), 0);
}

// A drag that starts after a long rest: the first poll after the press
// finds the pointer where the button went down, and the brush stamps there.
TEST_F(RealWindow, ADragThatStartsAfterARestPaintsFromItsFirstPosition) {
    const journey::Point start{119, 110};
    const journey::Point end{159, 110};
    Image menu, resting;
    {
        headless::HeadlessHost host;
        host.then_key(journey::enter)
            .then_until([](headless::HeadlessHost& h) { return h.polls() > 0; })
            .then_do([&](headless::HeadlessHost&) { menu = window_picture(); })
            .then_click(journey::menu_main_program.x, journey::menu_main_program.y)
            .then_wait(1000)
            .then_pointer(start.x, start.y)
            .then_wait(500)
            .then_do([&](headless::HeadlessHost&) { resting = window_picture(); })
            .then_close();
        ASSERT_EQ(host.run_program(), 0);
    }
    auto glyvanta = start_program();
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(display_->focus(*window));
    ASSERT_TRUE(display_->move_pointer(*window, journey::start_pointer.x, journey::start_pointer.y));
    ASSERT_TRUE(display_->key("Return"));
    ASSERT_TRUE(window_shows(*window, menu, "at-the-menu"));
    ASSERT_TRUE(perform(*display_, *window, journey::press(journey::menu_main_program)));
    ASSERT_TRUE(display_->move_pointer(*window, start.x, start.y));
    ASSERT_TRUE(window_shows(*window, resting, "resting-on-the-workbench"));
    ASSERT_TRUE(rests_in_longest_steps(*glyvanta, *window, resting));

    ASSERT_TRUE(perform(*display_, *window, journey::paint({start, end})));
    WindowReader reader(*display_);
    ASSERT_TRUE(reader.ok());
    const platform::Rgb ink = platform::vga_palette[8];
    bool inked = false;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !inked && std::chrono::steady_clock::now() < give_up;) {
        const std::optional<Image> now = reader.read(*window);
        inked = now && now->width > start.x && now->at(start.x, start.y) == ink;
    }
    EXPECT_TRUE(inked) << "the stroke does not start where the button went down";
    ASSERT_TRUE(display_->close_window(*window));
    EXPECT_EQ(glyvanta->wait(), 0);
}

TEST_F(RealWindow, TheCloseButtonEndsTheProgramDuringTheOpeningScreen) {
    auto glyvanta = start_program();
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(display_->close_window(*window));
    EXPECT_EQ(glyvanta->wait(), 0) << glyvanta->output();
}

// ---- ending at any moment ------------------------------------------------------

// The close button, SIGINT and SIGTERM end the program within half a second
// (a user's "at once", well above the program's own few milliseconds), with
// status 0, wherever it waits: no other input follows the request.
class EndingAtRest : public RealWindow, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingAtRest, EndsWithinHalfASecondWithStatusZero) {
    const EndingCase& c = GetParam();
    auto glyvanta = start_program();
    ASSERT_TRUE(glyvanta->started());
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(display_->focus(*window));
    ASSERT_TRUE(display_->move_pointer(*window, journey::start_pointer.x, journey::start_pointer.y));
    ASSERT_TRUE(bring_to_rest(c, *glyvanta, *window));

    ASSERT_TRUE(ask_to_end(c.request, *glyvanta, *window));
    const std::optional<int> status = glyvanta->wait_up_to(std::chrono::milliseconds(500));
    ASSERT_TRUE(status) << "still running half a second after the request";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(glyvanta->output(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Screens, EndingAtRest,
    ::testing::Values(EndingCase{"OpeningPromptClosed", {}, RestStep::pauses, Request::close_button},
                      EndingCase{"MenuShortestClosed", to_menu(), RestStep::shortest, Request::close_button},
                      EndingCase{"MenuLongestClosed", to_menu(), RestStep::longest, Request::close_button},
                      EndingCase{"WorkbenchShortestClosed", to_workbench(), RestStep::shortest, Request::close_button},
                      EndingCase{"WorkbenchLongestClosed", to_workbench(), RestStep::longest, Request::close_button},
                      EndingCase{"HelpShortestClosed", to_help(), RestStep::shortest, Request::close_button},
                      EndingCase{"HelpLongestClosed", to_help(), RestStep::longest, Request::close_button},
                      EndingCase{"CreditsShortestClosed", to_credits(), RestStep::shortest, Request::close_button},
                      EndingCase{"CreditsLongestClosed", to_credits(), RestStep::longest, Request::close_button},
                      EndingCase{"TeachPromptClosed", to_teach_prompt(), RestStep::pauses, Request::close_button},
                      EndingCase{"ClosingScreenClosed", to_closing_screen(), RestStep::pauses, Request::close_button},
                      EndingCase{"MenuLongestSigterm", to_menu(), RestStep::longest, Request::sigterm},
                      EndingCase{"WorkbenchLongestSigint", to_workbench(), RestStep::longest, Request::sigint},
                      EndingCase{"TeachPromptSigint", to_teach_prompt(), RestStep::pauses, Request::sigint},
                      EndingCase{"ClosingScreenSigterm", to_closing_screen(), RestStep::pauses, Request::sigterm}),
    test_support::CaseName());

// The host's rest itself: the close request reaches the program while its
// main thread waits on the window system's connection in a rest of the
// longest step, and ends it.
TEST_F(RealWindow, ACloseRequestDuringTheLongestRestEndsTheProgram) {
    auto glyvanta = start_program();
    ASSERT_TRUE(glyvanta->started());
    const std::optional<WindowId> window = display_->find_window("GLYVANTA");
    ASSERT_TRUE(window) << "no window titled GLYVANTA appeared";
    ASSERT_TRUE(display_->focus(*window));
    ASSERT_TRUE(display_->move_pointer(*window, journey::start_pointer.x, journey::start_pointer.y));
    ASSERT_TRUE(bring_to_rest({"Menu", to_menu(), RestStep::longest, Request::close_button}, *glyvanta, *window));

    WindowReader reader(*display_);
    ASSERT_TRUE(reader.ok());
    const pid_t pid = program_pid(glyvanta->pid());
    constexpr long longest_us = window::WindowHost::wakeable_rest_top_us;
    bool sent = false;
    for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !sent && std::chrono::steady_clock::now() < give_up;) {
        const std::optional<long> waiting = select_wait_us(pid);
        if (waiting == -1) GTEST_SKIP() << "/proc does not show what the program waits for";
        if (waiting == longest_us) sent = reader.close_window(*window);
    }
    ASSERT_TRUE(sent) << "the program was never seen in a rest of " << longest_us << " µs";
    const std::optional<int> status = glyvanta->wait_up_to(std::chrono::milliseconds(500));
    ASSERT_TRUE(status) << "still running half a second after the request";
    EXPECT_EQ(*status, 0);
}

// ---- the close request at a random moment -------------------------------------------

// A screen the close request may find the program on: the way there from the
// opening prompt (none: the request comes during the opening animation) and
// how long after the way's last action the request may come, so that it
// falls on the screen's pauses, its blinking prompt and its rests alike.
struct MomentScreen {
    const char* name;
    bool from_the_prompt;
    std::vector<journey::Action> to_screen;
    std::uint32_t latest_ms;
    // DataBase.dat held locked by another program: Teach waits 2 s for it.
    bool database_locked = false;
};

std::vector<journey::Action> to_workbench_then(journey::Action action) {
    std::vector<journey::Action> actions = to_workbench();
    actions.push_back(std::move(action));
    return actions;
}

// Teach, the key L and an L in the teach area, then Teach once more.
std::vector<journey::Action> to_teach_append() {
    std::vector<journey::Action> actions = journey::to_first_store();
    actions.resize(6);
    return actions;
}

std::vector<MomentScreen> moment_screens() {
    return {
        {"the opening animation", false, {}, 14000},
        {"the opening prompt", true, {}, 2500},
        {"the menu", true, to_menu(), 2500},
        {"the workbench", true, to_workbench(), 2500},
        {"help", true, to_help(), 2500},
        {"credits", true, to_credits(), 2500},
        {"the teach prompt", true, to_teach_prompt(), 2500},
        // Recognize with nothing drawn: a notice and its pauses.
        {"a message window", true, to_workbench_then(journey::press(journey::recognize)), 3500},
        {"the closing screen", true, to_closing_screen(), 3000},
        {"the wait for a locked file", true, to_teach_append(), 3500, true},
    };
}

// One start of the program: its screen and the moment of its request.
struct MomentPlan {
    std::size_t screen;
    std::uint32_t moment_ms;
};

// What became of one start.
struct MomentOutcome {
    enum Kind { ended, still_running, ended_before_the_request, never_there } kind = never_there;
    // The exit status; -1 while running.
    int status = -1;
    // From the request to the end.
    long ms = 0;
    // never_there: the action whose picture never came (-1: before the first);
    // still_running: the system call its main thread was in (-1: none).
    int step = -1;
    // still_running: the main thread's state as /proc tells it ('Z': it has
    // ended, and the process waits for its other threads to go).
    char state = '-';
};

// Where the process's main thread stands: its state and its system call.
void main_thread(pid_t pid, MomentOutcome& outcome) {
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    const std::string stat = test_support::file_text(task + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close != std::string::npos && close + 2 < stat.size()) outcome.state = stat[close + 2];
    std::istringstream call(test_support::file_text(task + "/syscall"));
    if (!(call >> outcome.step)) outcome.step = -1;
}

// Looks at the window until `shows` holds for its picture or `patience` is
// up; between two looks the test waits on the program itself, which must not
// end on its way there.
template <typename Shows>
bool watch_until(const WindowReader& reader, Process& glyvanta, WindowId window, Shows shows,
                 std::chrono::seconds patience) {
    constexpr std::chrono::milliseconds between_looks(50);
    for (const auto give_up = std::chrono::steady_clock::now() + patience;
         std::chrono::steady_clock::now() < give_up;) {
        const std::optional<Image> now = reader.read(window);
        if (now && shows(*now)) return true;
        if (glyvanta.wait_up_to(between_looks)) return false;
    }
    return false;
}

// The pictures that tell that the program has come where it should: the
// opening prompt's two phases, and the screen after each action of each way.
struct MomentPictures {
    std::vector<Image> prompt;
    std::vector<std::vector<std::optional<Expected>>> after_action;
};

MomentOutcome start_and_close(const VirtualDisplay& display, const WindowReader& reader, const MomentScreen& screen,
                              const std::vector<std::optional<Expected>>& after_action,
                              const std::vector<Image>& prompt, std::uint32_t moment_ms) {
    MomentOutcome outcome;
    test_support::TempWorkDir work;
    std::unique_ptr<Process> glyvanta;
    const auto lost_way = [&outcome, &glyvanta] {
        if (glyvanta) outcome.status = glyvanta->wait_up_to(std::chrono::milliseconds(0)).value_or(-1);
        return outcome;
    };
    int lock = -1;
    if (screen.database_locked) {
        lock = open((work.path() / "DataBase.dat").c_str(), O_RDWR | O_CREAT, 0644);
        if (lock < 0 || flock(lock, LOCK_EX) != 0) return outcome;
    }
    struct Unlock {
        int fd;
        ~Unlock() {
            if (fd >= 0) close(fd);
        }
    } unlock{lock};

    Command command = display.command({program});
    command.cwd = work.path();
    command.time_limit_s = 120;
    command.set_env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    glyvanta = std::make_unique<Process>(command);
    const std::optional<WindowId> window = display.find_window("GLYVANTA");
    if (!window || !display.focus(*window) ||
        !display.move_pointer(*window, journey::start_pointer.x, journey::start_pointer.y))
        return lost_way();
    if (screen.from_the_prompt) {
        const auto at_prompt = [&prompt](const Image& now) {
            return std::any_of(prompt.begin(), prompt.end(),
                               [&now](const Image& p) { return compare(now, p).equal(); });
        };
        if (!watch_until(reader, *glyvanta, *window, at_prompt, std::chrono::seconds(60))) return lost_way();
    }
    for (std::size_t k = 0; k < screen.to_screen.size(); ++k) {
        outcome.step = static_cast<int>(k);
        if (!perform(display, *window, screen.to_screen[k])) return lost_way();
        if (k + 1 == screen.to_screen.size()) break;
        const Expected& expected = *after_action[k];
        const auto arrived = [&expected](const Image& now) { return compare(now, expected).equal(); };
        if (!watch_until(reader, *glyvanta, *window, arrived, std::chrono::seconds(30))) return lost_way();
    }

    // No other input: the program goes its way until the moment comes.
    if (const std::optional<int> early = glyvanta->wait_up_to(std::chrono::milliseconds(moment_ms))) {
        outcome.kind = MomentOutcome::ended_before_the_request;
        outcome.status = *early;
        return outcome;
    }
    const auto sent = std::chrono::steady_clock::now();
    if (!reader.close_window(*window)) return lost_way();
    // Watched for three seconds, so that a late end tells itself from none.
    const std::optional<int> status = glyvanta->wait_up_to(std::chrono::seconds(3));
    outcome.ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count());
    outcome.kind = status ? MomentOutcome::ended : MomentOutcome::still_running;
    outcome.status = status.value_or(-1);
    // Where the program's main thread stands, for the report.
    if (!status) main_thread(program_pid(glyvanta->pid()), outcome);
    return outcome;
}

// One X server's share of the starts, in a process of its own (the working
// folders are each the process's current one); one line per start on `out`.
[[noreturn]] void serve_starts(const std::vector<MomentScreen>& screens, const MomentPictures& pictures,
                               const std::vector<MomentPlan>& plans, std::size_t first, std::size_t every, int out) {
    {
        // The X server ends with the display, before the process does.
        VirtualDisplay display(1024, 768, 24);
        WindowReader reader(display);
        for (std::size_t k = first; k < plans.size(); k += every) {
            MomentOutcome outcome;
            if (display.ok() && reader.ok()) {
                const MomentPlan& plan = plans[k];
                outcome = start_and_close(display, reader, screens[plan.screen], pictures.after_action[plan.screen],
                                          pictures.prompt, plan.moment_ms);
            }
            const std::string line = std::to_string(k) + " " + std::to_string(outcome.kind) + " " +
                                     std::to_string(outcome.status) + " " + std::to_string(outcome.ms) + " " +
                                     std::to_string(outcome.step) + " " + outcome.state + "\n";
            if (write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
        }
    }
    close(out);
    // Not through the test program's own ending: that belongs to the parent.
    std::_Exit(0);
}

// The seed of the random moments: GLYVANTA_ENDING_SEED when set, so that a
// run can be repeated.
std::uint64_t moment_seed() {
    if (const char* given = std::getenv("GLYVANTA_ENDING_SEED")) return std::strtoull(given, nullptr, 10);
    return std::random_device{}();
}

// The close request, as a window manager sends it, at random moments on every
// screen: during the opening animation and its blinking prompt, on the menu,
// the workbench, help and credits, at the teach prompt and in a message's
// pauses, on the closing screen and in the 2 s wait for a locked file.  One
// request per start and no other input after the way there; the starts are
// spread over X servers side by side.
TEST(EndingAtRandomMoments, TheCloseRequestEndsTheProgramWithinHalfASecondWithStatusZero) {
    const std::string missing = missing_tools();
    if (!missing.empty()) GTEST_SKIP() << "a real-window test needs these tools, not installed: " << missing;
    constexpr std::size_t starts = 102;
#if defined(__SANITIZE_ADDRESS__)
    // A sanitized program costs the machine some three times as much: half
    // as many side by side, so that their own load does not make them late.
    constexpr std::size_t servers = 17;
#else
    constexpr std::size_t servers = 34;
#endif

    const std::uint64_t seed = moment_seed();
    std::cout << "[ moments  ] seed " << seed << " (GLYVANTA_ENDING_SEED=" << seed << " repeats them)" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    const std::vector<MomentScreen> screens = moment_screens();
    MomentPictures pictures{opening_prompt_blink(), {}};
    for (const MomentScreen& screen : screens)
        pictures.after_action.push_back(screen.to_screen.empty() ? std::vector<std::optional<Expected>>{}
                                                                 : expected_pictures(screen.to_screen));
    std::mt19937_64 random(seed);
    std::vector<MomentPlan> plans;
    for (std::size_t k = 0; k < starts; ++k) {
        const std::size_t screen = std::uniform_int_distribution<std::size_t>(0, screens.size() - 1)(random);
        plans.push_back({screen, std::uniform_int_distribution<std::uint32_t>(0, screens[screen].latest_ms)(random)});
    }

    std::vector<pid_t> workers;
    std::vector<pollfd> lines;
    for (std::size_t s = 0; s < servers; ++s) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::fflush(nullptr);
        const pid_t worker = fork();
        if (worker == 0) {
            close(fds[0]);
            serve_starts(screens, pictures, plans, s, servers, fds[1]);
        }
        close(fds[1]);
        ASSERT_GT(worker, 0);
        workers.push_back(worker);
        lines.push_back({fds[0], POLLIN, 0});
    }

    // Every start takes some 20 s at most; a worker still at it after four
    // minutes has hung, and is ended.
    std::string reported;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    for (std::size_t open_lines = lines.size(); open_lines > 0 && std::chrono::steady_clock::now() < give_up;) {
        if (poll(lines.data(), lines.size(), 1000) <= 0) continue;
        for (pollfd& line : lines) {
            if (line.fd < 0 || !(line.revents & (POLLIN | POLLHUP))) continue;
            char buffer[512];
            const ssize_t n = read(line.fd, buffer, sizeof buffer);
            if (n > 0) {
                reported.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            close(line.fd);
            line.fd = -1;
            --open_lines;
        }
    }
    for (const pid_t worker : workers) {
        kill(worker, SIGKILL);
        waitpid(worker, nullptr, 0);
    }
    for (const pollfd& line : lines)
        if (line.fd >= 0) close(line.fd);

    std::vector<std::optional<MomentOutcome>> outcomes(starts);
    std::istringstream text(reported);
    std::size_t index = 0;
    int kind = 0;
    MomentOutcome outcome;
    while (text >> index >> kind >> outcome.status >> outcome.ms >> outcome.step >> outcome.state) {
        outcome.kind = static_cast<MomentOutcome::Kind>(kind);
        if (index < starts) outcomes[index] = outcome;
    }
    std::vector<long> ends_ms;
    std::size_t running = 0, late = 0;
    for (std::size_t k = 0; k < starts; ++k) {
        const MomentScreen& screen = screens[plans[k].screen];
        const std::string what = "start " + std::to_string(k) + ", " + screen.name + ", " +
                                 std::to_string(plans[k].moment_ms) + " ms after " +
                                 (screen.to_screen.empty()
                                      ? (screen.from_the_prompt ? "the prompt showed" : "the window appeared")
                                      : "the way's last action");
        if (!outcomes[k]) {
            ADD_FAILURE() << what << ": no outcome within four minutes";
            continue;
        }
        const MomentOutcome& o = *outcomes[k];
        switch (o.kind) {
            case MomentOutcome::ended:
                EXPECT_EQ(o.status, 0) << what;
                if (o.ms > 500) {
                    ++late;
                    ADD_FAILURE() << what << ": ended only " << o.ms << " ms after the close request";
                }
                ends_ms.push_back(o.ms);
                break;
            case MomentOutcome::still_running:
                ++running;
                ADD_FAILURE() << what << ": still running three seconds after the close request; its main thread: "
                              << (o.state == 'Z'
                                      ? std::string("ended, the other threads still going")
                                      : "state " + std::string(1, o.state) + ", system call " + std::to_string(o.step));
                break;
            case MomentOutcome::ended_before_the_request:
                ADD_FAILURE() << what << ": ended with status " << o.status << " before the request came";
                break;
            case MomentOutcome::never_there:
                ADD_FAILURE() << what << ": the window never showed the way's picture after action " << o.step
                              << (o.status >= 0 ? "; the program had ended with status " + std::to_string(o.status)
                                                : std::string("; the program was still running"));
                break;
        }
    }
    std::sort(ends_ms.begin(), ends_ms.end());
    std::cout << "[ moments  ] " << running << " of " << starts << " starts still running 3 s after the request, "
              << late << " ended later than half a second after it";
    if (!ends_ms.empty())
        std::cout << "; from the request to the end: median " << ends_ms[ends_ms.size() / 2] << " ms, slowest "
                  << ends_ms.back() << " ms";
    std::cout << std::endl;
}

// ---- without any display --------------------------------------------------------

struct NoDisplayCase {
    const char* name;
    const char* terminal_input;
};

void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }

class WithoutDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

// The program started in `work` with no display of any kind to reach.
Command without_display(const test_support::TempWorkDir& work) {
    Command command;
    command.argv = {program};
    command.unset_env = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    command.set_env = {{"ASAN_OPTIONS", "detect_leaks=0"}};
    command.cwd = work.path();
    return command;
}

TEST_P(WithoutDisplay, ReportsTheGraphicsErrorAndHaltsWithStatusOne) {
    test_support::TempWorkDir work;
    Command command = without_display(work);
    command.time_limit_s = 60;
    if (*GetParam().terminal_input) {
        std::ofstream(work.path() / "keys") << GetParam().terminal_input;
        command.stdin_path = work.path() / "keys";
    }
    const Output output = run(command);
    EXPECT_EQ(output.status, 1) << (output.status == 124 ? "the program hung" : "");
    EXPECT_TRUE(std::regex_match(output.text, std::regex("Graphics error: [^\n]+\nPress any key to halt:")))
        << output.text;
}

TEST(WithoutDisplayOnATerminal, OneKeyWithoutEchoOrEnterHaltsTheProgram) {
    test_support::TempWorkDir work;
    const Command command = without_display(work);
    const TerminalRun run = run_on_terminal(command, "Press any key to halt:", "k");
    ASSERT_TRUE(run.prompt_seen) << run.output.text;
    EXPECT_EQ(run.output.status, 1) << "a single key, without Enter, ends the wait";
    const std::string after = run.output.text.substr(run.output.text.find("Press any key to halt:"));
    EXPECT_EQ(after, "Press any key to halt:") << "the key is not echoed";
    EXPECT_TRUE(run.settings_restored) << "the terminal is left as it was found";
}

// --version answers before the graphics start: with no display to reach it
// still ends with status 0, and nothing but the version line is written.
// Any other argument is ignored, as the program takes none.
TEST(Version, PrintsTheProjectVersionWithoutStartingTheGraphics) {
    test_support::TempWorkDir work;
    Command command = without_display(work);
    command.time_limit_s = 60;
    command.argv.push_back("--version");
    const Output version = run(command);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text, "glyvanta " GLYVANTA_VERSION "\n");

    command.argv.back() = "--versions";
    const Output other = run(command);
    EXPECT_EQ(other.status, 1) << (other.status == 124 ? "the program hung" : "");
    EXPECT_EQ(other.text.rfind("Graphics error: ", 0), 0u) << other.text;
}

INSTANTIATE_TEST_SUITE_P(Terminal, WithoutDisplay,
                         ::testing::Values(NoDisplayCase{"EmptyInput", ""}, NoDisplayCase{"OneKey", "q"}),
                         test_support::CaseName());

#else

TEST(RealWindow, NeedsLinuxAndTheWindowProgram) {
    GTEST_SKIP() << "the real-window tests run on Linux, with the window program built";
}

#endif

}  // namespace
}  // namespace glyvanta::window_test
