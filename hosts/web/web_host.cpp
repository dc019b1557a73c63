#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>

#include "platform/pc_keys.h"
#include "platform/screenshot_file.h"

namespace glyvanta::web {

namespace {

// A colour as the canvas's image data holds it: R, G, B, A bytes in memory.
std::uint32_t rgba(platform::Rgb c) {
    return 0xFF000000u | (std::uint32_t{c.b} << 16) | (std::uint32_t{c.g} << 8) | c.r;
}

// ---- the page's side (hosts/web/page.js) ---------------------------------------

// JavaScript, which clang-format would take for C++ (`() => {}` becomes
// `() = > {}`): every EM_JS and EM_ASYNC_JS stands between these two marks.
// clang-format off
EM_JS(char*, page_start_graphics, (), {
    const reason = Module.glyvanta.startGraphics();
    if (!reason) return 0;
    const size = lengthBytesUTF8(reason) + 1;
    const text = _malloc(size);
    stringToUTF8(reason, text, size);
    return text;
});
EM_JS(void, page_stop_graphics, (), { Module.glyvanta.stopGraphics(); });
EM_JS(void, page_present, (const std::uint8_t* rgba, int pointer_shown),
      { Module.glyvanta.present(rgba, pointer_shown); });
EM_JS(void, page_console_write, (const char* text, int length),
      { Module.glyvanta.consoleWrite(UTF8ToString(text, length)); });
EM_JS(void, page_ended, (int status), { Module.glyvanta.ended(status); });
EM_JS(void, page_key_wait, (int waiting), { Module.glyvanta.keyWait(!!waiting); });
EM_JS(void, page_announce, (const char* text, int length, int screen),
      { Module.glyvanta.announce(UTF8ToString(text, length), !!screen); });
// Waits `ms` milliseconds, or less: until input comes when `on_input`, until
// the next display frame when `on_frame`.  0 only gives the page its turn.
EM_ASYNC_JS(void, page_wait, (double ms, int on_input, int on_frame),
            { await Module.glyvanta.wait(ms, on_input, on_frame); });
// The stored files (hosts/web/storage.js): a file brought from storage
// before the program opens it, what it appended kept once it is closed.
EM_ASYNC_JS(void, page_file_opening, (const char* name, int appending),
            { await Module.glyvanta.files.opening(UTF8ToString(name), !!appending); });
EM_ASYNC_JS(void, page_file_closed, (), { await Module.glyvanta.files.closed(); });
EM_ASYNC_JS(int, page_console_key, (), { return await Module.glyvanta.consoleKey(); });
// The program has ended: it stays suspended until the page is left or reloaded.
EM_ASYNC_JS(void, page_halt, (), { await new Promise(() => {}); });
// clang-format on

WebHost* the_host = nullptr;

// How long an idle poll waits for input when the picture is shown as it is
// (a stale picture ends the wait at the next display frame): until input
// comes, with no timer, so that a screen at rest leaves the page asleep;
// nothing but input changes what a polling screen does.
constexpr double idle_wait_ms = std::numeric_limits<double>::infinity();

}  // namespace

WebHost::WebHost() : pixels_(static_cast<std::size_t>(platform::screen_width) * platform::screen_height) {
    the_host = this;
}

std::string WebHost::start_graphics() {
    if (char* reason = page_start_graphics()) {
        std::string text = reason;
        std::free(reason);
        return text;
    }
    graphics_ = true;
    presentation_.must_redraw();
    return {};
}

void WebHost::stop_graphics() {
    graphics_ = false;
    page_stop_graphics();
}

std::uint64_t WebHost::now_ms() { return static_cast<std::uint64_t>(emscripten_get_now()); }

// ---- waiting --------------------------------------------------------------------

void WebHost::step(bool stop_at_button) {
    idle_poll_ = !take_events(stop_at_button);
    present_if_due();
}

void WebHost::pause(std::uint32_t ms) {
    const std::uint64_t deadline = now_ms() + ms;
    for (;;) {
        step();
        const std::uint64_t now = now_ms();
        if (now >= deadline) break;
        std::uint32_t wait = static_cast<std::uint32_t>(deadline - now);
        if (graphics_) wait = presentation_.wait_limit_ms(now, wait);
        page_wait(static_cast<double>(wait), 0, 0);
    }
}

void WebHost::pump() { step(); }

void WebHost::wait_input(std::uint32_t max_ms) {
    step();
    page_wait(static_cast<double>(max_ms), 1, graphics_ && presentation_.stale());
    step();
}

// A poll gives the page its turn, so that the page's events come in; a poll
// that follows one which found nothing new waits for the next input (or the
// next display frame, while the picture waits to be presented), so that the
// screens' polling loops leave the processor idle.
void WebHost::poll_tick() {
    if (idle_poll_)
        page_wait(idle_wait_ms, 1, graphics_ && presentation_.stale());
    else
        page_wait(0, 0, 0);
    step(true);
}

// ---- events ---------------------------------------------------------------------

void WebHost::queue(PageEvent event) { events_.push_back(std::move(event)); }

bool WebHost::take_events(bool stop_at_button) {
    auto next = [this]() -> std::optional<PageEvent> {
        if (events_.empty()) return std::nullopt;
        PageEvent event = std::move(events_.front());
        events_.pop_front();
        return event;
    };
    return hosts::handle_pending(
        next, [this](const PageEvent& event) { return take_event(event); }, stop_at_button);
}

bool WebHost::take_event(const PageEvent& event) {
    if (const auto* pointer = std::get_if<hosts::PointerEvent>(&event)) return hosts::apply(pointer_, *pointer);
    if (const auto* key = std::get_if<platform::Key>(&event))
        platform::press_key(*key);
    else
        platform::type_character(std::get<char32_t>(event));
    return false;
}

// ---- presenting -----------------------------------------------------------------

void WebHost::present_if_due() {
    if (graphics_ && presentation_.due(now_ms())) present();
}

void WebHost::present() {
    hosts::compose_picture(pixels_.data(), rgba, true);
    page_present(reinterpret_cast<const std::uint8_t*>(pixels_.data()), platform::pointer_visible() ? 1 : 0);
    presentation_.presented(now_ms());
}

const std::uint8_t* WebHost::screenshot_pixels() {
    shot_.resize(pixels_.size());
    hosts::compose_picture(shot_.data(), rgba, false);
    return reinterpret_cast<const std::uint8_t*>(shot_.data());
}

const std::string& WebHost::next_screenshot_name() {
    shot_name_ = platform::screenshot_name(++screenshots_).string();
    return shot_name_;
}

// ---- what the page shows beside the screen ---------------------------------------

// Only a change goes to the page: the program tells this at every poll.
void WebHost::key_wait(bool waiting) {
    if (waiting == key_wait_) return;
    key_wait_ = waiting;
    page_key_wait(waiting ? 1 : 0);
}

void WebHost::announce(std::string_view text, bool screen) {
    page_announce(text.data(), static_cast<int>(text.size()), screen ? 1 : 0);
}

// ---- files ----------------------------------------------------------------------

void WebHost::file_opening(const char* name, bool appending) { page_file_opening(name, appending ? 1 : 0); }

void WebHost::file_closed() { page_file_closed(); }

// ---- console --------------------------------------------------------------------

void WebHost::console_write(std::string_view text) { page_console_write(text.data(), static_cast<int>(text.size())); }

// A key typed on the page while there is no display.
int WebHost::console_read_key() { return page_console_key(); }

void WebHost::end_program(int status) {
    std::fflush(nullptr);
    graphics_ = false;
    key_wait(false);
    page_ended(status);
    page_halt();
    std::abort();
}

}  // namespace glyvanta::web

// ---- called by the page ---------------------------------------------------------------

using glyvanta::hosts::PointerEvent;

extern "C" {

// A pointer event at (x, y) in the canvas's CSS pixels, the canvas being
// width × height of them at any scale, whole or not: the screen pixel is
// the one whose scaled square holds the position.  kind: 0 move, 1 press,
// 2 release; button: its bit.
EMSCRIPTEN_KEEPALIVE void glyvanta_web_pointer(int kind, double x, double y, double width, double height, int button) {
    if (!glyvanta::web::the_host || width <= 0 || height <= 0 || kind < 0 || kind > 2) return;
    auto pixel = [](double at, double size, int pixels) {
        return static_cast<int>(std::clamp(std::floor(at * pixels / size), -1.0, static_cast<double>(pixels)));
    };
    const int sx = pixel(x, width, glyvanta::platform::screen_width);
    const int sy = pixel(y, height, glyvanta::platform::screen_height);
    const PointerEvent::Kind kinds[] = {PointerEvent::move, PointerEvent::press, PointerEvent::release};
    glyvanta::web::the_host->queue(PointerEvent{kinds[kind], sx, sy, static_cast<std::uint16_t>(button)});
}

// A key of the PC key table, by its place in the table (the page's copy of
// the table is made from it).
EMSCRIPTEN_KEEPALIVE void glyvanta_web_key(int index) {
    const auto& keys = glyvanta::platform::pc_keys;
    if (!glyvanta::web::the_host || index < 0 || index >= static_cast<int>(std::size(keys))) return;
    glyvanta::web::the_host->queue(keys[index].key);
}

// A typed character: one Unicode code point.
EMSCRIPTEN_KEEPALIVE void glyvanta_web_character(int code_point) {
    if (!glyvanta::web::the_host || code_point < 0x20 || code_point > 0x10FFFF) return;
    glyvanta::web::the_host->queue(static_cast<char32_t>(code_point));
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* glyvanta_web_screenshot_pixels() {
    return glyvanta::web::the_host ? glyvanta::web::the_host->screenshot_pixels() : nullptr;
}

EMSCRIPTEN_KEEPALIVE const char* glyvanta_web_screenshot_name() {
    return glyvanta::web::the_host ? glyvanta::web::the_host->next_screenshot_name().c_str() : "";
}

}  // extern "C"
