#include "bench/window_figures.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glyvanta::bench {

namespace {

// A screen the session rests on, how long, and its goals.
struct RestingScreen {
    const char* name;  // the journey's screen name; "teach prompt" and "opening" are the bench's own
    const char* title;
    int seconds;
    double processor_goal;  // per cent of a core
    double wakeup_goal;     // per second; 0: the presentations' own, no figure
};

// The opening screen is measured in its title animation, which plays for
// some 10 s from the window's first frame.
constexpr RestingScreen resting_screens[] = {
    {"menu", "main menu", 10, 0.3, 100},
    {"workbench", "workbench", 10, 0.3, 100},
    {"help", "help screen", 10, 0.3, 100},
    {"credits", "credits screen", 10, 0.3, 100},
    {"teach prompt", "teach prompt (blinking)", 10, 1.0, 0},
    {"closing", "closing screen (blinking)", 10, 1.0, 0},
    {"opening", "opening animation", 8, 3.0, 0},
};

// One display refresh at 60 Hz, the goal of a click's answer.
constexpr double refresh_ms = 1000.0 / 60.0;

// The program's end after the close request: within a user's "at once".
constexpr double ending_goal_ms = 100;
constexpr int ending_starts = 10;

struct Rest {
    double processor_percent = 0;
    double wakeups_per_s = 0;       // every thread
    double main_wakeups_per_s = 0;  // the main thread alone
};

// The rows of the screens at rest and of the click after a rest, from what
// was measured; a figure not measured says `why_not`.
std::vector<Row> rest_rows(const std::map<std::string, Rest>& rests, std::optional<double> click_ms,
                           const std::string& why_not) {
    std::vector<Row> rows;
    for (const RestingScreen& screen : resting_screens) {
        const std::string span = ", " + std::to_string(screen.seconds) + " s";
        Row processor{std::string("Processor at rest, ") + screen.title + span, why_not,     "", "",
                      format("≤ %.1f %% of a core", screen.processor_goal),     std::nullopt};
        Row wakeups{std::string("Wake-ups at rest, ") + screen.title + span,
                    why_not,
                    "",
                    "",
                    screen.wakeup_goal > 0 ? format("≤ %.0f /s", screen.wakeup_goal) : "its presentations'",
                    std::nullopt};
        const auto found = rests.find(screen.name);
        if (found != rests.end()) {
            const Rest& rest = found->second;
            processor.measured = format("%.2f %% of a core", rest.processor_percent);
            processor.reference = format("the goal, %.1f %%", screen.processor_goal);
            processor.ratio = format("%.2f ×", rest.processor_percent / screen.processor_goal);
            processor.met = rest.processor_percent <= screen.processor_goal;
            wakeups.measured = format("%.1f /s", rest.wakeups_per_s);
            wakeups.reference = format("%.1f /s the main thread alone", rest.main_wakeups_per_s);
            if (screen.wakeup_goal > 0) {
                wakeups.ratio = format("%.2f ×", rest.wakeups_per_s / screen.wakeup_goal);
                wakeups.met = rest.wakeups_per_s <= screen.wakeup_goal;
            }
        }
        rows.push_back(processor);
        rows.push_back(wakeups);
    }
    Row click{"A 5 ms click after 10 s at rest (menu): to the pressed look",
              why_not,
              "",
              "",
              format("≤ %.1f ms, one refresh", refresh_ms),
              std::nullopt};
    if (click_ms) {
        click.measured = format("%.2f ms", *click_ms);
        click.reference = format("one refresh at 60 Hz, %.1f ms", refresh_ms);
        click.ratio = format("%.2f ×", *click_ms / refresh_ms);
        click.met = *click_ms <= refresh_ms;
    }
    rows.push_back(click);
    return rows;
}

// What the starts told of the program's end: its threads at its first frame
// (-1: not seen) and, of each start that ended, the time from the close
// request sent then to its end.
struct Ending {
    std::size_t starts = 0;
    long threads = -1;
    std::vector<double> ends_ms;
};

// The rows of the program's threads and of its end; a figure not measured
// says `why_not`.
std::vector<Row> ending_rows(Ending ending, const std::string& why_not) {
    Row threads{
        "Threads at the first frame (Xvfb: no graphics card)", why_not, "", "", "the main thread alone", std::nullopt};
    if (ending.threads > 0) {
        threads.measured = std::to_string(ending.threads);
        threads.reference = "1, the main thread";
        threads.met = ending.threads == 1;
    }
    Row end{"Close request at the first frame to the end, slowest of " + std::to_string(ending_starts) + " starts",
            why_not,
            "",
            "",
            format("≤ %.0f ms", ending_goal_ms),
            std::nullopt};
    if (ending.starts > 0 && ending.ends_ms.size() < ending.starts) {
        end.measured = "not measured: " + std::to_string(ending.starts - ending.ends_ms.size()) + " of " +
                       std::to_string(ending.starts) + " starts seen without an end";
    } else if (!ending.ends_ms.empty()) {
        std::sort(ending.ends_ms.begin(), ending.ends_ms.end());
        const double slowest = ending.ends_ms.back();
        end.measured = format("%.1f ms", slowest);
        end.reference = format("%.1f ms the median", ending.ends_ms[ending.ends_ms.size() / 2]);
        end.ratio = format("%.2f ×", slowest / ending_goal_ms);
        end.met = slowest <= ending_goal_ms;
    }
    return {threads, end};
}

}  // namespace

}  // namespace glyvanta::bench

#if defined(__linux__) && defined(GLYVANTA_WINDOW_BINARY)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "bench/scene.h"
#include "hosts/headless/headless_host.h"
#include "tests/support/temp_work_dir.h"
#include "tests/window/journey_harness.h"
#include "tests/window/watch_harness.h"

namespace glyvanta::bench {

namespace {

using namespace window_test;
using Clock = std::chrono::steady_clock;

Command program_command(const VirtualDisplay& display, const std::filesystem::path& dir) {
    Command command = display.command({GLYVANTA_WINDOW_BINARY});
    command.cwd = dir;
    return command;
}

// Rests `seconds` and measures what the program costs meanwhile.
Rest measure_rest(pid_t pid, int seconds) {
    const ProcessUse before = process_use(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const ProcessUse after = process_use(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return {100.0 * (after.processor_s - before.processor_s) / wall,
            static_cast<double>(after.wakeups - before.wakeups) / wall,
            static_cast<double>(after.main_wakeups - before.main_wakeups) / wall};
}

// A 5 ms click where the pointer stands, as xdotool gives it: the time from
// the X server having the button down to the window's picture first
// changing (the pressed look).  Nothing when the picture does not change
// within 5 s.
std::optional<double> click_answer_ms(const VirtualDisplay& display, WindowId window) {
    WindowReader reader(display);
    const std::optional<Image> before = reader.read(window);
    if (!before) return std::nullopt;
    const auto started = Clock::now();
    Process click(display.command({"xdotool", "mousedown", "1", "sleep", "0.005", "mouseup", "1"}));
    // The button's state costs a round trip to the server, the picture a
    // millisecond or two: the press is looked for first, on its own.
    std::optional<Clock::time_point> down;
    while (!down && Clock::now() - started < std::chrono::seconds(1))
        if (reader.left_button_down()) down = Clock::now();
    std::optional<double> answer;
    while (!answer && Clock::now() - started < std::chrono::seconds(5)) {
        const std::optional<Image> now = reader.read(window);
        if (now && now->pixels != before->pixels)
            answer = std::chrono::duration<double, std::milli>(Clock::now() - down.value_or(started)).count();
    }
    click.wait();
    return answer;
}

// The name of the resting screen that action `k` leads to, if any: the
// first visit of a screen, the teach prompt, the closing screen.
std::string resting_after(const std::vector<journey::Action>& actions, std::size_t k,
                          std::map<std::string, int>& visits) {
    const journey::Action& action = actions[k];
    if (action.rest == journey::Action::prompts && action.screen.empty()) return "teach prompt";
    if (action.screen.empty() || visits[action.screen]++ > 0) return "";
    return action.screen;
}

struct Session {
    std::map<std::string, Rest> rests;  // by screen
    std::optional<double> click_ms;
    long peak = -1;
    std::string failure;
};

// The whole journey in the window; on the way, the program's cost at rest on
// each screen of resting_screens, the answer to a 5 ms click on Help after
// the menu's rest, and at the closing screen the peak memory of the session.
Session play_session(const VirtualDisplay& display) {
    Session session;
    const std::vector<journey::Action> actions = journey::full_journey();
    const std::vector<std::optional<Expected>> expected = expected_pictures(actions);
    test_support::TempWorkDir work;
    Process program(program_command(display, work.path()));
    const std::optional<WindowId> window = display.find_window("GLYVANTA");
    if (!window) {
        session.failure = "no window";
        return session;
    }
    display.focus(*window);
    display.move_pointer(*window, journey::start_pointer.x, journey::start_pointer.y);
    auto seconds_on = [](const std::string& name) {
        for (const RestingScreen& screen : resting_screens)
            if (screen.name == name) return screen.seconds;
        return 0;
    };
    session.rests["opening"] = measure_rest(program.pid(), seconds_on("opening"));
    std::map<std::string, int> visits;
    bool clicked_ahead = false;
    for (std::size_t k = 0; k < actions.size(); ++k) {
        const journey::Action& action = actions[k];
        if (!clicked_ahead && !perform(display, *window, action)) {
            session.failure = "xdotool failed";
            return session;
        }
        clicked_ahead = false;
        if (!expected[k]) continue;
        if (!await_expected(display, *window, *expected[k], work.path() / "shot.png", patience_after(action)).equal()) {
            session.failure = "window did not show the headless picture after action " + std::to_string(k);
            return session;
        }
        const std::string screen = resting_after(actions, k, visits);
        if (screen.empty()) continue;
        // On the menu the pointer first goes to the button the next action
        // presses, and rests there; the click after the rest is that action.
        const bool click_next = screen == "menu" && k + 1 < actions.size() &&
                                actions[k + 1].kind == journey::Action::click && expected[k]->pointer;
        if (click_next) {
            const journey::Point target = actions[k + 1].path.front();
            Expected there = *expected[k];
            there.pointer = target;
            display.move_pointer(*window, target.x, target.y);
            if (!await_expected(display, *window, there, work.path() / "shot.png", std::chrono::seconds(30)).equal()) {
                session.failure = "the pointer did not come to the button";
                return session;
            }
        }
        session.rests[screen] = measure_rest(program.pid(), seconds_on(screen));
        if (click_next) {
            session.click_ms = click_answer_ms(display, *window);
            clicked_ahead = true;
        }
        if (screen == "closing") session.peak = peak_resident_kib(std::to_string(program.pid()));
    }
    program.wait();
    return session;
}

struct FirstFrame {
    double mapped_s = -1;
    double frame_s = -1;
    // The program's threads at its first frame, and the time from the close
    // request sent then to the program's end; -1: not measured.
    long threads = -1;
    double end_ms = -1;
};

// Whether a window's picture holds anything but black.
bool shows_anything(const WindowReader& reader, Window window) {
    const std::optional<Image> image = reader.read(window);
    return image && std::any_of(image->pixels.begin(), image->pixels.end(), [](const platform::Rgb& c) {
               return c != platform::Rgb{0, 0, 0};
           });
}

// The program's viewable top-level window, if it has one yet.
std::optional<Window> program_window(Display* x) {
    Window root = DefaultRootWindow(x), parent = 0, *children = nullptr;
    unsigned count = 0;
    std::optional<Window> found;
    if (!XQueryTree(x, root, &root, &parent, &children, &count)) return found;
    for (unsigned k = 0; k < count && !found; ++k) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(x, children[k], &name) && name && std::strcmp(name, "GLYVANTA") == 0 &&
            XGetWindowAttributes(x, children[k], &attributes) && attributes.map_state == IsViewable)
            found = children[k];
        if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
}

// Windows come and go while they are looked at: a request about one that
// has just gone fails, and is simply not answered.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// From the start of the program to its window being mapped, and to the
// first presented frame of the opening screen (its first dots and title);
// its threads then, and the time the close request sent then takes to end it.
FirstFrame first_frame(const VirtualDisplay& display) {
    FirstFrame times;
    Display* x = XOpenDisplay(display.name().c_str());
    if (!x) return times;
    XSetErrorHandler(ignore_error);
    WindowReader reader(display);
    test_support::TempWorkDir work;
    const auto start = Clock::now();
    Process program(program_command(display, work.path()));
    // Looked for afresh every time: the window the program keeps need not
    // be the first it makes.
    std::optional<Window> window;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        window = program_window(x);
        if (!window) continue;
        if (times.mapped_s < 0) times.mapped_s = std::chrono::duration<double>(Clock::now() - start).count();
        if (shows_anything(reader, *window)) {
            times.frame_s = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
    }
    XCloseDisplay(x);
    if (times.frame_s > 0) times.threads = static_cast<long>(thread_names(program.pid()).size());
    // The close button ends the program on its opening screen; one that
    // never showed a frame, or does not end, is ended with the Process.
    if (times.frame_s > 0 && display.close_window(*window)) {
        const auto asked = Clock::now();
        if (program.wait_up_to(std::chrono::seconds(10)))
            times.end_ms = std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
    }
    return times;
}

// The peak memory of the same journey on the headless host, in a run of
// this program of its own.
long headless_session_peak() {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::FILE* child = ::popen(("'" + self + "' " + session_peak_option).c_str(), "r");
    long peak = -1;
    if (child && std::fscanf(child, "%ld", &peak) != 1) peak = -1;
    if (child) ::pclose(child);
    return peak;
}

}  // namespace

long peak_of_headless_session() {
    test_support::TempWorkDir work;
    headless::HeadlessHost host;
    journey::play(host, journey::full_journey(), [](std::size_t, headless::HeadlessHost&) {});
    host.run_program();
    return peak_resident_kib();
}

std::vector<Row> window_rows() {
    const std::string missing = missing_tools();
    if (!missing.empty()) return window_rows_left_out("not measured: " + missing + " missing");
    VirtualDisplay display(1024, 768, 24);
    if (!display.ok()) return window_rows_left_out("not measured: " + display.error());
    std::fprintf(stderr, "  the window on Xvfb %s: first frame and the close request then, %d starts\n",
                 display.name().c_str(), ending_starts);
    std::vector<FirstFrame> starts;
    for (int k = 0; k < ending_starts; ++k) starts.push_back(first_frame(display));
    const FirstFrame& frame = starts.front();
    std::fprintf(stderr, "  the window: a whole session, resting on seven screens and clicking after a rest\n");
    const Session session = play_session(display);
    const long headless_peak = headless_session_peak();

    std::vector<Row> rows = rest_rows(session.rests, session.click_ms, "not measured: " + session.failure);
    Row start{"Start to first presented frame", "", "", "", "", std::nullopt};
    if (frame.frame_s > 0 && frame.mapped_s > 0) {
        start.measured = duration(frame.frame_s);
        start.reference = duration(frame.mapped_s) + " to the window mapped";
        start.ratio = format("%.2f ×", frame.frame_s / frame.mapped_s);
    } else {
        start.measured = "not measured: no frame within 30 s";
    }
    rows.push_back(start);
    Ending ending;
    ending.starts = starts.size();
    ending.threads = frame.threads;
    for (const FirstFrame& each : starts)
        if (each.end_ms >= 0) ending.ends_ms.push_back(each.end_ms);
    for (Row& row : ending_rows(ending, "not measured: no frame within 30 s")) rows.push_back(row);
    Row memory{"Peak resident memory, whole session in the window", "", "", "", "", std::nullopt};
    if (session.peak > 0 && headless_peak > 0) {
        memory.measured = format("%.1f MiB", static_cast<double>(session.peak) / 1024.0);
        memory.reference = format("%.1f MiB the same session headless", static_cast<double>(headless_peak) / 1024.0);
        memory.ratio = format("%.2f ×", static_cast<double>(session.peak) / static_cast<double>(headless_peak));
    } else {
        memory.measured = "not measured: " + (session.failure.empty() ? std::string("no peak") : session.failure);
    }
    rows.push_back(memory);
    return rows;
}

}  // namespace glyvanta::bench

#else

namespace glyvanta::bench {

long peak_of_headless_session() { return -1; }

std::vector<Row> window_rows() { return window_rows_left_out("not measured: needs Linux and the window program"); }

}  // namespace glyvanta::bench

#endif

namespace glyvanta::bench {

std::vector<Row> window_rows_left_out(const std::string& reason) {
    std::vector<Row> rows = rest_rows({}, std::nullopt, reason);
    rows.push_back({"Start to first presented frame", reason, "", "", "", std::nullopt});
    for (Row& row : ending_rows({}, reason)) rows.push_back(row);
    rows.push_back({"Peak resident memory, whole session in the window", reason, "", "", "", std::nullopt});
    return rows;
}

}  // namespace glyvanta::bench
