/*
 * Runs get_char in a headless host whose keys, waits and snapshots are queued before the program
 * starts, then checks its answer, the key left in teached_char, the virtual time spent and the
 * picture. Most timing checks go through one helper that starts the platform, prompts in a row and
 * records each result before the next prompt can replace it. Screen checks compare snapshots taken
 * during or just after the prompt with the same texts drawn directly. The script has to be queued
 * before the run, because the prompt waits for its key inside it.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "recog/recog.h"
#include "recog/state.h"
#include "support/program_run.h"

namespace glyvanta {
namespace {

using headless::HeadlessHost;
using test_support::start_platform;

struct Prompt {
    // Neither 0 (accepted) nor 1 (rejected), so an unset answer cannot pass for a real one.
    std::int16_t answer = -1;
    char key = 0;
    std::uint64_t took = 0;
};

// `prompts` prompts in a row, answered by whatever the script types.
std::vector<Prompt> ask(HeadlessHost& host, int prompts = 1) {
    std::vector<Prompt> answers;
    host.run([&] {
        start_platform();
        for (int k = 0; k < prompts; ++k) {
            Prompt p;
            // Taken anew for each prompt and after start_platform, so neither start-up nor an
            // earlier prompt counts in took.
            const std::uint64_t start = platform::host().now_ms();
            p.answer = get_char();
            p.key = teached_char;
            p.took = platform::host().now_ms() - start;
            answers.push_back(p);
        }
    });
    return answers;
}

struct KeyCase {
    std::uint8_t ascii;
    std::int16_t answer;
};

// A key by its character, where it has a plain one, else by its code.
std::string key_name(std::uint8_t ascii) {
    // Test names may hold only letters, digits and underscores, so '@' becomes code_64. The limit
    // of 128 keeps out high codes that a locale may count as letters.
    if (std::isalnum(ascii) && ascii < 128) return std::string(1, static_cast<char>(ascii));
    return "code_" + std::to_string(ascii);
}

void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << "key " << int(c.ascii) << (c.answer == 0 ? " accepted" : " rejected");
}

class WaitingKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(WaitingKey, IsTakenAtOnceEchoedForASecondAndJudged) {
    const KeyCase c = GetParam();
    HeadlessHost host;
    host.then_key(c.ascii);
    const Prompt p = ask(host).at(0);
    EXPECT_EQ(p.answer, c.answer);
    // The cast matters where char is signed: 200 is then held as -56, and comparing it with the
    // plain 200 would fail.
    EXPECT_EQ(p.key, static_cast<char>(c.ascii));
    EXPECT_EQ(p.took, 1000u);
}

// The punctuation includes the direct neighbours of the accepted ranges: '/' and ':' around the
// digits, '@' and '[' around the capitals, '`' and '{' around the small letters. A bound that is
// off by one fails here.
INSTANTIATE_TEST_SUITE_P(Keys, WaitingKey,
                         ::testing::Values(KeyCase{'A', 0}, KeyCase{'Z', 0}, KeyCase{'a', 0}, KeyCase{'z', 0},
                                           KeyCase{'0', 0}, KeyCase{'9', 0}, KeyCase{'@', 1}, KeyCase{'[', 1},
                                           KeyCase{'`', 1}, KeyCase{'{', 1}, KeyCase{'/', 1}, KeyCase{':', 1},
                                           KeyCase{' ', 1}, KeyCase{13, 1}, KeyCase{27, 1}, KeyCase{'-', 1},
                                           KeyCase{'=', 1}, KeyCase{128, 1}, KeyCase{200, 1}, KeyCase{255, 1}),
                         [](const ::testing::TestParamInfo<KeyCase>& case_info) {
                             return key_name(case_info.param.ascii) +
                                    (case_info.param.answer == 0 ? "_accepted" : "_rejected");
                         });

// The cursor blinks in cycles of 500 ms; a key is noticed at the end of the
// cycle in which it arrives.
TEST(GetChar, KeyTypedDuringThePromptIsNoticedAtTheEndOfItsBlinkCycle) {
    struct Case {
        std::uint64_t typed_at;
        std::uint64_t took;
    };
    // The time is the end of the blink cycle plus the 1000 ms echo. A key at 100 is noticed at 500
    // and ends at 1500; one at 600 is noticed at 1000 and ends at 2000; one at 1400 is noticed at
    // 1500 and ends at 2500.
    for (Case c : {Case{100, 1500}, Case{600, 2000}, Case{1400, 2500}}) {
        HeadlessHost host;
        host.then_wait(c.typed_at).then_key('q');
        const Prompt p = ask(host).at(0);
        EXPECT_EQ(p.answer, 0) << c.typed_at;
        EXPECT_EQ(p.took, c.took) << c.typed_at;
    }
}

TEST(GetChar, ExtendedKeyIsRejectedOnItsZeroCodeAndItsSecondCodeAnswersTheNextPrompt) {
    HeadlessHost host;
    host.then_key(0, 75);  // Left
    const std::vector<Prompt> prompts = ask(host, 2);
    const Prompt& first = prompts.at(0);
    const Prompt& second = prompts.at(1);
    EXPECT_EQ(first.answer, 1);
    EXPECT_EQ(first.key, 0);
    EXPECT_EQ(first.took, 1000u);
    // The code 75 left over is the letter 'K', so it is accepted. It was already waiting, hence no
    // blink cycle is added to the 1000 ms.
    EXPECT_EQ(second.answer, 0);
    EXPECT_EQ(second.key, 'K');
    EXPECT_EQ(second.took, 1000u);
}

void write_prompt_text(std::int16_t colour, std::int16_t px, const char* text) {
    settextstyle(TRIPLEX_SCR_FONT, HORIZ_DIR, 1);
    setcolor(colour);
    outtextxy(px, static_cast<std::int16_t>(max_y / 2 + 65), text);
}

void prompt_only() { write_prompt_text(12, 60, "Enter the character -->"); }

TEST(GetChar, WaitingKeyShowsThePromptAndTheEchoAndNeverTheCursor) {
    HeadlessHost host;
    std::vector<std::uint8_t> seen;
    host.then_key('A');
    host.run([&] {
        start_platform();
        get_char();
        // Taken after the echo. A cursor drawn earlier would still show, since its grey form stays
        // under the echo in the blinking test.
        seen = host.snapshot();
    });
    EXPECT_TRUE(test_support::same_picture(seen, test_support::picture_of([] {
                                               prompt_only();
                                               write_prompt_text(12, 290, "A");
                                           })));
}

TEST(GetChar, CursorBlinksLightRedThenGreyAndTheEchoTakesItsPlace) {
    HeadlessHost host;
    std::vector<std::uint8_t> lit, blotted, echoed;
    // Each wait counts from the step before it: the snapshots fall at 100, 300 and 1100 ms and the
    // key at 600. The last one lies within the echo, which runs from 1000 to 2000.
    host.then_wait(100).then_do([&](HeadlessHost& h) { lit = h.snapshot(); });
    host.then_wait(200).then_do([&](HeadlessHost& h) { blotted = h.snapshot(); });
    host.then_wait(300).then_key('b');  // in the second cycle, noticed at 1000
    host.then_wait(500).then_do([&](HeadlessHost& h) { echoed = h.snapshot(); });
    ask(host);
    using test_support::picture_of;
    using test_support::same_picture;
    EXPECT_TRUE(same_picture(lit, picture_of([] {
                                 prompt_only();
                                 write_prompt_text(12, 290, "_");
                             })));
    EXPECT_TRUE(same_picture(blotted, picture_of([] {
                                 prompt_only();
                                 write_prompt_text(7, 290, "_");
                             })));
    EXPECT_TRUE(same_picture(echoed, picture_of([] {
                                 prompt_only();
                                 // The grey underscore stays on the screen, and the letter is
                                 // drawn over it. The order decides the colour of any pixels they
                                 // share.
                                 write_prompt_text(7, 290, "_");
                                 write_prompt_text(12, 290, "b");
                             })));
}

TEST(GetChar, ThePromptIsAnnouncedAndTheWaitForItsKeyIsTold) {
    HeadlessHost host;
    bool told_while_waiting = false;
    // At 600 ms the second blink cycle is running and no key has come yet; the "L" typed
    // afterwards lets the prompt end.
    host.then_wait(600).then_do([&](HeadlessHost& h) { told_while_waiting = h.key_wait_told(); }).then_type("L");
    ask(host);
    EXPECT_EQ(host.announcements(), std::vector<std::string>{"Enter the character -->"});
    EXPECT_TRUE(told_while_waiting);
    EXPECT_FALSE(host.key_wait_told()) << "the wait is still told after the key came";
}

}  // namespace
}  // namespace glyvanta
