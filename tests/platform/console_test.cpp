#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "platform/keyboard.h"
#include "platform/pc_keys.h"
#include "platform/platform.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/case_name.h"

namespace glyvanta::headless {
namespace {

using platform::Key;

// Starts the graphics, as the program does before it reads any key.
void start_graphics() {
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
}

// ---- key codes ------------------------------------------------------------------

struct KeyCase {
    Key key;
    std::vector<int> getch_codes;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << "key " << static_cast<int>(c.key); }

// The key's name as the hosts' key table spells it.
std::string key_case_name(const ::testing::TestParamInfo<KeyCase>& info) {
    for (const platform::PcKey& entry : platform::pc_keys)
        if (entry.key == info.param.key) return std::string(entry.name);
    return "Key" + std::to_string(static_cast<int>(info.param.key));
}

class KeyCodes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyCodes, GetchHandsOverTheCodesDosReports) {
    const KeyCase& c = GetParam();
    std::vector<int> codes;
    HeadlessHost host;
    host.run([&] {
        start_graphics();
        ASSERT_TRUE(platform::press_key(c.key));
        while (kbhit()) codes.push_back(getch());
    });
    EXPECT_EQ(codes, c.getch_codes);
}

INSTANTIATE_TEST_SUITE_P(
    AllKeys, KeyCodes,
    ::testing::Values(KeyCase{Key::enter, {13}}, KeyCase{Key::escape, {27}}, KeyCase{Key::backspace, {8}},
                      KeyCase{Key::tab, {9}}, KeyCase{Key::f1, {0, 59}}, KeyCase{Key::f2, {0, 60}},
                      KeyCase{Key::f3, {0, 61}}, KeyCase{Key::f4, {0, 62}}, KeyCase{Key::f5, {0, 63}},
                      KeyCase{Key::f6, {0, 64}}, KeyCase{Key::f7, {0, 65}}, KeyCase{Key::f8, {0, 66}},
                      KeyCase{Key::f9, {0, 67}}, KeyCase{Key::f10, {0, 68}}, KeyCase{Key::home, {0, 71}},
                      KeyCase{Key::up, {0, 72}}, KeyCase{Key::page_up, {0, 73}}, KeyCase{Key::left, {0, 75}},
                      KeyCase{Key::right, {0, 77}}, KeyCase{Key::end, {0, 79}}, KeyCase{Key::down, {0, 80}},
                      KeyCase{Key::page_down, {0, 81}}, KeyCase{Key::insert, {0, 82}}, KeyCase{Key::del, {0, 83}}),
    key_case_name);

struct TextCase {
    const char* name;
    const char* utf8;
    std::vector<int> getch_codes;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << "text giving";
    for (int code : c.getch_codes) *os << ' ' << code;
}

class TypedText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TypedText, ArrivesInCodePage437) {
    const TextCase& c = GetParam();
    std::vector<int> codes;
    HeadlessHost host;
    host.run([&] {
        start_graphics();
        platform::type_text(c.utf8);
        while (kbhit()) codes.push_back(getch());
    });
    EXPECT_EQ(codes, c.getch_codes);
}

INSTANTIATE_TEST_SUITE_P(
    Characters, TypedText,
    ::testing::Values(TextCase{"Ascii", "aZ~ 7", {'a', 'Z', '~', ' ', '7'}},
                      // é ü Ç ß ½ and the no-break space have codes of the code page.
                      TextCase{"TwoByteCharacters",
                               "\xC3\xA9\xC3\xBC\xC3\x87\xC3\x9F\xC2\xBD\xC2\xA0",
                               {130, 129, 128, 225, 171, 255}},
                      // Box drawing, Greek and mathematics, three bytes each.
                      TextCase{"ThreeByteCharacters", "\xE2\x95\x94\xCE\xA3\xE2\x88\x9E", {201, 228, 236}},
                      // The euro sign, a CJK character and an emoji have none: dropped.
                      TextCase{"CharactersWithoutACode", "a\xE2\x82\xAC\xE6\xBC\xA2\xF0\x9F\x98\x80z", {'a', 'z'}},
                      // Control characters and DEL are no typed text; broken UTF-8 is dropped.
                      TextCase{"ControlsAndBrokenBytes",
                               "\x01\x7F"
                               "b\xFF\xC3"
                               "c",
                               {'b', 'c'}}),
    test_support::CaseName());

// A character the page hands over as its code point, as the web host takes it.
TEST(TypedCharacter, ArrivesInCodePage437ByItsCodePoint) {
    const std::vector<char32_t> typed = {U'a', U'\u00E9', U'\u2554', U'\u20AC', U'\U0001F600', U'\u007F', U'~'};
    std::vector<int> codes;
    HeadlessHost host;
    host.run([&] {
        start_graphics();
        for (char32_t c : typed) platform::type_character(c);
        while (kbhit()) codes.push_back(getch());
    });
    EXPECT_EQ(codes, (std::vector<int>{'a', 130, 201, '~'}));
}

TEST(TypeAhead, HoldsFifteenKeysAndDropsTheRest) {
    std::vector<bool> taken;
    std::string received;
    HeadlessHost host;
    host.run([&] {
        start_graphics();
        for (char c : std::string("abcdefghijklmnopq"))
            taken.push_back(platform::push_key(static_cast<std::uint8_t>(c)));
        EXPECT_EQ(platform::keys_waiting(), 15);
        received.push_back(static_cast<char>(getch()));
        // Taking one key makes room for exactly one more.
        EXPECT_TRUE(platform::press_key(Key::f1));
        EXPECT_FALSE(platform::push_key('z'));
        while (kbhit()) received.push_back(static_cast<char>(getch()));
    });
    std::vector<bool> expected(15, true);
    expected.insert(expected.end(), {false, false});
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(received, std::string("abcdefghijklmno") + '\0' + '\x3B');
}

TEST(TypeAhead, KbhitLeavesTheKeyAndGetchWaitsForOne) {
    int first = -1, second = -1;
    std::uint64_t key_time = 0;
    HeadlessHost host;
    host.then_wait(250).then_key('k');
    host.run([&] {
        start_graphics();
        EXPECT_EQ(kbhit(), 0);
        first = getch();
        key_time = host.now();
        platform::push_key('m');
        EXPECT_NE(kbhit(), 0);
        EXPECT_NE(kbhit(), 0);
        second = getch();
        EXPECT_EQ(kbhit(), 0);
    });
    EXPECT_EQ(first, 'k');
    EXPECT_EQ(second, 'm');
    // getch took the key at the moment it was typed.
    EXPECT_EQ(key_time, 250u);
}

TEST(TypeAhead, KeysTypedDuringAPauseWaitInTheBuffer) {
    std::string received;
    HeadlessHost host;
    host.then_wait(40).then_key('p').then_wait(40).then_key(0, 72);
    host.run([&] {
        start_graphics();
        delay(100);
        EXPECT_EQ(host.now(), 100u);
        while (kbhit()) received.push_back(static_cast<char>(getch()));
    });
    EXPECT_EQ(received, std::string("p") + '\0' + '\x48');
}

// ---- standard input ---------------------------------------------------------------

struct LineCase {
    const char* name;
    std::vector<platform::KeyCode> keys;
    std::string read;  // what successive fgetc calls return
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ConsoleLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ConsoleLine, IsBuiltFromTheTypeAheadBuffer) {
    const LineCase& c = GetParam();
    std::string read;
    HeadlessHost host;
    for (const auto& key : c.keys) host.then_wait(30).then_key(key.ascii, key.scan);
    host.run([&] {
        start_graphics();
        for (std::size_t k = 0; k < c.read.size(); ++k) read.push_back(static_cast<char>(glyvanta::fgetc(stdin)));
    });
    EXPECT_EQ(read, c.read);
}

std::string line_case_name(const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Editing, ConsoleLine,
    ::testing::Values(LineCase{"WholeLine", {{'a', 0}, {'b', 0}, {'c', 0}, {13, 28}}, "abc\n"},
                      LineCase{"BackspaceEdits", {{'a', 0}, {'b', 0}, {8, 14}, {8, 14}, {'x', 0}, {13, 28}}, "x\n"},
                      LineCase{"BackspaceOnAnEmptyLine", {{8, 14}, {'q', 0}, {13, 28}}, "q\n"},
                      LineCase{"EarlyEnterCompletesAtOnce", {{13, 28}}, "\n"},
                      LineCase{"ExtendedKeysAreNoText", {{0, 72}, {'z', 0}, {0, 59}, {13, 28}}, "z\n"},
                      LineCase{"LinesFollowOneAnother", {{'a', 0}, {13, 28}, {'b', 0}, {13, 28}}, "a\nb\n"}),
    line_case_name);

TEST(ConsoleLine, TheKeyThatStoppedAPromptBelongsToTheLine) {
    int first = 0;
    HeadlessHost host;
    host.then_wait(700).then_key('k').then_wait(2000).then_key(13);
    host.run([&] {
        start_graphics();
        while (!kbhit()) delay(500);
        first = glyvanta::fgetc(stdin);
    });
    EXPECT_EQ(first, 'k');
    // The line was complete at the Enter, 2 s after the key.
    EXPECT_EQ(host.now(), 2700u);
}

struct FlushCase {
    const char* name;
    int (*flush)();
};

void PrintTo(const FlushCase& c, std::ostream* os) { *os << c.name; }

class FlushKeepsTypeAhead : public ::testing::TestWithParam<FlushCase> {};

TEST_P(FlushKeepsTypeAhead, DiscardsOnlyTheRestOfTheLine) {
    std::string read;
    HeadlessHost host;
    host.run([&] {
        start_graphics();
        for (char c : std::string("ab\rcd\r")) platform::push_key(static_cast<std::uint8_t>(c));
        read.push_back(static_cast<char>(glyvanta::fgetc(stdin)));
        GetParam().flush();
        EXPECT_EQ(platform::keys_waiting(), 3);
        read.push_back(static_cast<char>(glyvanta::fgetc(stdin)));
        read.push_back(static_cast<char>(glyvanta::fgetc(stdin)));
    });
    EXPECT_EQ(read, "acd");
}

INSTANTIATE_TEST_SUITE_P(Streams, FlushKeepsTypeAhead,
                         ::testing::Values(FlushCase{"FflushStdin", [] { return glyvanta::fflush(stdin); }},
                                           FlushCase{"Flushall", [] { return flushall(); }}),
                         test_support::CaseName());

TEST(ConsoleStreams, FlushallWritesOpenFilesOut) {
    test_support::TempWorkDir dir;
    std::string seen;
    HeadlessHost host;
    host.run([&] {
        std::FILE* file = std::fopen("out.txt", "w");
        ASSERT_NE(file, nullptr);
        std::fputs("kept", file);
        flushall();
        std::FILE* reader = std::fopen("out.txt", "r");
        char buffer[16] = {};
        std::fgets(buffer, sizeof buffer, reader);
        seen = buffer;
        std::fclose(reader);
        std::fclose(file);
    });
    EXPECT_EQ(seen, "kept");
}

// ---- random numbers, console text, exit -------------------------------------------

TEST(Rand, IsTheCSampleGeneratorFromOneOnEveryRun) {
    const std::vector<int> expected{16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int run = 0; run < 2; ++run) {
        std::vector<int> values;
        HeadlessHost host;
        host.run([&] {
            for (int k = 0; k < 10; ++k) values.push_back(rand());
        });
        EXPECT_EQ(values, expected) << "run " << run;
    }
}

TEST(Rand, StaysWithinZeroTo32767) {
    int low = 1 << 20, high = -1;
    HeadlessHost host;
    host.run([&] {
        for (int k = 0; k < 100000; ++k) {
            int value = rand();
            low = std::min(low, value);
            high = std::max(high, value);
        }
    });
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
}

TEST(Console, PrintfWritesTheFormattedText) {
    int length = 0;
    HeadlessHost host;
    host.run([&] { length = printf("Graphics error: %s (%d)\n", "none", 7); });
    EXPECT_EQ(host.console_output(), "Graphics error: none (7)\n");
    EXPECT_EQ(length, 25);
}

TEST(Console, ExitEndsWithTheStatusGiven) {
    bool after_exit = false;
    HeadlessHost host;
    const int status = host.run([&] {
        exit(3);
        after_exit = true;
    });
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(after_exit);
}

TEST(Console, DelayTakesExactlyItsTime) {
    std::vector<std::uint64_t> times;
    HeadlessHost host;
    host.run([&] {
        for (std::uint16_t ms : {0, 1, 100, 4500}) {
            delay(ms);
            times.push_back(host.now());
        }
    });
    EXPECT_EQ(times, (std::vector<std::uint64_t>{0, 1, 101, 4601}));
}

}  // namespace
}  // namespace glyvanta::headless
