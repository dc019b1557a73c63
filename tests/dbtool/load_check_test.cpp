#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "dbtool/db_files.h"
#include "dbtool/load_check.h"
#include "hosts/web/tool_exports.h"
#include "tests/support/case_name.h"

namespace glyvanta::test_support {
namespace {

using Verdict = dbtool::LoadCheck::Verdict;

struct LoadCase {
    const char* name;
    std::string bytes;
    Verdict verdict;
    const char* reason;  // a part of the reason of a refusal
    std::uint64_t findings;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

// The first bytes of every PNG file: a 0x1A among them.
const std::string png_signature("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// Three records whose line ends are LF alone.
std::string line_feeds_alone() {
    std::string bytes;
    for (int k = 0; k < 3; ++k) bytes += teaching_record(static_cast<char>('a' + k), k).substr(0, 627) + "\n";
    return bytes;
}

// Three records, each with a cell that is no cell, as random bytes holding "=" read.
std::string every_record_faulty() {
    std::string bytes = three_records();
    for (int k = 0; k < 3; ++k) bytes[629 * k + 100] = 'x';
    return bytes;
}

std::vector<LoadCase> load_cases() {
    std::string cut = three_records();
    cut.resize(cut.size() - 100);
    std::string bad_cell = three_records();
    bad_cell[700] = 'x';
    return {
        {"as_teaching_writes_it", three_records(), Verdict::fine, "", 0},
        {"empty", "", Verdict::refuse, "no whole template record", 0},
        {"a_record_cut_short_alone", teaching_record('A', 1).substr(0, 300), Verdict::refuse,
         "no whole template record: 1 record, not whole", 1},
        {"a_png", png_signature + std::string(2000, '0'), Verdict::refuse, "0x1A at offset 6", 0},
        {"an_end_of_text_at_its_very_end", three_records() + "\x1a", Verdict::refuse, "0x1A at offset 1887", 0},
        {"a_0xff_in_a_cell", three_records().replace(900, 1, "\xff"), Verdict::refuse, "0xFF at offset 900", 0},
        {"a_cell_that_is_no_cell", bad_cell, Verdict::confirm, "", 1},
        {"its_last_record_cut_short", cut, Verdict::confirm, "", 1},
        {"line_ends_of_lf_alone", line_feeds_alone(), Verdict::confirm, "", 6},
        {"every_record_with_a_finding", every_record_faulty(), Verdict::refuse, "3 records, none of them whole", 3},
    };
}

class LoadCheckTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadCheckTest, SaysWhetherTheFileMayReplaceTheDatabase) {
    const LoadCase& c = GetParam();
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.bytes.data());
    const std::unique_ptr<char, decltype(&std::free)> text(glyvanta_check_load(bytes, c.bytes.size()), &std::free);
    ASSERT_NE(text, nullptr);
    const std::string json = text.get();
    const char* verdicts[] = {"fine", "confirm", "refuse"};
    const std::string verdict = std::string("\"verdict\":\"") + verdicts[static_cast<int>(c.verdict)] + "\"";
    EXPECT_NE(json.find(verdict), std::string::npos) << json;
    EXPECT_NE(json.find(c.reason), std::string::npos) << json;
    EXPECT_NE(json.find("\"findings\":" + std::to_string(c.findings) + ","), std::string::npos) << json;
}

INSTANTIATE_TEST_SUITE_P(Files, LoadCheckTest, ::testing::ValuesIn(load_cases()), CaseName());

TEST(LoadCheck, ShowsTheFirstFewFindingsAndCountsThemAll) {
    std::string bytes = three_records();
    for (std::size_t at = 10; at < 30; ++at) bytes[at] = 'x';
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    dbtool::LoadCheck check;
    ASSERT_TRUE(dbtool::check_before_loading(file, check));
    std::fclose(file);
    EXPECT_EQ(check.verdict, Verdict::confirm);
    EXPECT_EQ(check.findings, 20u);
    ASSERT_EQ(check.first_findings.size(), dbtool::shown_findings);
    EXPECT_EQ(check.first_findings[0],
              "offset 10: record 1, row 1 column 9: cell \"x\" is not \"0\", \"1\" or the zero byte");
    EXPECT_EQ(check.records, 3u);
}

// The records a file holds, and how many of them are whole templates.
TEST(LoadCheck, CountsTheWholeRecordsAmongThemAll) {
    std::string cut = three_records();
    cut.resize(cut.size() - 100);
    std::string one_bad = three_records();
    one_bad[700] = 'x';
    const struct {
        std::string bytes;
        std::uint64_t records, whole;
    } cases[] = {{three_records(), 3, 3},    {cut, 3, 2}, {one_bad, 3, 2}, {every_record_faulty(), 3, 0},
                 {line_feeds_alone(), 3, 3}, {"", 0, 0}};
    for (const auto& c : cases) {
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), file);
        dbtool::LoadCheck check;
        ASSERT_TRUE(dbtool::check_before_loading(file, check));
        std::fclose(file);
        EXPECT_EQ(check.records, c.records) << c.bytes.size() << " bytes";
        EXPECT_EQ(check.whole, c.whole) << c.bytes.size() << " bytes";
    }
}

TEST(LoadCheck, JsonEscapesQuotesAndControlBytes) {
    dbtool::LoadCheck check;
    check.first_findings = {"a \"quoted\" \\ and\ttab"};
    EXPECT_EQ(dbtool::load_check_json(check),
              "{\"verdict\":\"fine\",\"reason\":\"\",\"records\":0,\"whole\":0,\"findings\":0,"
              "\"first\":[\"a \\\"quoted\\\" \\\\ and\\u0009tab\"]}");
}

}  // namespace
}  // namespace glyvanta::test_support
