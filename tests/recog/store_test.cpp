#include <filesystem>
#include <optional>
#include <vector>

#include "recog/database.h"
#include "tests/support/workbench_fixture.h"

namespace glyvanta::testing {
namespace {

namespace fs = std::filesystem;

using Store = ProgramState;

const std::vector<Line> nothing_to_store = notice_lines("Unable to store character", "No character was recognized");
const std::vector<Line> saved = notice_lines("Character saved in \"UserData.dat\"", "file at the root directory");
const std::vector<Line> not_written = notice_lines("Unable to store character", "Try again");

TEST_F(Store, AppendsTheHeldCharacterOnceAsATextStream) {
    const struct {
        const char* name;
        std::optional<std::string> before;  // none: no file
        char held;
        std::string after;
        const std::vector<Line>& message;
    } cases[] = {
        {"nothing held, no file: the file is created empty", std::nullopt, 0, "", nothing_to_store},
        {"nothing held: the file stays as it is", std::string("AB"), 0, "AB", nothing_to_store},
        {"a letter into a new file", std::nullopt, 'L', "L", saved},
        {"a digit after earlier ones", std::string("AB"), '7', "AB7", saved},
        // Store's pass to the end reads through 0xFF; the byte lands at the physical end.
        {"behind bytes 0xFF and 0x1A",
         std::string("A\xFF\x1A"
                     "B"),
         'C',
         "A\xFF\x1A"
         "BC",
         saved},
        {"a line feed is stored as CR LF", std::string("A"), '\n', "A\r\n", saved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(user_file, ignored);
        if (c.before) write_bytes(user_file, *c.before);
        recognized_char = c.held;
        watch_.forget();
        EXPECT_EQ(store_char(), 0);
        EXPECT_TRUE(watch_.showed(c.message));
        ASSERT_TRUE(fs::is_regular_file(user_file));
        EXPECT_EQ(read_bytes(user_file), c.after);
        EXPECT_EQ(recognized_char, 0);
        EXPECT_EQ(fp1, nullptr);
    }
}

TEST_F(Store, ASecondStoreHasNothingToStore) {
    recognized_char = 'k';
    store_char();
    store_char();
    // The confirmation stays in the message window, and the notice is
    // written over it.
    std::vector<Line> both = saved;
    both.insert(both.end(), nothing_to_store.begin(), nothing_to_store.end());
    EXPECT_TRUE(watch_.showed(both));
    EXPECT_EQ(read_bytes(user_file), "k");
}

// A write that fails (here the file size limit) leaves the file as it was and
// the character held, so that the user can try again.
TEST_F(Store, AFailedWriteKeepsTheFileAndTheCharacter) {
    const struct {
        char held;
        rlim_t limit;
        std::string after;
        char held_after;
        const std::vector<Line>& message;
    } cases[] = {
        {'k', 2, "AB", 'k', not_written},
        {'\n', 3, "AB", '\n', not_written},  // CR fits, LF does not: neither stays
        {'k', 3, "ABk", 0, saved},
    };
    for (const auto& c : cases) {
        write_bytes(user_file, "AB");
        recognized_char = c.held;
        struct Seen {
            char held;
            bool showed_notice;
        };
        Shared<Seen> out;
        const auto store = [&] {
            store_char();
            out->held = recognized_char;
            out->showed_notice = watch_.showed(c.message);
        };
        ASSERT_EQ(in_child(store, false, c.limit), Child::ran);
        EXPECT_EQ(read_bytes(user_file), c.after) << "limit " << c.limit;
        EXPECT_EQ(out->held, c.held_after) << "limit " << c.limit;
        EXPECT_TRUE(out->showed_notice) << "limit " << c.limit;
    }
}

}  // namespace
}  // namespace glyvanta::testing
