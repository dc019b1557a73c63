// The page's templates panel, worked out by glyvanta-db's code: its first
// line is eval's, its tiles are the sheet's, its remove gives the bytes that
// glyvanta-db remove writes, and a record beyond the last is no record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/sheet.h"
#include "dbtool/templates_panel.h"
#include "hosts/web/tool_exports.h"
#include "platform/exchange.h"
#include "platform/machine.h"
#include "platform/platform.h"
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
    // One row per character in code order: 7, then the two A's, then B.
    EXPECT_NE(view.find("\"tiles\": [[4, 55, 2, 2], [1, 65, 2, 68], [2, 65, 64, 68], [3, 66, 2, 134]]"),
              std::string::npos)
        << view;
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

TEST(TemplatesPanel, AfterATeachARemoveAndARestoreTheViewIsAFreshPanelsView) {
    std::string bytes;
    for (int k = 0; k < 12; ++k) bytes += teaching_record("AB7"[k % 3], k % 5);
    const std::string taught = bytes + teaching_record('B', 2);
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
