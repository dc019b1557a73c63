// The page's templates panel, worked out by glyvanta-db's code: its first
// line is eval's, its tiles are the sheet's, its remove gives the bytes that
// glyvanta-db remove writes, and a record beyond the last is no record.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/sheet.h"
#include "dbtool/templates_panel.h"
#include "hosts/web/tool_exports.h"
#include "platform/exchange.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "tests/support/case_name.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::test_support {
namespace {

const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Two A's, a B and a 7, with a hidden record behind a byte 0x1A.
std::string panel_database() {
    return teaching_record('A', 1) + teaching_record('A', 1) + teaching_record('B', 2) + teaching_record('7', 3) +
           "\x1a" + teaching_record('C', 4);
}

TEST(TemplatesPanel, TheViewHoldsEvalsFirstLineAndReportAndTheSheetsTiles) {
    TempWorkDir dir;
    const std::string bytes = panel_database();
    write_file("DataBase.dat", bytes);
    const ToolRun eval = run_tool({"eval"});
    const ToolRun json = run_tool({"eval", "--json"});
    const std::string view = glyvanta_templates_view(bytes_of(bytes), bytes.size());
    const std::string first_line = lines_of(eval.out).at(0);
    EXPECT_NE(view.find("{\"first_line\": \"" + first_line + "\", \"eval\": " + json.out), std::string::npos) << view;
    EXPECT_NE(view.find("\"tile\": [" + std::to_string(dbtool::sheet_tile_width) + ", " +
                        std::to_string(dbtool::sheet_tile_height) + "]"),
              std::string::npos);
    EXPECT_NE(view.find("\"pages\": [{\"width\": "), std::string::npos) << view;
    EXPECT_NE(view.find(", \"records\": 4}]"), std::string::npos) << view;
    // One row per character in code order: 7, then the two A's, then B.
    EXPECT_EQ(std::string(glyvanta_templates_page_tiles(0)),
              "[[4, 55, 2, 2], [1, 65, 2, 68], [2, 65, 64, 68], [3, 66, 2, 134]]");
    EXPECT_EQ(std::string(glyvanta_templates_page_tiles(1)), "[]");
}

TEST(TemplatesPanel, ThePageIsTheSheetInThePalette) {
    const std::string bytes = panel_database();
    glyvanta_templates_view(bytes_of(bytes), bytes.size());
    const unsigned char* pixels = glyvanta_templates_page(0);
    ASSERT_NE(pixels, nullptr);
    // The page's corner is the sheet's blue.
    const platform::Rgb blue = platform::vga_palette[1];
    EXPECT_EQ(std::vector<unsigned>(pixels, pixels + 4), (std::vector<unsigned>{blue.r, blue.g, blue.b, 255}));
    EXPECT_EQ(glyvanta_templates_page(1), nullptr);
}

TEST(TemplatesPanel, RemovingARecordGivesTheBytesGlyvantaDbRemoveWrites) {
    TempWorkDir dir;
    const std::string bytes = panel_database();
    for (std::uint32_t record = 1; record <= 4; ++record) {
        write_file("DataBase.dat", bytes);
        ASSERT_EQ(run_tool({"remove", std::to_string(record)}).status, 0);
        const unsigned char* kept = glyvanta_templates_without(bytes_of(bytes), bytes.size(), record);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept), glyvanta_templates_length()),
                  read_file("DataBase.dat"))
            << "record " << record;
    }
    // The record behind the 0x1A is none that recognition sees.
    EXPECT_EQ(glyvanta_templates_without(bytes_of(bytes), bytes.size(), 5), nullptr);
    EXPECT_EQ(glyvanta_templates_without(bytes_of(bytes), bytes.size(), 0), nullptr);
}

TEST(TemplatesPanel, AnEmptyDatabaseHasNoPageAndNoRecord) {
    const std::string view = glyvanta_templates_view(nullptr, 0);
    EXPECT_NE(view.find("\"first_line\": \"recognised as their own character: 0 of 0 records (0 %)\""),
              std::string::npos)
        << view;
    EXPECT_NE(view.find("\"pages\": []"), std::string::npos) << view;
    EXPECT_EQ(glyvanta_templates_page(0), nullptr);
    EXPECT_EQ(glyvanta_templates_without(nullptr, 0, 1), nullptr);
}

// The bytes as a stream at its start, as the page's module gives them to the panel.
std::FILE* stream_of(const std::string& bytes) {
    std::FILE* stream = std::tmpfile();
    if (stream) {
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        std::rewind(stream);
    }
    return stream;
}

std::string fresh_view(const std::string& bytes) {
    dbtool::TemplatesPanel panel;
    panel.rows(0, panel.read(stream_of(bytes)));
    return panel.view();
}

// A record as teaching writes it, of cells drawn at random from `seed`.
std::string random_record(char character, unsigned seed) {
    std::mt19937 random(seed);
    std::string record{character, '='};
    for (int k = 0; k < 625; ++k) record += random() % 3 == 0 ? '1' : '0';
    return record + "\r\n";
}

TEST(TemplatesPanel, AfterATeachARemoveAndARestoreTheViewIsAFreshPanelsView) {
    std::string bytes;
    for (unsigned k = 0; k < 200; ++k) bytes += random_record("AB7"[k % 3], k);
    const std::string taught = bytes + random_record('B', 999);
    const std::string removed = taught.substr(0, 3 * 629) + taught.substr(4 * 629);
    dbtool::TemplatesPanel panel;
    panel.rows(0, panel.read(stream_of(bytes)));
    ASSERT_EQ(panel.view(), fresh_view(bytes));
    for (const std::string* step : {&taught, &removed, &taught}) {
        // Only what changed is compared again: no row is left to compare.
        EXPECT_EQ(panel.read(stream_of(*step)), 0u);
        EXPECT_EQ(panel.view(), fresh_view(*step));
    }
}

std::string twelve_records() {
    std::string bytes;
    for (int k = 0; k < 12; ++k) bytes += teaching_record("AB7"[k % 3], k % 5);
    return bytes;
}

TEST(TemplatesPanel, ATeachsAppendReadAloneGivesTheViewOfTheWholeFile) {
    const std::string before = twelve_records();
    // A record as teaching appends it, then one cut short behind it.
    for (const std::string& tail :
         {teaching_record('B', 2), teaching_record('7', 9) + teaching_record('A', 1).substr(0, 300)}) {
        dbtool::TemplatesPanel panel;
        panel.rows(0, panel.read(stream_of(before)));
        panel.view();
        const std::optional<std::size_t> pending = panel.read_appended(stream_of(tail));
        ASSERT_TRUE(pending.has_value());
        EXPECT_EQ(*pending, 0u);
        EXPECT_EQ(panel.view(), fresh_view(before + tail));
    }
}

struct UncleanEnd {
    const char* name;
    std::string bytes;
};

void PrintTo(const UncleanEnd& c, std::ostream* os) { *os << c.name; }

class TemplatesPanelUncleanEnd : public ::testing::TestWithParam<UncleanEnd> {};

// What a Teach appends to such a file is not read as it would be alone.
TEST_P(TemplatesPanelUncleanEnd, ReadsTheWholeFileAgain) {
    const std::string& before = GetParam().bytes;
    dbtool::TemplatesPanel panel;
    panel.rows(0, panel.read(stream_of(before)));
    panel.view();
    EXPECT_FALSE(panel.read_appended(stream_of(teaching_record('B', 2))).has_value());
    panel.rows(0, panel.read(stream_of(before + teaching_record('B', 2))));
    EXPECT_EQ(panel.view(), fresh_view(before + teaching_record('B', 2)));
}

std::vector<UncleanEnd> unclean_ends() {
    const std::string clean = twelve_records();
    std::string lf_alone = clean;
    lf_alone.erase(lf_alone.size() - 2, 1);
    std::string ff_in_a_cell = clean;
    ff_in_a_cell[ff_in_a_cell.size() - 10] = '\xff';
    std::string cr_in_a_cell = clean;
    cr_in_a_cell[ff_in_a_cell.size() - 10] = '\r';
    return {
        {"an_end_of_text_behind_it", clean + "\x1a"},
        {"its_last_line_end_a_line_feed_alone", lf_alone},
        {"a_0xff_in_its_last_record", ff_in_a_cell},
        {"a_cr_in_its_last_record", cr_in_a_cell},
        {"its_last_record_cut_short", clean.substr(0, clean.size() - 100)},
        {"bytes_behind_its_last_record", clean + "x"},
    };
}

INSTANTIATE_TEST_SUITE_P(Files, TemplatesPanelUncleanEnd, ::testing::ValuesIn(unclean_ends()), CaseName());

TEST(TemplatesPanel, RowsComparedByOtherPanelsGiveTheSameView) {
    std::string bytes;
    for (int k = 0; k < 30; ++k) bytes += teaching_record("AB7"[k % 3], k % 7);
    dbtool::TemplatesPanel panel, first_half, second_half;
    const std::size_t rows = panel.read(stream_of(bytes));
    ASSERT_EQ(rows, 30u);
    first_half.read(stream_of(bytes));
    second_half.read(stream_of(bytes));
    panel.take_rows(0, first_half.rows(0, 11));
    panel.take_rows(11, second_half.rows(11, rows));
    EXPECT_EQ(panel.view(), fresh_view(bytes));
}

// A record's bytes in the file, CR LF with them.
constexpr std::size_t record_bytes = 629;

// As the page's helper workers compare: each panel takes the planes alone,
// with a record whose cells hold other bytes among them, which is compared
// exactly as recognition compares it.
TEST(TemplatesPanel, RowsComparedFromThePlanesAloneGiveTheSameView) {
    std::string bytes;
    for (int k = 0; k < 30; ++k) bytes += teaching_record("AB7"[k % 3], k % 7);
    bytes[13 * record_bytes + 2 + 100] = 'x';
    bytes[13 * record_bytes + 2 + 101] = '\0';
    dbtool::TemplatesPanel panel, first_half, second_half;
    const std::size_t rows = panel.read(stream_of(bytes));
    ASSERT_EQ(rows, 30u);
    const std::string image = panel.planes_image();
    ASSERT_TRUE(first_half.take_planes(image));
    ASSERT_TRUE(second_half.take_planes(image));
    panel.take_rows(0, first_half.rows(0, 11));
    panel.take_rows(11, second_half.rows(11, rows));
    EXPECT_EQ(panel.view(), fresh_view(bytes));
}

TEST(TemplatesPanel, PlanesCutShortOrWithBytesBehindAreNoPlanes) {
    std::string bytes;
    for (int k = 0; k < 9; ++k) bytes += teaching_record('A', k);
    bytes[4 * record_bytes + 2] = 'x';
    dbtool::TemplatesPanel panel, helper;
    panel.read(stream_of(bytes));
    const std::string image = panel.planes_image();
    EXPECT_TRUE(helper.take_planes(image));
    for (const std::size_t cut : {std::size_t{0}, std::size_t{8}, std::size_t{16}, image.size() / 2, image.size() - 1})
        EXPECT_FALSE(helper.take_planes(image.substr(0, cut))) << "cut at " << cut;
    EXPECT_FALSE(helper.take_planes(image + '\0'));
}

TEST(TemplatesPanel, ADatabaseThatCannotBeReadIsAnErrorView) {
    dbtool::TemplatesPanel panel;
    EXPECT_EQ(panel.read(nullptr), 0u);
    EXPECT_NE(panel.view().find("{\"error\": \"DataBase.dat: "), std::string::npos) << panel.view();
    EXPECT_EQ(panel.page(0), nullptr);
}

// The workbench's screen with an L in its draw area, as the page's
// screenshot gives it: four bytes a pixel.
std::vector<unsigned char> screen_with_an_l() {
    platform::reset();
    setfillstyle(SOLID_FILL, 7);
    bar(81, 86, 229, 234);
    setfillstyle(SOLID_FILL, 8);
    bar(100, 100, 109, 119);
    bar(100, 110, 149, 116);
    std::vector<unsigned char> rgba;
    const std::uint8_t* indices = platform::framebuffer();
    for (int k = 0; k < platform::screen_width * platform::screen_height; ++k) {
        const platform::Rgb colour = platform::vga_palette[indices[k]];
        rgba.insert(rgba.end(), {colour.r, colour.g, colour.b, 255});
    }
    return rgba;
}

TEST(TemplatesPanel, WhyIsRanksPictureOfTheScreenWithEachRecordNamed) {
    TempWorkDir dir;
    const std::string bytes = teaching_record('A', 1) + teaching_record('B', 2) + "L=" + std::string(300, '1') +
                              std::string(325, '0') + "\r\n";
    write_file("DataBase.dat", bytes);
    const std::vector<unsigned char> screen = screen_with_an_l();
    ASSERT_TRUE(platform::write_png("shot.png"));
    const ToolRun rank = run_tool({"rank", "--png", "why.png", "shot.png"});
    ASSERT_EQ(rank.status, 0) << rank.err;
    std::vector<std::uint8_t> wanted;
    int width = 0, height = 0;
    ASSERT_TRUE(read_png_rgb("why.png", wanted, width, height));

    platform::reset();  // the panel's module has a screen of its own
    const std::string json = glyvanta_templates_why(screen.data(), bytes_of(bytes), bytes.size());
    EXPECT_NE(json.find("{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height)),
              std::string::npos)
        << json;
    // The text names the records in rank's order, with rank's scores.
    std::string text;
    for (const std::string& line : lines_of(rank.out))
        if (line.size() > 30 && line[3] >= '1' && line[3] <= '5')
            text += std::string(text.empty() ? "" : "; ") + line.substr(14, 1) + ", record " +
                    std::to_string(std::stoi(line.substr(6, 6))) + ": " +
                    std::to_string(std::stoi(line.substr(25, 5))) + " %";
    EXPECT_NE(json.find("\"text\": \"" + text + "\"}"), std::string::npos) << json << "\n" << rank.out;
    const unsigned char* pixels = glyvanta_templates_why_pixels();
    ASSERT_NE(pixels, nullptr);
    for (int k = 0; k < width * height; ++k)
        ASSERT_EQ((std::vector<unsigned>{pixels[4 * k], pixels[4 * k + 1], pixels[4 * k + 2]}),
                  (std::vector<unsigned>{wanted[3 * k], wanted[3 * k + 1], wanted[3 * k + 2]}))
            << "pixel " << k % width << ", " << k / width;
}

TEST(TemplatesPanel, WhyWithNothingDrawnOrNoRecordSaysSoAsRecognizeDoes) {
    std::vector<unsigned char> blank(4 * 640 * 480, 0);
    const std::string bytes = three_records();
    EXPECT_EQ(std::string(glyvanta_templates_why(blank.data(), bytes_of(bytes), bytes.size())),
              "{\"error\": \"nothing drawn in the draw area (Recognize says \\\"Nothing found in Draw Area\\\")\"}");
    EXPECT_EQ(glyvanta_templates_why_pixels(), nullptr);
    const std::vector<unsigned char> screen = screen_with_an_l();
    EXPECT_EQ(std::string(glyvanta_templates_why(screen.data(), nullptr, 0)),
              "{\"error\": \"DataBase.dat holds no record (Recognize says \\\"Database empty\\\")\"}");
}

}  // namespace
}  // namespace glyvanta::test_support
