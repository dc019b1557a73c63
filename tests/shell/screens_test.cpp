#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "support/menu_scenario.h"
#include "tests/support/case_name.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using headless::Options;
using namespace test_support;

struct Key {
    std::uint64_t at;
    std::uint8_t ascii;
};

struct Look {
    std::uint64_t at;
    std::set<int> prompt;
};

struct OpeningCase {
    const char* what;
    std::vector<Key> keys;
    std::vector<Look> looks;
    std::uint64_t ends_at;
};

std::ostream& operator<<(std::ostream& out, const OpeningCase& c) { return out << c.what; }

class OpeningKeys : public ::testing::TestWithParam<OpeningCase> {};

const std::set<int> blank{};
const std::set<int> yellow{14};
const std::set<int> green{10};

// Schedules the keys and the looks at the prompt row in the order of their
// times, counted from *base when the step is reached; each look's colours
// (of the pixels that differ from *reference) go into seen.
void schedule(HeadlessHost& host, const std::uint64_t* base, const std::vector<std::uint8_t>* reference,
              const std::vector<Key>& keys, const std::vector<Look>& looks, std::vector<std::set<int>>& seen) {
    seen.assign(looks.size(), {});
    std::size_t next_key = 0, next_look = 0;
    auto when = [base](std::uint64_t t) { return [base, t](HeadlessHost& h) { return h.now() >= *base + t; }; };
    while (next_key < keys.size() || next_look < looks.size()) {
        if (next_look == looks.size() || (next_key < keys.size() && keys[next_key].at <= looks[next_look].at)) {
            host.then_until(when(keys[next_key].at)).then_key(keys[next_key].ascii);
            ++next_key;
        } else {
            const std::size_t k = next_look++;
            host.then_until(when(looks[k].at)).then_do([&seen, k, reference](HeadlessHost& h) {
                seen[k] = prompt_colours(h, *reference);
                // Neither screen ever shows the pointer: the opening one
                // runs before the mouse driver is looked for, the
                // closing one hides it first.
                EXPECT_FALSE(platform::pointer_visible()) << "at " << h.now() << " ms";
            });
        }
    }
}

// The opening screen alone: without a mouse driver the program stops as soon
// as the screen has returned, so the end of the run is the end of the screen.
TEST_P(OpeningKeys, PromptBlinksUntilAKeyWaitsAndTheScreenEndsOnEnter) {
    const OpeningCase& c = GetParam();
    Options options;
    options.mouse_driver = false;
    HeadlessHost host(options);
    static const std::uint64_t start = 0;
    static const std::vector<std::uint8_t> nothing;
    std::vector<std::set<int>> seen;
    schedule(host, &start, &nothing, c.keys, c.looks, seen);
    EXPECT_EQ(host.run_program(), 1);
    EXPECT_TRUE(host.script_done());
    EXPECT_EQ(host.now(), c.ends_at);
    for (std::size_t k = 0; k < c.looks.size(); ++k)
        EXPECT_EQ(seen[k], c.looks[k].prompt) << "at " << c.looks[k].at << " ms";
}

constexpr std::uint64_t p = opening_prompt_ms;

INSTANTIATE_TEST_SUITE_P(
    Cases, OpeningKeys,
    ::testing::Values(
        // The prompt blinks in whole seconds from its first showing; Enter
        // typed while it is dark is seen at the next test, before the next
        // blink.
        OpeningCase{"Enter at the prompt",
                    {{p + 5800, enter_key}},
                    {{p - 100, blank}, {p + 250, yellow}, {p + 750, blank}, {p + 1250, yellow}, {p + 5900, blank}},
                    p + 6000},
        OpeningCase{"Enter during the animation", {{5000, enter_key}}, {{p - 100, blank}}, p},
        OpeningCase{"another key during the animation",
                    {{5000, 'a'}, {30000, enter_key}},
                    {{p - 100, blank}, {p + 100, green}, {p + 750, green}, {29000, green}},
                    30000},
        OpeningCase{"another key at the prompt",
                    {{p + 1600, 'x'}, {25000, enter_key}},
                    {{p + 1250, yellow}, {p + 1900, blank}, {p + 2100, green}, {p + 2750, green}},
                    25000}),
    test_support::CaseName());

// The closing screen reaches its prompt 1 ms (the poll that sees the press),
// 200 ms (Exit's pressed look) and 1100 ms (its own pauses) after the click
// on Exit.  Its texts stand from 301 ms on.
constexpr std::uint64_t closing_prompt_ms = 1 + 200 + 1100;
constexpr std::uint64_t closing_texts_ms = 1000;

struct ClosingCase {
    const char* what;
    std::uint64_t key_after_click;
    std::vector<Look> looks;  // times after the click
    std::uint64_t ends_after_click;
};

std::ostream& operator<<(std::ostream& out, const ClosingCase& c) { return out << c.what; }

class ClosingKeys : public ::testing::TestWithParam<ClosingCase> {};

TEST_P(ClosingKeys, EndsAtTheFirstTestThatFindsAKeyAndLeavesTheKeyUnread) {
    const ClosingCase& c = GetParam();
    HeadlessHost host;
    std::uint64_t clicked = 0;
    std::vector<std::uint8_t> before_prompt;
    std::vector<std::set<int>> seen;
    to_menu(host).then_do([&](HeadlessHost& h) { clicked = h.now(); }).then_click(exit_spot.x, exit_spot.y);
    host.then_until([&](HeadlessHost& h) { return h.now() >= clicked + closing_texts_ms; })
        .then_do([&](HeadlessHost& h) { before_prompt = h.snapshot(); });
    schedule(host, &clicked, &before_prompt, {{c.key_after_click, 'q'}}, c.looks, seen);
    EXPECT_EQ(host.run_program(), 0);
    EXPECT_TRUE(host.script_done());
    EXPECT_EQ(host.now() - clicked, c.ends_after_click);
    EXPECT_EQ(platform::keys_waiting(), 1);
    for (std::size_t k = 0; k < c.looks.size(); ++k)
        EXPECT_EQ(seen[k], c.looks[k].prompt) << "at " << c.looks[k].at << " ms after the click";
}

constexpr std::uint64_t q = closing_prompt_ms;
const std::set<int> magenta{5};

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingKeys,
    ::testing::Values(ClosingCase{"a key typed during the pauses", closing_texts_ms + 50, {{q - 100, blank}}, q},
                      ClosingCase{"a key at the prompt",
                                  q + 3700,
                                  {{q - 100, blank}, {q + 250, magenta}, {q + 750, blank}, {q + 3250, magenta}},
                                  q + 4000}),
    test_support::CaseName());

// Every screen is named for a screen reader as it appears, the menu each
// time it comes back; and the platform tells while the opening screen waits
// for its key, and no more once it has it.
TEST(ScreenNames, EachScreenIsAnnouncedAsItAppears) {
    HeadlessHost host;
    bool told_at_prompt = false;
    bool told_at_menu = true;
    at(host, opening_prompt_ms + 100).then_do([&](HeadlessHost& h) { told_at_prompt = h.key_wait_told(); });
    to_menu(host).then_do([&](HeadlessHost& h) { told_at_menu = h.key_wait_told(); });
    for (Point spot : {help_spot, submitted_by_spot, main_program_spot}) {
        click_on(host, spot);
        click_on(host, back_spot);
    }
    leave_program(host);
    ASSERT_EQ(host.run_program(), 0);
    std::vector<std::string> screens;
    for (const std::string& said : host.announcements())
        if (said.starts_with("screen: ")) screens.push_back(said.substr(8));
    const std::vector<std::string> expected = {"Opening screen", "Main menu", "Help",      "Main menu",     "Credits",
                                               "Main menu",      "Workbench", "Main menu", "Closing screen"};
    EXPECT_EQ(screens, expected);
    EXPECT_TRUE(told_at_prompt);
    EXPECT_FALSE(told_at_menu);
}

}  // namespace
}  // namespace glyvanta
