#include <filesystem>
#include <string>
#include <vector>

#include "recog/database.h"
#include "tests/support/workbench_fixture.h"

namespace glyvanta::testing {
namespace {

namespace fs = std::filesystem;

using Teaching = ProgramState;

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
        {before.size(), 0, before.size()},              // not one byte fits
        {before.size() + 300, 0, before.size()},        // part of the record fits
        {before.size() + 628, 0, before.size()},        // all but its last byte
        {before.size() + 629, 1, before.size() + 629},  // the whole record fits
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

}  // namespace
}  // namespace glyvanta::testing
