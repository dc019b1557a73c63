// Helpers for the workbench's capture, database, teaching, recognition and
// store tests: a program state as a fresh start has it, the workbench's
// areas painted pixel by pixel, data files as bytes, and child processes for
// what must run with other limits or rights than the test's own.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>

#include "hosts/headless/headless_host.h"
#include "platform/host.h"
#include "recog/recog.h"
#include "shell/shell.h"

namespace glyvanta::testing {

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
    headless::TempWorkDir dir_;
};

// Sets every pixel of the rectangle, bounds inclusive, to `colour`.
inline void paint(int left, int top, int right, int bottom, int colour) {
    for (int py = top; py <= bottom; ++py)
        for (int px = left; px <= right; ++px)
            putpixel(static_cast<std::int16_t>(px), static_cast<std::int16_t>(py), static_cast<std::int16_t>(colour));
}
inline void paint(const Rect& r, int colour) { paint(r.left, r.top, r.right, r.bottom, colour); }

inline std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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

// What a child process came to.
enum class Child { ran, could_not_drop_rights, failed };

// Runs `body` in a child process and waits for it.  With `unprivileged`, the
// child first gives up root's rights (as the user and group "nobody"), so
// that file modes hold for it; a child that is not root keeps its user.
// With `file_size_limit`, writes beyond that many bytes fail in the child
// (the signal a process would get for them is ignored).
template <typename Body>
Child in_child(Body body, bool unprivileged, rlim_t file_size_limit = RLIM_INFINITY) {
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return Child::failed;
    if (pid == 0) {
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
