// The workbench fixture, for the tests of capture, the database, teaching,
// recognition and store: a program state as a fresh start has it, the
// workbench's areas painted pixel by pixel, data files as bytes, and child
// processes for what must run with other limits or rights than the test's
// own.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "common/state.h"
#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/platform.h"
#include "recog/recog.h"
#include "recog/state.h"
#include "shell/shell.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/watchdog.h"

namespace glyvanta::testing {

// Sets every pixel of the rectangle, bounds inclusive, to `colour`.
inline void paint(int left, int top, int right, int bottom, int colour) {
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px)
            putpixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), static_cast<std::int16_t>(colour));
}
inline void paint(const Rect& r, int colour) { paint(r.left, r.top, r.right, r.bottom, colour); }

inline std::string read_bytes(const std::filesystem::path& path) { return test_support::file_text(path); }

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    test_support::write_file_text(path, bytes);
}

// A record as teaching writes it.
inline std::string record_bytes(char character, const std::string& cells, const std::string& line_end = "\r\n") {
    return std::string(1, character) + "=" + cells + line_end;
}

inline std::string flat(const char (&matrix)[grid_size][grid_size]) {
    return std::string(&matrix[0][0], grid_size * grid_size);
}

inline void fill(char (&matrix)[grid_size][grid_size], const std::string& cells) {
    std::memcpy(&matrix[0][0], cells.data(), grid_size * grid_size);
}

// Light grey teach area with one stroke of ink from (left, top) to (right, bottom).
inline void draw_in_teach_area(int left, int top, int right, int bottom) {
    paint(teach_scan(), area_colour);
    paint(left, top, right, bottom, ink_colour);
}

// Light grey draw area with one stroke of ink from (left, top) to (right, bottom).
inline void draw_in_draw_area(int left, int top, int right, int bottom) {
    paint(draw_scan(), area_colour);
    paint(left, top, right, bottom, ink_colour);
}

// An L in the teach area.
inline void draw_l_in_teach_area() {
    draw_in_teach_area(430, 100, 440, 200);
    paint(430, 185, 500, 200, ink_colour);
}

// Cells row by row: `value` where one of `rows` meets one of `cols`, and the
// cells of `under` everywhere else.
inline std::string cells_where(const std::vector<int>& rows, const std::vector<int>& cols, char value,
                               std::string under) {
    for (int row : rows)
        for (int col : cols) under[static_cast<std::size_t>(25 * row + col)] = value;
    return under;
}

inline std::vector<int> from_to(int first, int last) {
    std::vector<int> all;
    for (int k = first; k <= last; ++k) all.push_back(k);
    return all;
}

// What the L's capture holds, worked out by hand: the box is 71 x 101
// pixels, so the rows go by four pixels from the box's top and the columns by
// 2.8; the bar takes grid columns 0 to 3 (its right column, 440, shares
// column 4 with the background at 441 and 442, which are sampled after it),
// the foot (rows 185 and below, its last three rows never sampled) grid rows
// 21 to 24.
inline std::string l_cells() {
    const std::string background = cells_where(from_to(0, 24), from_to(0, 24), '0', std::string(625, '\0'));
    const std::string bar = cells_where(from_to(0, 20), from_to(0, 3), '1', background);
    return cells_where(from_to(21, 24), from_to(0, 24), '1', bar);
}

// A line of text at its top-left corner.
struct Line {
    int x, y;
    std::string text;
};

// The two lines of a notice in the message window.
inline std::vector<Line> notice_lines(const std::string& line1, const std::string& line2) {
    return {{60, 395, line1}, {60, 420, line2}};
}

// The recognition result in the result window: the character and then the
// percentage, each after its label on the same line.
inline std::vector<Line> result_lines(char character, int per) {
    return {{60, 305, "Recognized character is --> "},
            {354, 305, std::string(1, character)},
            {60, 335, "Percentage of matching --> "},
            {354, 335, std::to_string(per)}};
}

// Watches the result and message windows while the program runs: every
// picture of the light red message text that the screen shows at a pause.
class WindowWatch {
public:
    explicit WindowWatch(headless::HeadlessHost& host) {
        host.observe([this](headless::HeadlessHost&) { look(); });
    }

    // Whether the screen showed exactly these lines in the message font and
    // colour, and no other message text, as a whole: before the windows were
    // wiped (or at the end), not on the way to more text.
    bool showed(const std::vector<Line>& lines) { return times_showed(lines) > 0; }
    // How many times the screen showed exactly these lines as a whole.
    int times_showed(const std::vector<Line>& lines) {
        look();
        const std::vector<int> expected = reference(lines);
        int times = 0;
        for (std::size_t k = 0; k < seen_.size(); ++k) {
            const bool whole = k + 1 == seen_.size() || !std::includes(seen_[k + 1].begin(), seen_[k + 1].end(),
                                                                       seen_[k].begin(), seen_[k].end());
            times += whole && seen_[k] == expected;
        }
        return times;
    }
    // Whether any message text was shown at all.
    bool showed_anything() {
        look();
        for (const auto& seen : seen_)
            if (!seen.empty()) return true;
        return false;
    }
    void forget() { seen_.clear(); }

private:
    static constexpr int top = 294;
    static constexpr int bottom = 464;

    static std::vector<int> message_pixels() {
        std::vector<int> lit;
        const std::uint8_t* fb = platform::framebuffer();
        for (int k = top * platform::screen_width; k < (bottom + 1) * platform::screen_width; ++k)
            if (fb[k] == message_colour) lit.push_back(k);
        return lit;
    }
    // The pixels that the lines light when written on empty windows.
    static std::vector<int> reference(const std::vector<Line>& lines) {
        clear_windows();
        settextstyle(COMPLEX_FONT, HORIZ_DIR, 1);
        setcolor(message_colour);
        for (const Line& l : lines)
            outtextxy(static_cast<std::int16_t>(l.x), static_cast<std::int16_t>(l.y), l.text.c_str());
        std::vector<int> lit = message_pixels();
        clear_windows();
        return lit;
    }
    static void clear_windows() {
        for (int py = top; py <= bottom; ++py)
            for (int px = 0; px < platform::screen_width; ++px)
                putpixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), 0);
    }
    void look() {
        if (platform::picture_version() == version_) return;
        version_ = platform::picture_version();
        std::vector<int> lit = message_pixels();
        if (seen_.empty() || seen_.back() != lit) seen_.push_back(std::move(lit));
    }

    std::uint64_t version_ = 0;
    std::vector<std::vector<int>> seen_;
};

// A running program just after start-up, working in an empty directory:
// graphics on, every global zero.
class ProgramState : public ::testing::Test {
protected:
    ProgramState() {
        platform::install_host(&host_);
        reset_globals();
        platform::reset();
        init_graph();
    }
    ~ProgramState() override { reset_globals(); }

    headless::HeadlessHost host_;
    test_support::TempWorkDir dir_;
    WindowWatch watch_{host_};
};

// Memory that a child process can write and its parent read afterwards.
template <typename T>
class Shared {
public:
    Shared() {
        void* p = mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        value_ = new (p) T{};
    }
    ~Shared() { munmap(value_, sizeof(T)); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;
    T* operator->() { return value_; }
    T& operator*() { return *value_; }

private:
    T* value_;
};

// A file system of two 4 KiB pages (or `size`, as tmpfs reads it) mounted in
// the working directory, which the process works in while the object lives;
// for a disk that is really full.  Mounting needs root's rights: `mounted()`
// says whether it worked.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& size = "8k")
        : previous_(std::filesystem::current_path()), path_(previous_ / "disk") {
        std::filesystem::create_directory(path_);
        mounted_ = mount("glyvanta-test", path_.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
        if (mounted_) std::filesystem::current_path(path_);
    }
    ~SmallDisk() {
        std::filesystem::current_path(previous_);
        if (mounted_) umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Fills what the disk has left.
    static void fill_up() { write_bytes("filler", std::string(4096, 'f')); }
    static void make_room() { std::filesystem::remove("filler"); }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
    bool mounted_ = false;
};

// What a child process came to.
enum class Child { ran, could_not_drop_rights, failed };

// Runs `body` in a child process and waits for it.  With `unprivileged`, the
// child first gives up root's rights (as the user and group "nobody"), so
// that file modes hold for it; a child that is not root keeps its user.
// With `file_size_limit`, writes beyond that many bytes fail in the child
// (the signal a process would get for them is ignored).  A child that hangs
// is ended by an alarm after the watchdog's limit, and counts as failed.
template <typename Body>
Child in_child(Body body, bool unprivileged, rlim_t file_size_limit = RLIM_INFINITY) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return Child::failed;
    if (pid == 0) {
        alarm(
            static_cast<unsigned>(std::chrono::duration_cast<std::chrono::seconds>(test_support::hang_limit).count()));
        if (unprivileged && geteuid() == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        }
        if (file_size_limit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{file_size_limit, file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
        }
        try {
            body();
        } catch (...) {
            _exit(2);
        }
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return Child::failed;
    if (WEXITSTATUS(status) == 3) return Child::could_not_drop_rights;
    return WEXITSTATUS(status) == 0 ? Child::ran : Child::failed;
}

}  // namespace glyvanta::testing
