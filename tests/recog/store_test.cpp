#include <filesystem>
#include <optional>

#include "recog/database.h"
#include "tests/recog/bench_support.h"

namespace glyvanta::testing {
namespace {

namespace fs = std::filesystem;

using Store = ProgramState;

TEST_F(Store, AppendsTheHeldCharacterOnceAsATextStream) {
    const struct {
        const char* name;
        std::optional<std::string> before;  // none: no file
        char held;
        std::string after;
        char held_after;
    } cases[] = {
        {"nothing held, no file: the file is created empty", std::nullopt, 0, "", 0},
        {"nothing held: the file stays as it is", std::string("AB"), 0, "AB", 0},
        {"a letter into a new file", std::nullopt, 'L', "L", 0},
        {"a digit after earlier ones", std::string("AB"), '7', "AB7", 0},
        // Store's pass to the end reads through 0xFF; the byte lands at the physical end.
        {"behind bytes 0xFF and 0x1A", std::string("A\xFF\x1A" "B"), 'C', "A\xFF\x1A" "BC", 0},
        {"a line feed is stored as CR LF", std::string("A"), '\n', "A\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove(user_file, ignored);
        if (c.before) write_bytes(user_file, *c.before);
        recognized_char = c.held;
        EXPECT_EQ(store_char(), 0);
        ASSERT_TRUE(fs::is_regular_file(user_file));
        EXPECT_EQ(read_bytes(user_file), c.after);
        EXPECT_EQ(recognized_char, c.held_after);
        EXPECT_EQ(fp1, nullptr);
    }
}

TEST_F(Store, ASecondStoreHasNothingToStore) {
    recognized_char = 'k';
    store_char();
    store_char();
    EXPECT_EQ(read_bytes(user_file), "k");
}

TEST_F(Store, ADirectoryNamedLikeTheFileKeepsTheCharacter) {
    fs::create_directory(user_file);
    recognized_char = 'k';
    EXPECT_EQ(store_char(), 0);
    EXPECT_EQ(recognized_char, 'k');
    EXPECT_TRUE(fs::is_directory(user_file));
}

TEST_F(Store, AReadOnlyFileKeepsTheCharacter) {
    write_bytes(user_file, "AB");
    fs::permissions(user_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    recognized_char = 'k';
    Shared<char> held;
    const Child child = in_child([&] { store_char(); *held = recognized_char; }, /*unprivileged=*/true);
    if (child == Child::could_not_drop_rights) GTEST_SKIP() << "running as root without the right to become nobody";
    ASSERT_EQ(child, Child::ran);
    EXPECT_EQ(*held, 'k');
    EXPECT_EQ(read_bytes(user_file), "AB");
}

// A write that fails (here the file size limit) leaves the file as it was and
// the character held, so that the user can try again.
TEST_F(Store, AFailedWriteKeepsTheFileAndTheCharacter) {
    const struct {
        char held;
        rlim_t limit;
        std::string after;
        char held_after;
    } cases[] = {
        {'k', 2, "AB", 'k'},
        {'\n', 3, "AB", '\n'},  // CR fits, LF does not: neither stays
        {'k', 3, "ABk", 0},
    };
    for (const auto& c : cases) {
        write_bytes(user_file, "AB");
        recognized_char = c.held;
        Shared<char> held;
        ASSERT_EQ(in_child([&] { store_char(); *held = recognized_char; }, false, c.limit), Child::ran);
        EXPECT_EQ(read_bytes(user_file), c.after) << "limit " << c.limit;
        EXPECT_EQ(*held, c.held_after) << "limit " << c.limit;
    }
}

}  // namespace
}  // namespace glyvanta::testing
