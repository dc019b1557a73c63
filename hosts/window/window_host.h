// The desktop host: the program's screen in an SDL window, the window's
// keyboard and mouse as the program's keyboard and mouse driver, and the
// terminal as its console.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "hosts/common/presentation.h"
#include "platform/host.h"
#include "platform/rest_ladder.h"

namespace glyvanta::window {

class WindowHost final : public platform::Host {
public:
    // The longest rest of an idle poll that waits on the window system's
    // connection: such a rest ends at once when input arrives, so its length
    // loses no click.  50 ms, some twenty wake-ups a second at rest.  A rest
    // that cannot be woken stays within one display refresh.
    static constexpr std::uint32_t wakeable_rest_top_us = 50000;

    WindowHost();
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    std::string start_graphics() override;
    void stop_graphics() override;
    std::uint64_t now_ms() override;
    void pause(std::uint32_t ms) override;
    void pump() override;
    void wait_input(std::uint32_t max_ms) override;
    void poll_tick() override;
    platform::PointerSample pointer() override { return pointer_; }
    void end_if_quit_asked() override;
    void console_write(std::string_view text) override;
    int console_read_key() override;
    [[noreturn]] void end_program(int status) override;

private:
    // Handles the window's pending events.  With `stop_at_button`, stops
    // right after one that changes the buttons, so that a poll sees every
    // press and release even when both arrived together.  Returns whether
    // any event was handled.
    bool handle_events(bool stop_at_button);
    // Returns whether the event changed the buttons.
    bool handle_event(const SDL_Event& event);
    void handle_key(const SDL_KeyboardEvent& key);
    void move_pointer(int window_x, int window_y);
    void toggle_full_screen();
    [[noreturn]] void close_program();

    // Presents a stale picture unless the last presentation was less than a
    // display refresh ago.
    void present_if_due();
    void present();
    // Waits for a window event, at most `ms` (and no longer than a stale
    // picture may wait for its presentation).
    void wait_event(std::uint32_t ms);
    // The driver's rest in an idle poll, at most `rest_us`; returns whether
    // input may have come.
    bool rest_for_input(std::uint32_t rest_us);
    // How long the next idle poll rests: the ladder's step, and no longer
    // than a changed picture may wait for its presentation.
    std::uint32_t next_rest_us() const;
    void destroy_window();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    hosts::Presentation presentation_;
    bool system_cursor_shown_ = true;
    // Whether the latest poll found no new input.
    bool idle_poll_ = false;
    // The idle polls' rests, growing while nothing happens.
    platform::RestLadder ladder_{platform::RestLadder::shortest_us};
    // When the window system was last asked for its events.
    std::uint64_t last_ask_ms_ = 0;
    // When file work last asked the window system for a close request.
    std::uint64_t last_quit_look_ms_ = 0;
    // The connection to the window system, to wait on for input; -1 where unknown.
    int input_fd_ = -1;
    // The X display (an X11 Display*) behind that connection, or null.
    void* x_display_ = nullptr;
    platform::PointerSample pointer_;
};

}  // namespace glyvanta::window
