/*
 * Decides when the host should redraw: it compares the platform's picture version and pointer with
 * the values presented() stored, and spaces redraws by the refresh period. A host calls
 * presented() right after drawing, or stale() goes on answering true.
 */
#include "hosts/common/presentation.h"

#include <algorithm>

namespace glyvanta::hosts {

bool Presentation::stale() const {
    if (must_redraw_ || platform::picture_version() != version_) return true;
    const bool shown = platform::pointer_visible();
    if (shown != pointer_) return true;
    return shown && (platform::pointer_x() != pointer_x_ || platform::pointer_y() != pointer_y_);
}

std::uint32_t Presentation::until_allowed(std::uint64_t now_ms) const {
    if (!once_) return 0;
    const std::uint64_t elapsed = now_ms - last_ms_;
    return elapsed >= refresh_ms_ ? 0 : static_cast<std::uint32_t>(refresh_ms_ - elapsed);
}

std::uint64_t Presentation::wait_limit_us(std::uint64_t now_ms, std::uint64_t us, std::uint64_t floor_us) const {
    if (!stale()) return us;
    // With a 16 ms refresh and 5 ms elapsed, a stale picture cuts a 50000 µs wait to 11000.
    return std::min(us, std::max(std::uint64_t{until_allowed(now_ms)} * 1000, floor_us));
}

void Presentation::presented(std::uint64_t now_ms) {
    once_ = true;
    last_ms_ = now_ms;
    must_redraw_ = false;
    version_ = platform::picture_version();
    pointer_ = platform::pointer_visible();
    pointer_x_ = platform::pointer_x();
    pointer_y_ = platform::pointer_y();
}

}  // namespace glyvanta::hosts
