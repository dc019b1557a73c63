#include <gtest/gtest.h>

#include "recog/recog.h"
#include "support/program_run.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using test_support::run_on;
using test_support::start_platform;

struct KindCase {
    std::int16_t kind;
    std::uint64_t first_pause;
    std::uint64_t second_pause;
};

class MessageKind : public ::testing::TestWithParam<KindCase> {};

// Virtual time that one message takes with the given lines.
std::uint64_t time_taken(std::int16_t kind, const char* msg1, const char* msg2) {
    HeadlessHost host;
    std::uint64_t elapsed = 0;
    run_on(host, [&] {
        start_platform();
        const std::uint64_t start = platform::host().now_ms();
        display_message(message_x, notice_y, msg1, msg2, kind);
        elapsed = platform::host().now_ms() - start;
    });
    return elapsed;
}

TEST_P(MessageKind, HoldsEachPresentLineForItsPause) {
    const KindCase c = GetParam();
    EXPECT_EQ(time_taken(c.kind, "First line", "Second line"), c.first_pause + c.second_pause);
    EXPECT_EQ(time_taken(c.kind, "First line", nullptr), c.first_pause);
    EXPECT_EQ(time_taken(c.kind, nullptr, "Second line"), c.second_pause);
    EXPECT_EQ(time_taken(c.kind, nullptr, nullptr), 0u);
    // An empty line writes nothing but is still held.
    EXPECT_EQ(time_taken(c.kind, "", ""), c.first_pause + c.second_pause);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MessageKind,
                         ::testing::Values(KindCase{msg_notice, 500, 2000}, KindCase{msg_result_char, 500, 1500},
                                           KindCase{msg_result_percent, 500, 2000},
                                           KindCase{msg_store_done, 0, 3000},
                                           KindCase{msg_teach_prompt, 1000, 1000}));

}  // namespace
}  // namespace glyvanta
