/*
 * Runs the program on a virtual clock, with a queue of steps as its input. The then methods only
 * append closures; run() installs the host and starts the body, and the pauses, polls and key
 * waits that reach the host call run_steps(), which takes the queue on as far as it can. advance()
 * moves the clock a millisecond at a time, with a turn for the script after each. A close or exit
 * leaves the body as a ProgramEnded exception, which run() turns into the returned status.
 */
#include "hosts/headless/headless_host.h"

#include <cstdio>

#include "hosts/common/presentation.h"
#include "platform/exchange.h"
#include "shell/shell.h"

namespace glyvanta::headless {

HeadlessHost::HeadlessHost(Options options) : options_(std::move(options)) {}

HeadlessHost::~HeadlessHost() { platform::install_host(nullptr); }

HeadlessHost& HeadlessHost::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

HeadlessHost& HeadlessHost::observe(std::function<void(HeadlessHost&)> observer) {
    observers_.push_back(std::move(observer));
    return *this;
}

HeadlessHost& HeadlessHost::then_do(std::function<void(HeadlessHost&)> action) {
    return then([action = std::move(action)](HeadlessHost& host) {
        action(host);
        return true;
    });
}

HeadlessHost& HeadlessHost::then_wait(std::uint64_t ms) {
    // The lambda copies these and, being mutable, keeps its own between calls, so the wait counts
    // from the first call: taken up at 100, a wait of 20 ends at 120.
    bool started = false;
    std::uint64_t until = 0;
    return then([=](HeadlessHost& host) mutable {
        if (!started) {
            started = true;
            until = host.now_ + ms;
        }
        return host.now_ >= until;
    });
}

HeadlessHost& HeadlessHost::then_until(std::function<bool(HeadlessHost&)> condition) {
    return then(std::move(condition));
}

HeadlessHost& HeadlessHost::then_pointer(int px, int py, std::uint16_t buttons) {
    return then_do([=](HeadlessHost& host) { host.pointer_ = {px, py, buttons}; });
}

HeadlessHost& HeadlessHost::then_glide(int px, int py, std::uint64_t ms, std::uint16_t buttons) {
    bool started = false;
    std::uint64_t start = 0;
    int from_x = 0, from_y = 0;
    return then([=](HeadlessHost& host) mutable {
        if (!started) {
            started = true;
            start = host.now_;
            from_x = host.pointer_.x;
            from_y = host.pointer_.y;
        }
        std::uint64_t elapsed = host.now_ - start;
        if (ms == 0 || elapsed >= ms) {
            host.pointer_ = {px, py, buttons};
            return true;
        }
        // Multiplies before dividing, in long long to give the product room: from 100 to 200 over
        // 50 ms, 10 ms in gives 100 + 1000 / 50 = 120.
        auto lerp = [&](int a, int b) {
            return a + static_cast<int>((static_cast<long long>(b - a) * static_cast<long long>(elapsed)) /
                                        static_cast<long long>(ms));
        };
        host.pointer_ = {lerp(from_x, px), lerp(from_y, py), buttons};
        return false;
    });
}

HeadlessHost& HeadlessHost::then_click(int px, int py, std::uint64_t hold_ms) {
    then_pointer(px, py, 1);
    then_wait(hold_ms);
    return then_pointer(px, py, 0);
}

HeadlessHost& HeadlessHost::then_key(std::uint8_t ascii, std::uint8_t scan) {
    return then_do([=](HeadlessHost&) { platform::push_key(ascii, scan); });
}

HeadlessHost& HeadlessHost::then_type(const std::string& text) {
    for (char c : text) then_key(static_cast<std::uint8_t>(c));
    return *this;
}

HeadlessHost& HeadlessHost::then_close() {
    return then_do([](HeadlessHost& host) { host.close_requested_ = true; });
}

int HeadlessHost::run_program() {
    return run([] { glyvanta::main(); });
}

int HeadlessHost::run(const std::function<void()>& body) {
    // The clock, the script position and the counters are not rewound here, so another run on the
    // same host goes on from where the last one stopped.
    platform::install_host(this);
    reset_globals();
    platform::reset();
    platform::mouse_driver_installed() = options_.mouse_driver;
    int status = 0;
    try {
        body();
    } catch (const ProgramEnded& ended) {
        status = ended.status;
    } catch (...) {
        reset_globals();
        throw;
    }
    // A stream left open by an ended program is closed as the run time would.
    reset_globals();
    return status;
}

std::vector<std::uint8_t> HeadlessHost::snapshot() const {
    const std::uint8_t* fb = platform::framebuffer();
    return std::vector<std::uint8_t>(fb, fb + platform::screen_width * platform::screen_height);
}

std::vector<platform::Rgb> HeadlessHost::shown_picture() {
    std::vector<platform::Rgb> picture(static_cast<std::size_t>(platform::screen_width) * platform::screen_height);
    hosts::compose_picture(
        picture.data(), [](platform::Rgb c) { return c; }, false);
    return picture;
}

bool HeadlessHost::save_png(const std::filesystem::path& path) const {
    return platform::write_png(path.string().c_str());
}

std::uint16_t HeadlessHost::pixel(int px, int py) const {
    // Unchecked: px must lie in 0 to 639 and py in 0 to 479.
    return platform::framebuffer()[py * platform::screen_width + px];
}

std::string HeadlessHost::start_graphics() {
    if (options_.graphics_fail) return options_.graphics_error;
    graphics_open_ = true;
    return {};
}

void HeadlessHost::stop_graphics() { graphics_open_ = false; }

void HeadlessHost::run_steps() {
    // A step or observer may call into the platform and so come back here; the nested call returns
    // at once rather than run the same step inside itself.
    if (running_steps_) return;
    running_steps_ = true;
    for (auto& observer : observers_) observer(*this);
    while (next_step_ < steps_.size()) {
        // A step that returns false keeps its place and is called again next time; a finished one
        // lets the next run in the same call, without the clock moving.
        if (!steps_[next_step_](*this)) break;
        ++next_step_;
    }
    running_steps_ = false;
    if (close_requested_) {
        // Cleared first because end_program() throws, and the request must not end a later call as
        // well.
        close_requested_ = false;
        // The close button: every stream written out, then the end with status 0.
        std::fflush(nullptr);
        end_program(0);
    }
}

void HeadlessHost::advance(std::uint64_t ms) {
    for (std::uint64_t k = 0; k < ms; ++k) {
        ++now_;
        if (now_ > options_.time_limit_ms)
            throw ScriptExhausted("virtual time limit reached with the program still waiting");
        run_steps();
    }
}

void HeadlessHost::pause(std::uint32_t ms) {
    run_steps();
    advance(ms);
}

void HeadlessHost::pump() { run_steps(); }

void HeadlessHost::wait_input(std::uint32_t max_ms) {
    waiting_for_key_ = true;
    try {
        run_steps();
        // At most one millisecond passes however large max_ms is, so the caller gets to look for a
        // key after each tick.
        advance(max_ms > 0 ? 1 : 0);
    } catch (...) {
        // A close or the time limit leaves through here, and the flag must not stay set after it.
        waiting_for_key_ = false;
        throw;
    }
    waiting_for_key_ = false;
}

void HeadlessHost::announce(std::string_view text, bool screen) {
    announcements_.push_back((screen ? "screen: " : "") + std::string(text));
}

void HeadlessHost::poll_tick() {
    ++polls_;
    run_steps();
    advance(options_.poll_tick_ms);
}

void HeadlessHost::end_if_quit_asked() {
    ++file_work_checks_;
    run_steps();
}

void HeadlessHost::console_write(std::string_view text) { console_.append(text); }

int HeadlessHost::console_read_key() {
    // -1 marks the end of the input; the cast below keeps a byte such as 0xFF at 255, distinct
    // from it.
    if (terminal_pos_ >= options_.terminal_input.size()) return -1;
    return static_cast<unsigned char>(options_.terminal_input[terminal_pos_++]);
}

void HeadlessHost::end_program(int status) { throw ProgramEnded{status}; }

}  // namespace glyvanta::headless
