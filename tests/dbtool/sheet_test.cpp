// glyvanta-db sheet: the picture of every record, its pages and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/sheet.h"
#include "hosts/headless/headless_host.h"
#include "platform/exchange.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "support/golden.h"
#include "tests/support/case_name.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::test_support {
namespace {

using platform::Rgb;

// A record of `character` whose cells are `cells`, CR LF.
std::string record(char character, const std::string& cells) { return std::string{character, '='} + cells + "\r\n"; }

// Cells like a capture's: background, a block of ink over rows `top` to
// `bottom` and columns `left` to `right`, the last three rows unreached.
std::string block(int top, int bottom, int left, int right) {
    std::string cells(625, '0');
    for (int row = 0; row < 25; ++row)
        for (int col = 0; col < 25; ++col) {
            if (row >= 22)
                cells[25 * row + col] = '\0';
            else if (row >= top && row <= bottom && col >= left && col <= right)
                cells[25 * row + col] = '1';
        }
    return cells;
}

// Four records of three characters: two of B, an A with a cell no capture
// reached (row 10, column 12) and a byte that is neither (row 0, column 0),
// and a 7 behind them.
std::string small_database() {
    std::string a = block(2, 20, 5, 19);
    a[25 * 10 + 12] = '\0';
    a[0] = 'x';
    return record('B', block(0, 21, 2, 14)) + record('A', a) + record('B', block(4, 21, 0, 24)) +
           record('7', block(0, 3, 0, 24));
}

// The records of a file, read as recognition reads them.
std::vector<TemplateRecord> records_of(const char* file) {
    std::vector<TemplateRecord> records;
    std::FILE* stream = open_for_reading(file);
    EXPECT_NE(stream, nullptr) << file;
    if (!stream) return records;
    const std::uint64_t count = count_records(stream);
    std::fseek(stream, 0, SEEK_SET);
    read_records(stream, count, [&](std::uint64_t, const TemplateRecord& r) {
        records.push_back(r);
        return true;
    });
    close_stream(stream);
    return records;
}

using Picture = RgbPicture;

Picture read_picture(const std::string& path) {
    Picture picture;
    EXPECT_TRUE(read_png_rgb(path, picture.rgb, picture.width, picture.height)) << path;
    return picture;
}

// Tiles are 60 x 64 pixels, 62 and 66 apart, the first at (2, 2); a tile's
// grid begins 5 pixels from its left and 3 from its top, two pixels a cell.
Rgb cell_at(const Picture& picture, int tile_column, int tile_row, int row, int col) {
    return picture.at(2 + 62 * tile_column + 5 + 2 * col, 2 + 66 * tile_row + 3 + 2 * row);
}

constexpr Rgb blue{0, 0, 170};
constexpr Rgb dark_grey{85, 85, 85};
constexpr Rgb light_grey{170, 170, 170};
constexpr Rgb white{255, 255, 255};
constexpr Rgb light_red{255, 85, 85};

// Each cell kept as the byte the picture colours it as, whatever byte stands
// beside it and at whichever place of the eight cells read together.
TEST(SheetRecords, KeepEachCellAsTheByteThePictureColoursItAs) {
    for (const std::size_t place : {0u, 1u, 7u, 8u, 100u, 615u, 623u, 624u}) {
        dbtool::SheetRecords records;
        std::vector<std::string> cells;
        for (int byte = 0; byte < 256; ++byte) {
            TemplateRecord record;
            std::string text = std::string{'A', '='} + std::string(625, byte % 2 ? '1' : '0') + "\n";
            text[2 + place] = static_cast<char>(byte);
            if (place + 1 < 625) text[3 + place] = static_cast<char>(255 - byte);
            std::copy(text.begin(), text.end(), record.text);
            records.add(record);
            cells.push_back(text.substr(2, 625));
        }
        for (std::size_t k = 0; k < cells.size(); ++k)
            for (std::size_t cell = 0; cell < 625; ++cell) {
                const char c = cells[k][cell];
                const char shown = c == '0' || c == '1' || c == '\0' ? c : 'x';
                ASSERT_EQ(records.cell(k, cell), shown)
                    << "byte " << int(static_cast<unsigned char>(c)) << " at " << cell;
            }
    }
}

TEST(Sheet, SmallDatabaseMatchesItsPicture) {
    TempWorkDir dir;
    const std::string bytes = small_database();
    write_file("DataBase.dat", bytes);
    const ToolRun run = run_tool({"sheet", "--png", "sheet.png"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out, "sheet.png: 4 records: 1-4\n");
    EXPECT_EQ(read_file("DataBase.dat"), bytes);
    EXPECT_TRUE(file_matches_golden("sheet.png", "sheet_small"));
}

TEST(Sheet, OneRowPerCharacterInTheOrderOfTheirCodes) {
    TempWorkDir dir;
    write_file("DataBase.dat", small_database());
    ASSERT_EQ(run_tool({"sheet", "--png", "sheet.png"}).status, dbtool::status_ok);
    const Picture picture = read_picture("sheet.png");
    // Rows 7, A, B; B's two records side by side: three rows, two columns.
    EXPECT_EQ(picture.width, 2 + 2 * 62);
    EXPECT_EQ(picture.height, 2 + 3 * 66);
    EXPECT_EQ(cell_at(picture, 0, 0, 0, 0), dark_grey);  // 7: its bar at the top
    EXPECT_EQ(cell_at(picture, 0, 0, 4, 0), light_grey);
    EXPECT_EQ(cell_at(picture, 1, 0, 0, 0), blue);       // no second 7
    EXPECT_EQ(cell_at(picture, 0, 1, 0, 0), light_red);  // A: the byte that is neither
    EXPECT_EQ(cell_at(picture, 0, 1, 10, 11), dark_grey);
    EXPECT_EQ(cell_at(picture, 0, 1, 10, 12), white);     // the cell no capture reached
    EXPECT_EQ(cell_at(picture, 0, 1, 23, 12), white);     // the rows no capture reached
    EXPECT_EQ(cell_at(picture, 0, 2, 0, 2), dark_grey);   // record 1, the first B
    EXPECT_EQ(cell_at(picture, 1, 2, 0, 2), light_grey);  // record 3 begins lower
    EXPECT_EQ(cell_at(picture, 1, 2, 4, 24), dark_grey);
    // Without eval, no frame: the tile's edge is the page's blue.
    EXPECT_EQ(picture.at(2, 2), blue);
}

TEST(Sheet, FramesEachTileByItsMark) {
    TempWorkDir dir;
    write_file("DataBase.dat", small_database());
    dbtool::SheetRecords records;
    for (const TemplateRecord& r : records_of("DataBase.dat")) records.add(r);
    // Records 1 and 4 recognised, 2 not, 3 a suspect.
    using dbtool::TileMark;
    const std::vector<TileMark> marks = {TileMark::recognised, TileMark::not_recognised, TileMark::suspect,
                                         TileMark::recognised};
    const std::vector<dbtool::SheetPage> pages = dbtool::lay_out_sheet(records);
    ASSERT_EQ(pages.size(), 1u);
    const std::vector<std::uint8_t> pixels = dbtool::draw_sheet_page(records, pages[0], marks);
    const auto at = [&](int px, int py) { return pixels[static_cast<std::size_t>(py * pages[0].width + px)]; };
    constexpr std::uint8_t green = 10, yellow = 14, red = 12, page_blue = 1;
    // Each tile's frame, two pixels wide, at its corners and the middle of its edges.
    const struct {
        int column, row;
        std::uint8_t frame;
    } tiles[] = {{0, 0, green}, {0, 1, yellow}, {0, 2, green}, {1, 2, red}};
    for (const auto& t : tiles) {
        const int left = 2 + 62 * t.column, top = 2 + 66 * t.row;
        for (const auto& [px, py] : {std::pair{left, top},
                                     {left + 1, top + 1},
                                     {left + 59, top + 63},
                                     {left + 30, top},
                                     {left + 58, top + 32},
                                     {left, top + 62}})
            EXPECT_EQ(at(px, py), t.frame) << px << ", " << py;
        EXPECT_NE(at(left + 2, top + 2), t.frame);
    }
    EXPECT_EQ(at(0, 0), page_blue);
    EXPECT_EQ(at(2 + 62 + 5, 2 + 3), page_blue);  // where no tile stands
}

// The page is drawn into a picture of its own: the program's screen, its
// drawing settings and its picture version stay as they were, and drawing
// the page twice gives the same picture.
TEST(Sheet, PageLeavesTheProgramsScreenAlone) {
    TempWorkDir dir;
    write_file("DataBase.dat", small_database());
    dbtool::SheetRecords records;
    for (const TemplateRecord& r : records_of("DataBase.dat")) records.add(r);
    const std::vector<dbtool::SheetPage> pages = dbtool::lay_out_sheet(records);
    headless::HeadlessHost host;
    platform::install_host(&host);
    platform::reset();
    setfillstyle(SOLID_FILL, 5);
    bar(0, 0, 200, 30);
    setcolor(13);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
    const std::vector<std::uint8_t> screen(platform::framebuffer(),
                                           platform::framebuffer() + platform::screen_width * platform::screen_height);
    const std::uint64_t version = platform::picture_version();
    const std::int16_t width = textwidth("Sheet");

    const std::vector<std::uint8_t> first = dbtool::draw_sheet_page(records, pages[0], {});
    EXPECT_EQ(dbtool::draw_sheet_page(records, pages[0], {}), first);
    EXPECT_TRUE(std::equal(screen.begin(), screen.end(), platform::framebuffer()));
    EXPECT_EQ(platform::picture_version(), version);
    EXPECT_EQ(getcolor(), 13);
    EXPECT_EQ(textwidth("Sheet"), width);
}

// eval's marks: green for a record recognised as its own character, red for
// a suspect, yellow for the others; the red tiles are exactly the records of
// eval's remove line.
TEST(Sheet, EvalFramesTheSuspectsRedAsEvalsRemoveLineNamesThem) {
    TempWorkDir dir;
    // Five A alike and six B alike recognise each other.  Record 12, taught
    // as B, is drawn as the A are: like five records of another character
    // and none of its own, a suspect.  The lone C wins nothing of its own.
    const std::string a = record('A', std::string(625, '1'));
    const std::string b = record('B', std::string(625, '0'));
    write_file("DataBase.dat", a + a + a + a + a + b + b + b + b + b + b + record('B', std::string(625, '1')) +
                                   record('C', std::string(625, '0')));
    const ToolRun run = run_tool({"sheet", "--eval", "--png", "sheet.png"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const Picture picture = read_picture("sheet.png");
    constexpr Rgb light_green{85, 255, 85};
    constexpr Rgb yellow{255, 255, 85};
    // Rows A (records 1 to 5), B (6 to 12), C (13); a frame's corner is the tile's.
    for (int column = 0; column < 5; ++column) EXPECT_EQ(picture.at(2 + 62 * column, 2), light_green) << column;
    for (int column = 0; column < 6; ++column) EXPECT_EQ(picture.at(2 + 62 * column, 2 + 66), light_green) << column;
    EXPECT_EQ(picture.at(2 + 5 * 62 + 59, 2 + 66 + 63), light_green);
    EXPECT_EQ(picture.at(2 + 6 * 62, 2 + 66), light_red);
    EXPECT_EQ(picture.at(2 + 6 * 62 + 30, 2 + 66 + 63), light_red);
    EXPECT_EQ(picture.at(2, 2 + 2 * 66), yellow);
    EXPECT_EQ(picture.at(2 + 62, 2 + 2 * 66), blue);  // no second C

    const ToolRun eval = run_tool({"eval"});
    ASSERT_EQ(eval.status, dbtool::status_ok) << eval.err;
    EXPECT_EQ(lines_of(eval.out).back(), "  glyvanta-db remove 12 DataBase.dat") << eval.out;
}

TEST(Sheet, PageNamesPutTheNumberBeforeTheExtension) {
    EXPECT_EQ(dbtool::sheet_page_names("sheet.png", 1), (std::vector<std::string>{"sheet.png"}));
    EXPECT_EQ(dbtool::sheet_page_names("out/sheet.png", 2),
              (std::vector<std::string>{"out/sheet-1.png", "out/sheet-2.png"}));
    EXPECT_EQ(dbtool::sheet_page_names("sheet", 2), (std::vector<std::string>{"sheet-1.png", "sheet-2.png"}));
}

struct Page {
    std::string name;
    std::size_t records;
    int width;
    int height;
    const char* numbers;  // as the listing names them
};

struct PagesCase {
    const char* name;
    std::vector<std::pair<char, int>> records;  // so many records of each character, in file order
    std::vector<Page> pages;
};

void PrintTo(const PagesCase& c, std::ostream* os) { *os << c.name; }

class SheetPages : public ::testing::TestWithParam<PagesCase> {};

// 66 tiles to a row (4094 pixels), 62 rows to a page, at most 2,000 records.
TEST_P(SheetPages, HoldAtMostTwoThousandRecordsAndFourThousandPixels) {
    const PagesCase& c = GetParam();
    TempWorkDir dir;
    std::string bytes;
    for (const auto& [character, count] : c.records)
        for (int k = 0; k < count; ++k) bytes += record(character, block(k % 20, 21, 0, 24));
    write_file("DataBase.dat", bytes);
    const ToolRun run = run_tool({"sheet", "--png", "sheet.png"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    std::string listed;
    for (const Page& page : c.pages) {
        listed += page.name + ": " + std::to_string(page.records) + (page.records == 1 ? " record: " : " records: ") +
                  page.numbers + "\n";
        const Picture picture = read_picture(page.name);
        EXPECT_EQ(picture.width, page.width) << page.name;
        EXPECT_EQ(picture.height, page.height) << page.name;
    }
    EXPECT_EQ(run.out, listed);
    if (c.pages.size() > 1) {
        EXPECT_FALSE(std::filesystem::exists("sheet.png"));
    }
}

std::vector<std::pair<char, int>> one_each(const std::string& characters) {
    std::vector<std::pair<char, int>> records;
    for (char c : characters) records.push_back({c, 1});
    return records;
}

const std::string letters_and_digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

const PagesCase pages_cases[] = {
    {"two_thousand_on_one_page", {{'A', 2000}}, {{"sheet.png", 2000, 4094, 2 + 31 * 66, "1-2000"}}},
    {"one_more_makes_two_pages",
     {{'A', 2001}},
     {{"sheet-1.png", 1980, 4094, 2 + 30 * 66, "1-1980"}, {"sheet-2.png", 21, 2 + 21 * 62, 2 + 66, "1981-2001"}}},
    // The A come first on the sheet, the B taught before them on a page of their own.
    {"records_listed_by_their_numbers_on_each_page",
     {{'B', 10}, {'A', 1995}},
     {{"sheet-1.png", 1995, 4094, 2 + 31 * 66, "11-2005"}, {"sheet-2.png", 10, 2 + 10 * 62, 2 + 66, "1-10"}}},
    {"sixty_two_characters_on_one_page", one_each(letters_and_digits), {{"sheet.png", 62, 2 + 62, 4094, "1-62"}}},
    {"a_sixty_third_character_on_a_second_page",
     one_each("!" + letters_and_digits),
     {{"sheet-1.png", 62, 2 + 62, 4094, "1-62"}, {"sheet-2.png", 1, 2 + 62, 2 + 66, "63"}}},
};

INSTANTIATE_TEST_SUITE_P(Records, SheetPages, ::testing::ValuesIn(pages_cases), CaseName());

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // the error line after "glyvanta-db: "
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SheetRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SheetRefusal, WritesNothingAndLeavesTheDatabaseAlone) {
    const RefusalCase& c = GetParam();
    TempWorkDir dir;
    const std::string bytes = small_database();
    write_file("DataBase.dat", bytes);
    write_file("empty.dat", "");
    std::filesystem::create_directory("folder");
    const ToolRun run = run_tool(c.args);
    EXPECT_EQ(run.status, dbtool::status_error);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, std::string("glyvanta-db: ") + c.message + "\n");
    EXPECT_EQ(read_file("DataBase.dat"), bytes);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(".")) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"DataBase.dat", "empty.dat", "folder"}));
}

const RefusalCase refusal_cases[] = {
    {"no_png", {"sheet"}, "sheet: --png OUT is needed, the PNG file to draw the sheet into"},
    {"png_without_a_name", {"sheet", "--png"}, "sheet: --png needs the name of the PNG file to write"},
    {"png_in_a_missing_folder",
     {"sheet", "--png", "missing/sheet.png"},
     "missing/sheet.png: No such file or directory"},
    {"png_over_a_folder",
     {"sheet", "--png", "folder"},
     "folder: a folder, not a regular file; glyvanta-db replaces only regular files"},
    {"png_over_the_database",
     {"sheet", "--png", "DataBase.dat"},
     "sheet: the PNG file would overwrite the database DataBase.dat"},
    {"empty_database",
     {"sheet", "--png", "sheet.png", "empty.dat"},
     "empty.dat: holds no record; the sheet would be empty"},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, SheetRefusal, ::testing::ValuesIn(refusal_cases), CaseName());

}  // namespace
}  // namespace glyvanta::test_support
