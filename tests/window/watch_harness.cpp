/*
 * Samples a running program from outside by two independent routes. WindowReader holds an X
 * connection of its own and asks the server for the window's pixels, the button state or a close
 * request; the free functions parse text and memory under /proc for a process id. Nothing is
 * cached between calls, so each result is a snapshot, and callers that want a rate take two and
 * subtract. A process started under a time limit has to go through program_pid first, since the
 * other functions take the id they are given literally.
 */
#include "tests/window/watch_harness.h"

#include "tests/support/file_text.h"

#if defined(__linux__)

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

#include <bit>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

namespace glyvanta::window_test {

namespace {

Display* x_display(void* display) { return static_cast<Display*>(display); }

// A window that has just gone makes a request about it fail: the answer is
// then simply missing.
int ignore_error(Display*, XErrorEvent*) { return 0; }

// A count from a /proc/…/status text ("voluntary_ctxt_switches:	12").
long status_field(const std::string& status, const std::string& name) {
    // The newline in front ties the match to the start of a line: "voluntary_ctxt_switches:" is
    // also the tail of "nonvoluntary_ctxt_switches:", and a plain search could land there.
    const std::size_t at = status.find("\n" + name + ":");
    if (at == std::string::npos) return 0;
    // The 2 covers the newline and the colon; stol skips the tab that follows.
    return std::stol(status.substr(at + name.size() + 2));
}

}  // namespace

WindowReader::WindowReader(const VirtualDisplay& display) {
    display_ = XOpenDisplay(display.name().c_str());
    // Xlib has one error handler for the whole process, and its default one exits. This one
    // therefore covers every connection the process has, and stays in place after the reader is
    // destroyed.
    if (display_) XSetErrorHandler(ignore_error);
}

WindowReader::~WindowReader() {
    if (display_) XCloseDisplay(x_display(display_));
}

std::optional<Image> WindowReader::read(WindowId window) const {
    if (!display_) return std::nullopt;
    Display* x = x_display(display_);
    XWindowAttributes attributes;
    // XGetImage fails with a BadMatch error on a window that is not viewable, so an unmapped one
    // is answered here.
    if (!XGetWindowAttributes(x, window, &attributes) || attributes.map_state != IsViewable) return std::nullopt;
    XImage* shot = XGetImage(x, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!shot) return std::nullopt;
    Image image{attributes.width, attributes.height, {}};
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    // The 24-bit screens of the virtual displays hold a pixel in 32 bits, in
    // the machine's byte order: read straight from the rows, which is many
    // times faster than a call per pixel.
    const int native_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    const bool direct = shot->bits_per_pixel == 32 && shot->byte_order == native_order;
    for (int py = 0; py < image.height; ++py)
        for (int px = 0; px < image.width; ++px) {
            std::uint32_t pixel = 0;
            if (direct)
                std::memcpy(&pixel, shot->data + static_cast<std::ptrdiff_t>(py) * shot->bytes_per_line + 4 * px, 4);
            else
                pixel = static_cast<std::uint32_t>(XGetPixel(shot, px, py));
            // The shifts expect red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7:
            // 0x00AA5500 becomes AA, 55, 00. The casts drop the higher bits.
            image.pixels.push_back({static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
                                    static_cast<std::uint8_t>(pixel)});
        }
    XDestroyImage(shot);
    return image;
}

bool WindowReader::left_button_down() const {
    if (!display_) return false;
    Display* x = x_display(display_);
    Window root = 0, child = 0;
    int root_x = 0, root_y = 0, win_x = 0, win_y = 0;
    unsigned mask = 0;
    return XQueryPointer(x, DefaultRootWindow(x), &root, &child, &root_x, &root_y, &win_x, &win_y, &mask) &&
           (mask & Button1Mask) != 0;
}

bool WindowReader::close_window(WindowId window) const { return display_ && send_close_request(display_, window); }

std::optional<long> select_wait_us(pid_t pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    // "270 0x4 0x7ffd… 0x0 0x0 0x7ffd… 0x0 sp pc": the call's number and its
    // six arguments; "running" while the thread runs.
    const std::string text = test_support::file_text(proc / "task" / std::to_string(pid) / "syscall");
    if (text.empty()) return -1;
    std::istringstream call(text);
    long number = -1;
    // The text "running" fails to parse as a number and so counts as not being in select.
    if (!(call >> number) || number != SYS_pselect6) return std::nullopt;
    std::string argument;
    // The arguments are nfds, the three descriptor sets, then the timeout's address, which is what
    // remains in `argument` after the loop.
    for (int k = 0; k < 5; ++k)  // the fifth: the timeout
        if (!(call >> argument)) return -1;
    const unsigned long long address = std::stoull(argument, nullptr, 16);
    // A null timeout is a wait without limit, so there is no duration to read.
    if (address == 0) return -1;
    const int memory = open((proc / "mem").c_str(), O_RDONLY);
    if (memory < 0) return -1;
    timespec wait{};
    // Offsets in /proc/PID/mem are the process's own virtual addresses.
    const ssize_t got = pread(memory, &wait, sizeof wait, static_cast<off_t>(address));
    close(memory);
    if (got != static_cast<ssize_t>(sizeof wait)) return -1;
    // For example, 0 s and 50,000,000 ns give 50,000 µs.
    return static_cast<long>(wait.tv_sec) * 1000000 + wait.tv_nsec / 1000;
}

ProcessUse process_use(pid_t pid) {
    ProcessUse use;
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    // /proc/PID/stat: the fields after the command name, which is in parentheses.
    const std::string stat = test_support::file_text(proc / "stat");
    // The last parenthesis is the one to find, as the command name may itself contain parentheses
    // and spaces.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return use;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    // Counting starts at 3 because the id and the name, fields 1 and 2, are already cut off; 14
    // and 15 are user and system time in clock ticks. At 100 ticks a second, 250 ticks make 2.5 s.
    for (int k = 3; k <= 15 && fields >> field; ++k) {
        if (k == 14) utime = std::stol(field);
        if (k == 15) stime = std::stol(field);
    }
    use.processor_s = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    std::error_code error;
    // If the process has gone, the error code makes this an empty range, and the counts stay zero.
    for (const auto& task : std::filesystem::directory_iterator(proc / "task", error)) {
        const std::string status = test_support::file_text(task.path() / "status");
        const long voluntary = status_field(status, "voluntary_ctxt_switches");
        const long switches = voluntary + status_field(status, "nonvoluntary_ctxt_switches");
        use.wakeups += switches;
        // On Linux the main thread's task id equals the process id.
        if (task.path().filename() == std::to_string(pid)) {
            use.main_wakeups = switches;
            use.main_sleeps = voluntary;
        }
    }
    return use;
}

std::vector<std::string> thread_names(pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string name = test_support::file_text(task.path() / "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        names.push_back(name);
    }
    return names;
}

pid_t program_pid(pid_t pid) {
    const std::filesystem::path task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    if (test_support::file_text(task / "comm") != "timeout\n") return pid;
    std::istringstream children(test_support::file_text(task / "children"));
    pid_t child = 0;
    // With no child listed the extraction fails and the id of `timeout` itself comes back, so ask
    // only once the program is known to be running, for example after its window is found.
    return children >> child ? child : pid;
}

}  // namespace glyvanta::window_test

#endif  // __linux__
