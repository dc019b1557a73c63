// Running a piece of the program under the headless host, for tests that
// enter a screen directly instead of going through the opening screen and
// the menu, and comparing the pictures it leaves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "common/state.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "shell/shell.h"

namespace glyvanta::test_support {

// Graphics up and the pointer shown and confined, as the program has them
// when the main menu first appears.
inline void start_platform() {
    init_graph();
    init_mouse();
    restrict_mouse();
}

// The picture that `draw` leaves on a freshly started screen: the reference
// that a test compares the program's own drawing with.
inline std::vector<std::uint8_t> picture_of(const std::function<void()>& draw) {
    headless::HeadlessHost host;
    std::vector<std::uint8_t> picture;
    host.run([&] {
        start_platform();
        draw();
        picture = host.snapshot();
    });
    return picture;
}

// Whether two pictures are equal; if not, how many pixels differ and where
// the first one is.
inline ::testing::AssertionResult same_picture(const std::vector<std::uint8_t>& seen,
                                               const std::vector<std::uint8_t>& expected) {
    if (seen.size() != expected.size()) return ::testing::AssertionFailure() << "pictures of different sizes";
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t k = 0; k < seen.size(); ++k)
        if (seen[k] != expected[k] && differing++ == 0) first = k;
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at ("
                                         << first % platform::screen_width << ", " << first / platform::screen_width
                                         << "): " << int(seen[first]) << " instead of " << int(expected[first]);
}

}  // namespace glyvanta::test_support
