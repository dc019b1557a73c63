#include <filesystem>
#include <string>
#include <vector>

#include "recog/database.h"
#include "tests/recog/bench_support.h"

namespace glyvanta::testing {
namespace {

namespace fs = std::filesystem;

using Teaching = ProgramState;

// Light grey teach area with one stroke of ink from (left, top) to (right, bottom).
void draw_in_teach_area(int left, int top, int right, int bottom) {
    paint(teach_scan(), 7);
    paint(left, top, right, bottom, 8);
}

// An L in the teach area.
void draw_l_in_teach_area() {
    draw_in_teach_area(430, 100, 440, 200);
    paint(430, 185, 500, 200, 8);
}

// Cells row by row: `value` where one of `rows` meets one of `cols`, and the
// cells of `under` everywhere else.
std::string cells_where(const std::vector<int>& rows, const std::vector<int>& cols, char value, std::string under) {
    for (int row : rows)
        for (int col : cols) under[static_cast<std::size_t>(25 * row + col)] = value;
    return under;
}

std::vector<int> from_to(int first, int last) {
    std::vector<int> all;
    for (int k = first; k <= last; ++k) all.push_back(k);
    return all;
}

// What the L's capture holds, worked out by hand: the box is 71 x 101
// pixels, so the rows go by four pixels from the box's top and the columns by
// 2.8; the bar takes grid columns 0 to 3 (its right column, 440, shares
// column 4 with the background at 441 and 442, which are sampled after it),
// the foot (rows 185 and below, its last three rows never sampled) grid rows
// 21 to 24.
std::string l_cells() {
    const std::string background = cells_where(from_to(0, 24), from_to(0, 24), '0', std::string(625, '\0'));
    const std::string bar = cells_where(from_to(0, 20), from_to(0, 3), '1', background);
    return cells_where(from_to(21, 24), from_to(0, 24), '1', bar);
}

TEST_F(Teaching, ThreeTeachingsOnAMissingFileWriteThreeWholeRecords) {
    const struct {
        char character;
        int left, top, right, bottom;
    } teachings[] = {{'L', 430, 100, 440, 200}, {'x', 450, 120, 470, 130}, {'5', 412, 87, 558, 233}};
    // The cells each record must hold, worked out by hand.  The first block
    // is 11 pixels wide (2.5 grid columns a pixel) and reaches every row but
    // only ten columns; the cells it misses keep the zero bytes of the start.
    // The second, 21 x 11 pixels, reaches eight rows and twenty columns and
    // leaves the first record's cells elsewhere.  The third fills the area
    // and reaches every cell.
    std::string cells[3];
    cells[0] = cells_where(from_to(0, 24), {0, 2, 5, 7, 10, 12, 15, 17, 20, 22}, '1', std::string(625, '\0'));
    cells[1] = cells_where({0, 2, 5, 7, 10, 12, 15, 17},
                           {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19, 20, 21, 23, 24}, '1', cells[0]);
    cells[2] = std::string(625, '1');
    for (int n = 0; n < 3; ++n) {
        const auto& t = teachings[n];
        draw_in_teach_area(t.left, t.top, t.right, t.bottom);
        teached_char = t.character;
        ASSERT_EQ(teach_char(), 1) << "teaching " << n;
    }
    // Success is the event loop's to tell.
    EXPECT_FALSE(watch_.showed_anything());
    const std::string bytes = read_bytes(database_file);
    ASSERT_EQ(bytes.size(), 1887u);
    EXPECT_EQ(bytes.find('='), 1u);
    EXPECT_EQ(bytes.find('=', 2), 630u);
    EXPECT_EQ(bytes.find('=', 631), 1259u);
    EXPECT_EQ(bytes.find('=', 1260), std::string::npos);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(bytes.substr(629 * n, 629), record_bytes(teachings[n].character, cells[n])) << "record " << n;
    }
    EXPECT_EQ(fp, nullptr);
}

TEST_F(Teaching, AnEmptyTeachAreaTouchesNeitherTheMatrixNorTheFile) {
    paint(teach_scan(), 7);
    paint(100, 100, 150, 150, 8);  // ink in the draw area does not count
    std::memset(arr, '?', sizeof arr);
    teached_char = 'A';
    EXPECT_EQ(teach_char(), 0);
    EXPECT_TRUE(watch_.showed(notice_lines("Nothing drawn in Teach Area", "")));
    EXPECT_EQ(flat(arr), std::string(625, '?'));
    EXPECT_FALSE(fs::exists(database_file));
}

TEST_F(Teaching, AOnePixelWideStrokeIsNothingDrawn) {
    draw_in_teach_area(480, 90, 480, 230);
    teached_char = 'A';
    EXPECT_EQ(teach_char(), 0);
    EXPECT_TRUE(watch_.showed(notice_lines("Nothing drawn in Teach Area", "")));
    EXPECT_FALSE(fs::exists(database_file));
}

TEST_F(Teaching, ADirectoryNamedLikeTheDatabaseCannotBeOpened) {
    fs::create_directory(database_file);
    draw_l_in_teach_area();
    teached_char = 'L';
    EXPECT_EQ(teach_char(), 0);
    EXPECT_TRUE(watch_.showed(notice_lines("Error opening Database file", "Try again")));
    EXPECT_TRUE(fs::is_directory(database_file));
    EXPECT_EQ(fp, nullptr);
}

// The append goes to the physical end of the file, also behind a byte 0xFF
// (where the pass to the end stops) and a byte 0x1A; nothing before it changes.
TEST_F(Teaching, AppendsBehindEverythingTheFileHolds) {
    const std::string before = record_bytes('A', std::string(625, '0')) + "\xFF\x1A" + "junk";
    write_bytes(database_file, before);
    draw_l_in_teach_area();
    teached_char = 'L';
    ASSERT_EQ(teach_char(), 1);
    EXPECT_EQ(read_bytes(database_file), before + record_bytes('L', l_cells()));
}

struct ChildResult {
    std::int16_t result;
    bool file_open_after;
    bool showed_notice;
};

TEST_F(Teaching, AReadOnlyDatabaseIsAnOpeningError) {
    const std::string before = record_bytes('A', std::string(625, '0'));
    write_bytes(database_file, before);
    fs::permissions(database_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    draw_l_in_teach_area();
    teached_char = 'L';
    Shared<ChildResult> out;
    const Child child = in_child(
        [&] {
            out->result = teach_char();
            out->showed_notice = watch_.showed(notice_lines("Error opening Database file", "Try again"));
        },
        /*unprivileged=*/true);
    if (child == Child::could_not_drop_rights) GTEST_SKIP() << "running as root without the right to become nobody";
    ASSERT_EQ(child, Child::ran);
    EXPECT_EQ(out->result, 0);
    EXPECT_TRUE(out->showed_notice);
    EXPECT_EQ(read_bytes(database_file), before);
}

// A write that fails part-way (here the file size limit) leaves the database
// with its whole records only, and teaching reports it.
TEST_F(Teaching, AFailedWriteLeavesOnlyWholeRecords) {
    const std::string before = record_bytes('A', std::string(625, '0')) + record_bytes('B', std::string(625, '1'));
    draw_l_in_teach_area();
    teached_char = 'L';
    const struct {
        rlim_t limit;
        std::int16_t result;
        std::size_t size_after;
    } cases[] = {
        {before.size(), 0, before.size()},             // not one byte fits
        {before.size() + 300, 0, before.size()},       // part of the record fits
        {before.size() + 628, 0, before.size()},       // all but its last byte
        {before.size() + 629, 1, before.size() + 629}, // the whole record fits
    };
    for (const auto& c : cases) {
        write_bytes(database_file, before);
        Shared<ChildResult> out;
        const auto teach = [&] {
            out->result = teach_char();
            out->file_open_after = fp != nullptr;
            out->showed_notice = watch_.showed(notice_lines("Error writing Database file", "Try again"));
        };
        ASSERT_EQ(in_child(teach, false, c.limit), Child::ran);
        EXPECT_EQ(out->result, c.result) << "limit " << c.limit;
        EXPECT_EQ(out->showed_notice, c.result == 0) << "limit " << c.limit;
        EXPECT_FALSE(out->file_open_after);
        const std::string after = read_bytes(database_file);
        ASSERT_EQ(after.size(), c.size_after) << "limit " << c.limit;
        EXPECT_EQ(after.substr(0, before.size()), before);
    }
}

// A full disk: the record's first bytes fill the last free page, the rest
// fail; the database keeps its whole records and nothing else.
TEST_F(Teaching, AFullDiskLeavesOnlyWholeRecords) {
    SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    std::string before;
    for (char c : std::string("ABCDEF")) before += record_bytes(c, std::string(625, '0'));  // 3,774 bytes, one page
    write_bytes(database_file, before);
    SmallDisk::fill_up();
    draw_l_in_teach_area();
    teached_char = 'L';
    EXPECT_EQ(teach_char(), 0);
    EXPECT_TRUE(watch_.showed(notice_lines("Error writing Database file", "Try again")));
    EXPECT_EQ(read_bytes(database_file), before);
    EXPECT_EQ(fp, nullptr);

    SmallDisk::make_room();
    EXPECT_EQ(teach_char(), 1);
    EXPECT_EQ(read_bytes(database_file), before + record_bytes('L', l_cells()));
}

}  // namespace
}  // namespace glyvanta::testing
