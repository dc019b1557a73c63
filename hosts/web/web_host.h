// The browser host: the program's screen on the page's canvas, the page's
// mouse, pen, touch and keys as its mouse driver and keyboard, the panel
// under the canvas as its console, and the files the page stores in the
// browser (hosts/web/storage.js) as its disk.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "hosts/common/pointer_events.h"
#include "hosts/common/presentation.h"
#include "platform/host.h"
#include "platform/keyboard.h"

namespace glyvanta::web {

// What the page hands the program, in the order it happened: a typed
// character comes as its Unicode code point.
using PageEvent = std::variant<hosts::PointerEvent, platform::Key, char32_t>;

class WebHost final : public platform::Host {
public:
    WebHost();

    std::string start_graphics() override;
    void stop_graphics() override;
    std::uint64_t now_ms() override;
    void pause(std::uint32_t ms) override;
    void pump() override;
    void wait_input(std::uint32_t max_ms) override;
    void poll_tick() override;
    void file_opening(const char* name, bool appending) override;
    void file_closed() override;
    platform::PointerSample pointer() override { return pointer_; }
    void key_wait(bool waiting) override;
    void announce(std::string_view text, bool screen) override;
    void console_write(std::string_view text) override;
    int console_read_key() override;
    [[noreturn]] void end_program(int status) override;

    // From the page's event handlers (they run between the program's steps).
    void queue(PageEvent event);
    // The screen without the pointer, as RGBA bytes, for a screenshot.
    const std::uint8_t* screenshot_pixels();
    // The name of the page's next screenshot.
    std::string next_screenshot_name();

private:
    // Takes the pending events in order; with `stop_at_button`, stops right
    // after one that changes the buttons.  Returns whether any was taken.
    bool take_events(bool stop_at_button);
    bool take_event(const PageEvent& event);
    // What every step does: the page's events, then the picture.
    void step(bool stop_at_button = false);
    void present_if_due();
    void present();

    std::deque<PageEvent> events_;
    std::vector<std::uint32_t> pixels_;
    hosts::Presentation presentation_;
    platform::PointerSample pointer_;
    bool graphics_ = false;
    bool idle_poll_ = false;
    bool key_wait_ = false;
    unsigned screenshots_ = 0;
};

}  // namespace glyvanta::web
