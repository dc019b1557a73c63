// The pointer as a host collects it from its raw events, and the rule by
// which a poll takes those events: in order, and only up to the next change
// of the buttons, so that a press and a release that arrive together are
// seen by two polls.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host.h"

namespace glyvanta::hosts {

// One raw pointer event, already in screen pixels.
struct PointerEvent {
    enum Kind { move, press, release, buttons_now } kind = move;
    // move, press, release: where the pointer is.
    int x = 0;
    int y = 0;
    // press, release: the button's bit; buttons_now: every button held.
    std::uint16_t buttons = 0;
};

// Applies the event to the sample; returns whether the buttons changed.
constexpr bool apply(platform::PointerSample& pointer, const PointerEvent& event) {
    const std::uint16_t before = pointer.buttons;
    if (event.kind != PointerEvent::buttons_now) {
        pointer.x = event.x;
        pointer.y = event.y;
    }
    switch (event.kind) {
        case PointerEvent::move: break;
        case PointerEvent::press: pointer.buttons = static_cast<std::uint16_t>(pointer.buttons | event.buttons); break;
        case PointerEvent::release:
            pointer.buttons = static_cast<std::uint16_t>(pointer.buttons & ~event.buttons);
            break;
        case PointerEvent::buttons_now: pointer.buttons = event.buttons; break;
    }
    return pointer.buttons != before;
}

// Hands the pending events, in order, to `handle`, which returns whether the
// event changed the buttons.  With `stop_at_button` it stops right after such
// an event.  `next` gives the next pending event or nothing.  Returns whether
// any event was handled.
template <typename Next, typename Handle>
bool handle_pending(Next next, Handle handle, bool stop_at_button) {
    bool any = false;
    while (auto event = next()) {
        any = true;
        if (handle(*event) && stop_at_button) break;
    }
    return any;
}

}  // namespace glyvanta::hosts
