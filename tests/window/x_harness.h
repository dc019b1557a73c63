// Running the real program in a real window on an X server of the test's
// own (Xvfb), and looking at it the way a user would: find the window, type
// keys, move and press the mouse, press the close button, take screenshots
// and compare them with the headless host's picture pixel for pixel.
//
// Linux only.  The tools are Debian's xvfb, xdotool, x11-utils (xwininfo)
// and imagemagick (import); `missing_tools` names those not installed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/exchange.h"

namespace glyvanta::window_test {

// ---- pictures -------------------------------------------------------------------

struct Image {
    int width = 0;
    int height = 0;
    std::vector<platform::Rgb> pixels;  // row-major
    const platform::Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The framebuffer as shown now (palette and background colour, no pointer).
Image shown_framebuffer();
// What a window shows now: the framebuffer as shown, and the driver's arrow
// over it while the pointer is shown.
Image window_picture();

std::optional<Image> read_png(const std::filesystem::path& path);
bool write_png(const std::filesystem::path& path, const Image& image);

// A rectangle of screen pixels, both corners included.
struct Box {
    int left, top, right, bottom;
    bool contains(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// The box the driver's arrow covers with its hotspot at (x, y).
Box pointer_box(int x, int y);

struct Comparison {
    bool same_size = false;
    long differing = 0;
    int first_x = -1;
    int first_y = -1;
    platform::Rgb expected{};
    platform::Rgb actual{};
    bool equal() const { return same_size && differing == 0; }
    std::string describe() const;
};

// Compares two pictures pixel for pixel, outside `ignore` when given.
Comparison compare(const Image& actual, const Image& expected, std::optional<Box> ignore = std::nullopt);

// ---- processes --------------------------------------------------------------------

struct Command {
    std::vector<std::string> argv;
    std::vector<std::pair<std::string, std::string>> set_env;
    std::vector<std::string> unset_env;
    std::filesystem::path cwd;  // empty: the current one
    std::filesystem::path stdin_path = "/dev/null";
    // Ended by the coreutils `timeout` when it runs longer (0: no limit),
    // with the status 124, so that a hanging program fails its test.
    int time_limit_s = 0;
};

struct Output {
    int status = -1;   // the exit status; 128 + the signal when killed by one
    std::string text;  // standard output
};

// Runs a command to its end and collects its standard output.
Output run(const Command& command);

// Runs a command on a terminal of its own (a pseudo-terminal); once its
// output holds `prompt`, types `keys` there.  `output.text` is all it wrote
// to the terminal; `settings_restored` tells whether the terminal had echo
// and line editing on again when the command ended.
struct TerminalRun {
    Output output;
    bool prompt_seen = false;
    bool settings_restored = false;
};
TerminalRun run_on_terminal(const Command& command, const std::string& prompt, const std::string& keys,
                            int time_limit_s = 60);

// A command running in the background; ended (killed) with the object
// unless it has been waited for.
class Process {
public:
    explicit Process(const Command& command);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits for the end; the exit status as `Output::status`.
    int wait();
    // Waits for the end at most `limit`; the exit status, or nothing when the
    // command is still running then.
    std::optional<int> wait_up_to(std::chrono::milliseconds limit);
    // Standard output written so far (collected into a file).
    std::string output() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path output_path_;
};

// Whether an executable of that name is on the PATH.
bool installed(const std::string& program);
// The tools a real-window test needs that are not installed, space-separated
// ("" when all are).
std::string missing_tools();

// ---- the X server -----------------------------------------------------------------

using WindowId = unsigned long;

// The window manager's close request for `window`, as the title bar's close
// button sends it, on an open connection (an X11 Display*); in the server's
// hands when this returns.
bool send_close_request(void* connection, WindowId window);

class VirtualDisplay {
public:
    // Starts Xvfb on a display number no other server uses.
    explicit VirtualDisplay(int width = 1024, int height = 768, int depth = 24);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !name_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& name() const { return name_; }  // ":N"

    // A command that runs against this display alone: DISPLAY set, no
    // Wayland display, no SDL video driver forced.
    Command command(std::vector<std::string> argv) const;

    // The first visible window with exactly this title, waiting for it up to
    // `timeout_s` seconds.
    std::optional<WindowId> find_window(const std::string& title, int timeout_s = 30) const;
    // The window's inner size, as xwininfo reports it.
    std::optional<std::pair<int, int>> window_size(WindowId window) const;
    std::string window_title(WindowId window) const;

    // Keyboard input goes to the window: focus it first.
    bool focus(WindowId window) const;
    // X key names, e.g. "x", "Return", "alt+Return", "F1".
    bool key(const std::string& keys) const;
    // Moves the pointer to (x, y) in the window's own pixels.
    bool move_pointer(WindowId window, int x, int y) const;
    bool press_button(int button = 1) const;
    bool release_button(int button = 1) const;
    // The window manager's close request, as the title bar's close button sends it.
    bool close_window(WindowId window) const;

    // A screenshot of the window's contents, kept in `png` as well.
    std::optional<Image> screenshot(WindowId window, const std::filesystem::path& png) const;
    // Takes screenshots until one equals `expected` outside `ignore`, or the
    // time is up; returns the comparison of the last one.
    Comparison await_picture(WindowId window, const Image& expected, const std::filesystem::path& png,
                             std::chrono::seconds timeout, std::optional<Box> ignore = std::nullopt) const;

    // Takes screenshots until one equals any of `expected`; the index of the
    // picture it equals, or nothing when the time is up.
    std::optional<std::size_t> await_any_picture(WindowId window, const std::vector<Image>& expected,
                                                 const std::filesystem::path& png, std::chrono::seconds timeout) const;

private:
    bool tool(std::vector<std::string> argv, int time_limit_s = 20) const;

    pid_t server_ = -1;
    std::string name_;
    std::string error_;
};

}  // namespace glyvanta::window_test
