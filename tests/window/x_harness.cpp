#include "tests/window/x_harness.h"

#include "hosts/headless/headless_host.h"
#include "tests/support/file_text.h"
#include "tests/support/png_file.h"

#if defined(__linux__)

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

namespace glyvanta::window_test {

namespace {

std::filesystem::path scratch_file(const char* stem) {
    static std::mt19937_64 generator{std::random_device{}()};
    char name[96];
    std::snprintf(name, sizeof name, "glyvanta-%s-%d-%016llx", stem, static_cast<int>(getpid()),
                  static_cast<unsigned long long>(generator()));
    return std::filesystem::temp_directory_path() / name;
}

std::vector<std::string> with_time_limit(const Command& command) {
    if (command.time_limit_s <= 0) return command.argv;
    std::vector<std::string> argv{"timeout", "-k", "5", std::to_string(command.time_limit_s)};
    argv.insert(argv.end(), command.argv.begin(), command.argv.end());
    return argv;
}

// Where the child's standard input and output go.
struct Streams {
    int stdout_fd = -1;     // -1: /dev/null
    int keep_fd = -1;       // a further descriptor the program inherits
    bool terminal = false;  // both stay on the terminal the child has
};

// In the child after fork: the environment, the folder and the standard
// streams as the command asks, then the program.  Never returns.
[[noreturn]] void exec_command(const Command& command, Streams streams) {
    for (const auto& name : command.unset_env) unsetenv(name.c_str());
    for (const auto& [name, value] : command.set_env) setenv(name.c_str(), value.c_str(), 1);
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) _exit(126);
    if (!streams.terminal) {
        int in = open(command.stdin_path.c_str(), O_RDONLY);
        if (in >= 0) dup2(in, STDIN_FILENO);
        int out = streams.stdout_fd >= 0 ? streams.stdout_fd : open("/dev/null", O_WRONLY);
        if (out >= 0) dup2(out, STDOUT_FILENO);
    }
    const int keep_fd = streams.keep_fd;
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep_fd) close(fd);
    std::vector<std::string> argv = with_time_limit(command);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

int decode_status(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

int wait_for(pid_t pid) {
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return decode_status(raw);
}

}  // namespace

// ---- pictures -------------------------------------------------------------------

Image shown_framebuffer() {
    return Image{platform::screen_width, platform::screen_height, headless::HeadlessHost::shown_picture()};
}

Image window_picture() {
    Image image = shown_framebuffer();
    if (platform::pointer_visible()) {
        platform::draw_pointer_arrow(platform::pointer_x(), platform::pointer_y(),
                                     [&](int x, int y, platform::Rgb colour) {
                                         image.pixels[static_cast<std::size_t>(y) * image.width + x] = colour;
                                     });
    }
    return image;
}

std::optional<Image> read_png(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    Image image{0, 0, {}};
    if (!test_support::read_png_rgb(path, bytes, image.width, image.height)) return std::nullopt;
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    for (std::size_t k = 0; k < image.pixels.size(); ++k)
        image.pixels[k] = {bytes[3 * k], bytes[3 * k + 1], bytes[3 * k + 2]};
    return image;
}

bool write_png(const std::filesystem::path& path, const Image& image) {
    std::vector<std::uint8_t> bytes;
    for (const auto& p : image.pixels) bytes.insert(bytes.end(), {p.r, p.g, p.b});
    return test_support::write_png_rgb(path, bytes, image.width, image.height);
}

Box pointer_box(int x, int y) {
    return {x, y, x + platform::pointer_arrow_width - 1, y + platform::pointer_arrow_height - 1};
}

std::string Comparison::describe() const {
    std::ostringstream text;
    if (!same_size) return "the pictures differ in size";
    text << differing << " pixels differ";
    if (differing > 0) {
        text << "; the first at (" << first_x << ", " << first_y << "): expected (" << int{expected.r} << ", "
             << int{expected.g} << ", " << int{expected.b} << "), shown (" << int{actual.r} << ", " << int{actual.g}
             << ", " << int{actual.b} << ")";
    }
    return text.str();
}

Comparison compare(const Image& actual, const Image& expected, std::optional<Box> ignore) {
    Comparison result;
    result.same_size = actual.width == expected.width && actual.height == expected.height &&
                       actual.pixels.size() == expected.pixels.size();
    if (!result.same_size) return result;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            if (ignore && ignore->contains(x, y)) continue;
            if (actual.at(x, y) == expected.at(x, y)) continue;
            if (result.differing++ == 0) {
                result.first_x = x;
                result.first_y = y;
                result.expected = expected.at(x, y);
                result.actual = actual.at(x, y);
            }
        }
    }
    return result;
}

// ---- processes --------------------------------------------------------------------

Output run(const Command& command) {
    Output output;
    const std::filesystem::path out_path = scratch_file("out");
    int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out_fd < 0) return output;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) exec_command(command, {out_fd});
    close(out_fd);
    if (pid > 0) output.status = wait_for(pid);
    output.text = test_support::file_text(out_path);
    std::error_code ignored;
    std::filesystem::remove(out_path, ignored);
    return output;
}

TerminalRun run_on_terminal(const Command& command, const std::string& prompt, const std::string& keys,
                            int time_limit_s) {
    TerminalRun result;
    int master = -1;
    std::fflush(nullptr);
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) exec_command(command, {-1, -1, true});
    if (pid < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_s);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;  // the program has closed the terminal
        result.output.text.append(buffer, static_cast<std::size_t>(n));
        if (!result.prompt_seen && result.output.text.find(prompt) != std::string::npos) {
            result.prompt_seen = true;
            // The program turns echo off only after its prompt is out: a key
            // typed before that would be echoed by the terminal itself.
            termios now;
            while (std::chrono::steady_clock::now() < deadline && tcgetattr(master, &now) == 0 &&
                   (now.c_lflag & ECHO) != 0)
                poll(nullptr, 0, 1);
            if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) break;
        }
    }
    result.output.status = wait_for(pid);
    termios settings;
    if (tcgetattr(master, &settings) == 0)
        result.settings_restored = (settings.c_lflag & (ICANON | ECHO)) == (ICANON | ECHO);
    close(master);
    return result;
}

Process::Process(const Command& command) : output_path_(scratch_file("process")) {
    int out_fd = open(output_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out_fd < 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) exec_command(command, {out_fd});
    close(out_fd);
}

Process::~Process() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        wait_for(pid_);
    }
    std::error_code ignored;
    std::filesystem::remove(output_path_, ignored);
}

int Process::wait() {
    if (!status_) status_ = pid_ > 0 ? wait_for(pid_) : -1;
    return *status_;
}

std::optional<int> Process::wait_up_to(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!status_ && pid_ > 0) {
        int raw = 0;
        const pid_t ended = waitpid(pid_, &raw, WNOHANG);
        if (ended == pid_) {
            status_ = decode_status(raw);
        } else if (ended < 0 && errno != EINTR) {
            status_ = -1;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        } else {
            // A look every millisecond, well within the limits it serves.
            poll(nullptr, 0, 1);
        }
    }
    return status_;
}

std::string Process::output() const { return test_support::file_text(output_path_); }

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        if (access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string missing_tools() {
    std::string missing;
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "import", "timeout"}) {
        if (installed(tool)) continue;
        if (!missing.empty()) missing += ' ';
        missing += tool;
    }
    return missing;
}

// ---- the X server -----------------------------------------------------------------

VirtualDisplay::VirtualDisplay(int width, int height, int depth) {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe for Xvfb";
        return;
    }
    std::fflush(nullptr);
    server_ = fork();
    if (server_ == 0) {
        close(fds[0]);
        Command command;
        command.argv = {"Xvfb",
                        "-displayfd",
                        std::to_string(fds[1]),
                        "-screen",
                        "0",
                        std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth),
                        "-nolisten",
                        "tcp",
                        "-noreset"};
        exec_command(command, {-1, fds[1]});
    }
    close(fds[1]);
    if (server_ < 0) {
        close(fds[0]);
        error_ = "Xvfb could not be started";
        return;
    }
    // Xvfb writes its display number once it accepts clients.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    while (poll(&ready, 1, 30000) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number.push_back(c);
    }
    close(fds[0]);
    if (number.empty()) {
        error_ = "Xvfb did not report a display";
        return;
    }
    name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (server_ > 0) {
        kill(server_, SIGTERM);
        wait_for(server_);
    }
}

Command VirtualDisplay::command(std::vector<std::string> argv) const {
    Command command;
    command.argv = std::move(argv);
    command.set_env = {{"DISPLAY", name_}};
    command.unset_env = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    return command;
}

bool VirtualDisplay::tool(std::vector<std::string> argv, int time_limit_s) const {
    Command command = this->command(std::move(argv));
    command.time_limit_s = time_limit_s;
    return run(command).status == 0;
}

std::optional<WindowId> VirtualDisplay::find_window(const std::string& title, int timeout_s) const {
    Command command = this->command({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    command.time_limit_s = timeout_s;
    Output found = run(command);
    if (found.status != 0) return std::nullopt;
    std::istringstream ids(found.text);
    WindowId id = 0;
    if (!(ids >> id)) return std::nullopt;
    return id;
}

std::optional<std::pair<int, int>> VirtualDisplay::window_size(WindowId window) const {
    Command command = this->command({"xwininfo", "-id", std::to_string(window)});
    command.time_limit_s = 20;
    Output info = run(command);
    if (info.status != 0) return std::nullopt;
    std::istringstream lines(info.text);
    std::string line;
    int width = -1, height = -1;
    while (std::getline(lines, line)) {
        if (std::sscanf(line.c_str(), " Width: %d", &width) == 1) continue;
        std::sscanf(line.c_str(), " Height: %d", &height);
    }
    if (width < 0 || height < 0) return std::nullopt;
    return std::pair{width, height};
}

std::string VirtualDisplay::window_title(WindowId window) const {
    Command command = this->command({"xdotool", "getwindowname", std::to_string(window)});
    command.time_limit_s = 20;
    std::string title = run(command).text;
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
    return title;
}

bool VirtualDisplay::focus(WindowId window) const {
    return tool({"xdotool", "windowfocus", "--sync", std::to_string(window)});
}

bool VirtualDisplay::key(const std::string& keys) const { return tool({"xdotool", "key", keys}); }

bool VirtualDisplay::move_pointer(WindowId window, int x, int y) const {
    return tool({"xdotool", "mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y)});
}

bool VirtualDisplay::press_button(int button) const { return tool({"xdotool", "mousedown", std::to_string(button)}); }

bool VirtualDisplay::release_button(int button) const { return tool({"xdotool", "mouseup", std::to_string(button)}); }

bool send_close_request(void* connection, WindowId window) {
    Display* display = static_cast<Display*>(connection);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    // Waited for, as a window manager's request is by a window manager that
    // stays connected: a sender that only flushes and then hangs up can lose
    // its last request, since the X server ends a client whose connection it
    // finds hung up without reading what is still waiting on it.
    XSync(display, False);
    return sent != 0;
}

bool VirtualDisplay::close_window(WindowId window) const {
    Display* display = XOpenDisplay(name_.c_str());
    if (!display) return false;
    const bool sent = send_close_request(display, window);
    XCloseDisplay(display);
    return sent;
}

std::optional<Image> VirtualDisplay::screenshot(WindowId window, const std::filesystem::path& png) const {
    if (!tool({"import", "-window", std::to_string(window), "png24:" + png.string()})) return std::nullopt;
    return read_png(png);
}

Comparison VirtualDisplay::await_picture(WindowId window, const Image& expected, const std::filesystem::path& png,
                                         std::chrono::seconds timeout, std::optional<Box> ignore) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Comparison last;
    do {
        if (std::optional<Image> shot = screenshot(window, png)) {
            last = compare(*shot, expected, ignore);
            if (last.equal()) break;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return last;
}

std::optional<std::size_t> VirtualDisplay::await_any_picture(WindowId window, const std::vector<Image>& expected,
                                                             const std::filesystem::path& png,
                                                             std::chrono::seconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        if (std::optional<Image> shot = screenshot(window, png)) {
            for (std::size_t k = 0; k < expected.size(); ++k)
                if (compare(*shot, expected[k]).equal()) return k;
        }
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

}  // namespace glyvanta::window_test

#endif  // __linux__
