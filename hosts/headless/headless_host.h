// The headless host: the program's whole platform without a window, on a
// virtual clock, with scripted input.  Tests run the program (glyvanta::main)
// against it and then inspect the screen, the files and the exit status.
//
// Time moves only when the program waits: a pause advances the clock by its
// length (millisecond by millisecond, so scripted input lands inside it just
// as it would in real time), each mouse poll costs one tick, and a wait for a
// key advances until the script supplies one.
//
// Input is a script: a queue of steps, each taken up when the one before is
// done.  Steps are run at every call the platform makes into the host.
//
// The header brings platform/exchange.h with it: what the tests read from
// the platform (framebuffer, pointer, type-ahead) stands beside the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/exchange.h"
#include "platform/host.h"

namespace glyvanta::headless {

// The program ended through exit (or a window close) with this status.
struct ProgramEnded {
    int status;
};

// The virtual clock passed the time limit: the program waits for input the
// script never gives.
class ScriptExhausted : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    // Graphics that cannot start, with the reason the host gives.
    bool graphics_fail = false;
    std::string graphics_error = "No display available";
    // Whether a mouse driver answers.
    bool mouse_driver = true;
    // Virtual cost of one mouse poll.
    std::uint32_t poll_tick_ms = 1;
    // The virtual time after which a waiting program is given up.
    std::uint64_t time_limit_ms = 30ull * 60 * 1000;
    // What the terminal holds for the halt key of the graphics failure.
    std::string terminal_input;
};

class HeadlessHost : public platform::Host {
public:
    using Step = std::function<bool(HeadlessHost&)>;

    explicit HeadlessHost(Options options = {});
    ~HeadlessHost() override;

    // ---- the script (each returns *this to chain) ----
    // A step of one's own: called at every host call until it returns true.
    HeadlessHost& then(Step step);
    // Runs once.
    HeadlessHost& then_do(std::function<void(HeadlessHost&)> action);
    // Waits `ms` of virtual time from when the step is taken up.
    HeadlessHost& then_wait(std::uint64_t ms);
    // Waits until `condition` holds.
    HeadlessHost& then_until(std::function<bool(HeadlessHost&)> condition);
    // Puts the pointer at (x, y) with these buttons down.
    HeadlessHost& then_pointer(int px, int py, std::uint16_t buttons = 0);
    // Moves the pointer in a straight line to (x, y) over `ms`, buttons held.
    HeadlessHost& then_glide(int px, int py, std::uint64_t ms, std::uint16_t buttons);
    // A left click at (x, y): pressed for `hold_ms`, then released.
    HeadlessHost& then_click(int px, int py, std::uint64_t hold_ms = 20);
    // Types a key into the type-ahead buffer (an extended key: ascii 0, scan).
    HeadlessHost& then_key(std::uint8_t ascii, std::uint8_t scan = 0);
    // Types each character of `text`.
    HeadlessHost& then_type(const std::string& text);
    // Asks the window to close, as the close button does.
    HeadlessHost& then_close();
    // Calls `observer` at every call the platform makes into the host, beside
    // the script and whatever step it is at: for tests that watch the screen
    // all through a run.
    HeadlessHost& observe(std::function<void(HeadlessHost&)> observer);
    // Whether every step of the script is done.
    bool script_done() const { return next_step_ >= steps_.size(); }

    // ---- running ----
    // Starts the program as a fresh start finds it and runs it to its end.
    // Returns the exit status (0 when main returns).  Throws ScriptExhausted.
    int run_program();
    // Runs `body` in place of main, from the same fresh start, to its end or
    // its exit; returns the exit status (0 when it returns).  For tests of
    // single platform services.
    int run(const std::function<void()>& body);

    // ---- inspection ----
    std::uint64_t now() const { return now_; }
    const std::string& console_output() const { return console_; }
    std::vector<std::uint8_t> snapshot() const;
    std::uint16_t pixel(int px, int py) const;
    platform::PointerSample pointer_state() const { return pointer_; }
    // Number of mouse polls made so far.
    std::uint64_t polls() const { return polls_; }
    // Number of checks for a close request made between the blocks of file
    // work so far: grows while the program reads a file.
    std::uint64_t file_work_checks() const { return file_work_checks_; }
    // Whether the program is waiting for a key (getch or standard input with
    // the type-ahead buffer empty): a steady point at which to look at it.
    bool waiting_for_key() const { return waiting_for_key_; }
    // What the program said for a screen reader, in order: each screen's
    // name as "screen: " and the name, each message's text as it is.
    const std::vector<std::string>& announcements() const { return announcements_; }
    // What the platform last told: whether the program waits for a key.
    bool key_wait_told() const { return key_wait_told_; }
    // The picture as a viewer sees it: one colour per pixel, row-major,
    // through the palette and the background colour, without the pointer.
    static std::vector<platform::Rgb> shown_picture();
    // Writes the picture to a PNG file; false when it cannot be written.
    bool save_png(const std::filesystem::path& path) const;

    // ---- platform::Host ----
    std::string start_graphics() override;
    void stop_graphics() override;
    std::uint64_t now_ms() override { return now_; }
    void pause(std::uint32_t ms) override;
    void pump() override;
    void wait_input(std::uint32_t max_ms) override;
    void poll_tick() override;
    platform::PointerSample pointer() override { return pointer_; }
    void key_wait(bool waiting) override { key_wait_told_ = waiting; }
    void announce(std::string_view text, bool screen) override;
    // Runs the script as every other call does, so a close it asks for ends
    // the program here.
    void end_if_quit_asked() override;
    void console_write(std::string_view text) override;
    int console_read_key() override;
    [[noreturn]] void end_program(int status) override;

private:
    void advance(std::uint64_t ms);
    void run_steps();

    Options options_;
    std::vector<Step> steps_;
    std::vector<std::function<void(HeadlessHost&)>> observers_;
    std::size_t next_step_ = 0;
    bool running_steps_ = false;
    bool close_requested_ = false;
    std::uint64_t now_ = 0;
    std::uint64_t polls_ = 0;
    std::uint64_t file_work_checks_ = 0;
    platform::PointerSample pointer_{320, 240, 0};
    std::string console_;
    std::size_t terminal_pos_ = 0;
    bool graphics_open_ = false;
    bool waiting_for_key_ = false;
    bool key_wait_told_ = false;
    std::vector<std::string> announcements_;
};

}  // namespace glyvanta::headless
