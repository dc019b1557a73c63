#include "bench/window_figures.h"

#if defined(__linux__) && defined(GLYVANTA_WINDOW_BINARY)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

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

namespace glyvanta::bench {

namespace {

using namespace window_test;
using Clock = std::chrono::steady_clock;

constexpr double idle_goal_percent = 2.0;
constexpr auto idle_span = std::chrono::seconds(10);

// Processor time (user + system) a process has used so far, in seconds.
double processor_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stol(field);
        if (k == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

Command program_command(const VirtualDisplay& display, const std::filesystem::path& dir) {
    Command command = display.command({GLYVANTA_WINDOW_BINARY});
    command.cwd = dir;
    return command;
}

struct Session {
    std::map<std::string, double> idle_percent;  // by screen
    long peak = -1;
    std::string failure;
};

// The whole journey in the window; on the way, the processor time of 10 s
// at rest on the menu, the help screen and the workbench, and at the
// closing screen the peak memory of the session.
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
    std::map<std::string, int> visits;
    for (std::size_t k = 0; k < actions.size(); ++k) {
        const journey::Action& action = actions[k];
        if (!perform(display, *window, action)) {
            session.failure = "xdotool failed";
            return session;
        }
        if (!expected[k]) continue;
        if (!await_expected(display, *window, *expected[k], work.path() / "shot.png", patience_after(action)).equal()) {
            session.failure = "window did not show the headless picture after action " + std::to_string(k);
            return session;
        }
        const std::string& screen = action.screen;
        if ((screen == "menu" || screen == "help" || screen == "workbench") && visits[screen]++ == 0) {
            const double before = processor_seconds(program.pid());
            const auto start = Clock::now();
            std::this_thread::sleep_for(idle_span);
            const double used = processor_seconds(program.pid()) - before;
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            session.idle_percent[screen] = 100.0 * used / wall;
        }
        if (screen == "closing") session.peak = peak_resident_kib(std::to_string(program.pid()));
    }
    program.wait();
    return session;
}

struct FirstFrame {
    double mapped_s = -1;
    double frame_s = -1;
};

// Whether a window's picture holds anything but black.
bool shows_anything(Display* x, Window window) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable) return false;
    XImage* image = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return false;
    bool any = false;
    for (int y = 0; y < attributes.height && !any; ++y)
        for (int x_ = 0; x_ < attributes.width && !any; ++x_) any = (XGetPixel(image, x_, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return any;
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
// first presented frame of the opening screen (its first dots and title).
FirstFrame first_frame(const VirtualDisplay& display) {
    FirstFrame times;
    Display* x = XOpenDisplay(display.name().c_str());
    if (!x) return times;
    XSetErrorHandler(ignore_error);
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
        if (shows_anything(x, *window)) {
            times.frame_s = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
    }
    XCloseDisplay(x);
    // The close button ends the program on its opening screen; one that
    // never showed a frame is ended with the Process.
    if (times.frame_s > 0 && display.close_window(*window)) program.wait();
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

const char* const idle_screens[][2] = {{"menu", "main menu"}, {"workbench", "workbench"}, {"help", "help screen"}};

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
    std::fprintf(stderr, "  the window on Xvfb %s: first frame\n", display.name().c_str());
    const FirstFrame frame = first_frame(display);
    std::fprintf(stderr, "  the window: a whole session, resting 10 s on three screens\n");
    const Session session = play_session(display);
    const long headless_peak = headless_session_peak();

    std::vector<Row> rows;
    for (const auto& [screen, title] : idle_screens) {
        Row row{std::string("Idle processor time, ") + title + ", 10 s", "", "", "", "≤ 2 % of a core",
                std::nullopt};
        auto found = session.idle_percent.find(screen);
        if (found == session.idle_percent.end()) {
            row.measured = "not measured: " + session.failure;
        } else {
            row.measured = format("%.2f %% of a core", found->second);
            row.reference = "the goal, 2 %";
            row.ratio = format("%.2f ×", found->second / idle_goal_percent);
            row.met = found->second <= idle_goal_percent;
        }
        rows.push_back(row);
    }
    Row start{"Start to first presented frame", "", "", "", "", std::nullopt};
    if (frame.frame_s > 0 && frame.mapped_s > 0) {
        start.measured = duration(frame.frame_s);
        start.reference = duration(frame.mapped_s) + " to the window mapped";
        start.ratio = format("%.2f ×", frame.frame_s / frame.mapped_s);
    } else {
        start.measured = "not measured: no frame within 30 s";
    }
    rows.push_back(start);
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
    std::vector<Row> rows;
    for (const char* screen : {"main menu", "workbench", "help screen"})
        rows.push_back({std::string("Idle processor time, ") + screen + ", 10 s", reason, "", "", "≤ 2 % of a core",
                        std::nullopt});
    rows.push_back({"Start to first presented frame", reason, "", "", "", std::nullopt});
    rows.push_back({"Peak resident memory, whole session in the window", reason, "", "", "", std::nullopt});
    return rows;
}

}  // namespace glyvanta::bench
