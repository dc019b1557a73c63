#include <random>
#include <vector>

#include "recog/database.h"
#include "tests/support/workbench_fixture.h"
#include "tests/recog/char_by_char.h"
#include "tests/support/temp_work_dir.h"
#include "tests/support/case_name.h"

namespace glyvanta::testing {
namespace {

const std::string zeros(625, '0');
const std::string ones(625, '1');
const std::string past_end(625, '\xFF');

std::string with(std::string s, std::size_t at, char c) {
    s[at] = c;
    return s;
}

// Every byte preceded by a CR.
std::string cr_before_each(const std::string& bytes) {
    std::string out;
    for (char c : bytes) out += std::string("\r") + c;
    return out;
}

struct Expected {
    char character;
    std::string cells;
};

struct FileCase {
    const char* name;
    std::string bytes;
    std::uint64_t count;
    std::vector<Expected> records;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

const std::string two = record_bytes('A', zeros) + record_bytes('7', ones);

const FileCase file_cases[] = {
    {"AsTeachingWritesIt", two, 2, {{'A', zeros}, {'7', ones}}},
    {"BareLineFeeds", record_bytes('A', zeros, "\n") + record_bytes('7', ones, "\n"), 2, {{'A', zeros}, {'7', ones}}},
    {"CrBeforeEveryByte", cr_before_each(two), 2, {{'A', zeros}, {'7', ones}}},
    {"CrRunsAnywhere",
     "\r\r\rA=\r" + zeros.substr(0, 300) + "\r\r" + zeros.substr(300) + "\r\r\r\n\r",
     1,
     {{'A', zeros}}},
    {"ZeroByteCellsOfAnEarlyTeaching",
     record_bytes('q', std::string(600, '\0') + ones.substr(0, 25)),
     1,
     {{'q', std::string(600, '\0') + ones.substr(0, 25)}}},
    // Everything behind a byte 0x1A is never seen, not even by the reading pass.
    {"EndOfTextBetweenRecords", record_bytes('A', zeros) + "\x1A" + record_bytes('7', ones), 1, {{'A', zeros}}},
    {"EndOfTextInsideARecord",
     record_bytes('A', zeros).substr(0, 302) + "\x1A" + record_bytes('A', zeros).substr(302),
     1,
     {{'A', zeros.substr(0, 300) + past_end.substr(300)}}},
    // A byte 0xFF ends the count, but the reading pass reads through it.
    {"SignedEndInACellStopsTheCount",
     record_bytes('A', with(zeros, 10, '\xFF')) + record_bytes('7', ones),
     1,
     {{'A', with(zeros, 10, '\xFF')}}},
    {"SignedEndFirst", "\xFF" + two, 0, {}},
    {"SignedEndAsLineEnd", "A=" + zeros + "\xFF" + record_bytes('7', ones), 1, {{'A', zeros}}},
    // Reads past the end give the byte 0xFF, for cells and for the character.
    {"LastRecordCutShort",
     record_bytes('A', zeros) + record_bytes('7', ones).substr(0, 300),
     2,
     {{'A', zeros}, {'7', ones.substr(0, 298) + past_end.substr(298)}}},
    {"SeparatorsOnly", "==", 2, {{'=', past_end}, {'\xFF', past_end}}},
    {"Empty", "", 0, {}},
    {"NoSeparator", "A" + zeros + "\r\n", 0, {}},
};

class DatabaseFile : public ::testing::TestWithParam<FileCase> {
protected:
    test_support::TempWorkDir dir_;
};

TEST_P(DatabaseFile, YieldsTheRecordsOfTheTextRules) {
    const FileCase& c = GetParam();
    write_bytes(database_file, c.bytes);

    std::FILE* stream = open_for_append(database_file);
    ASSERT_NE(stream, nullptr);
    std::uint64_t count = 0;
    {
        TextReader counting(stream);
        count = count_records(counting);
    }
    close_stream(stream);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(count, count_char_by_char(c.bytes));

    stream = open_for_reading(database_file);
    ASSERT_NE(stream, nullptr);
    TextReader reading(stream);
    TemplateRecord record;
    for (std::uint64_t n = 0; n < count && n < c.records.size(); ++n) {
        read_record(reading, record);
        EXPECT_EQ(record.character(), c.records[n].character) << "record " << n;
        EXPECT_EQ(std::string(record.cells(), 625), c.records[n].cells) << "record " << n;
    }
    close_stream(stream);
    EXPECT_EQ(read_bytes(database_file), c.bytes) << "reading changed the file";
}

INSTANTIATE_TEST_SUITE_P(Crafted, DatabaseFile, ::testing::ValuesIn(file_cases), test_support::CaseName());

// Records report where they stand in the file, for tools that point at them.
TEST(DatabaseRecords, KnowTheirByteOffsets) {
    test_support::TempWorkDir dir;
    const struct {
        std::string bytes;
        std::uint64_t begins[3];
        std::uint64_t ends[3];
    } cases[] = {
        {record_bytes('A', zeros) + record_bytes('B', ones) + record_bytes('C', zeros),
         {0, 629, 1258},
         {629, 1258, 1887}},
        {record_bytes('A', zeros, "\n") + record_bytes('B', ones, "\n") + record_bytes('C', zeros, "\n"),
         {0, 628, 1256},
         {628, 1256, 1884}},
        {record_bytes('A', zeros) + "\r" + record_bytes('B', ones) + record_bytes('C', zeros).substr(0, 100),
         {0, 629, 1259},
         {629, 1259, 1359}},
    };
    for (const auto& c : cases) {
        write_bytes(database_file, c.bytes);
        std::FILE* stream = open_for_reading(database_file);
        ASSERT_NE(stream, nullptr);
        TextReader in(stream);
        TemplateRecord record;
        for (int n = 0; n < 3; ++n) {
            read_record(in, record);
            EXPECT_EQ(record.begin, c.begins[n]) << "record " << n;
            EXPECT_EQ(record.end, c.ends[n]) << "record " << n;
        }
        std::fclose(stream);
    }
}

// Random files with many CRs, line feeds, separators, bytes 0x1A and 0xFF,
// long enough to cross the reader's buffer: the bulk reader gives exactly
// what reading one character at a time gives.
TEST(DatabaseRecords, BulkReadingEqualsReadingACharacterAtATime) {
    test_support::TempWorkDir dir;
    std::mt19937 random(20240611);
    const char alphabet[] = {'0', '1', '0', '1', '=', '\r', '\n', '\0', 'A', '\x1A', '\xFF'};
    for (int round = 0; round < 60; ++round) {
        const std::size_t length = random() % (round < 40 ? 3000 : 90000);
        // Rare bytes get rarer in the long files, so that they hold data behind them.
        const unsigned kinds = round < 40 ? 11 : (random() % 2 ? 9 : 10);
        std::string bytes;
        for (std::size_t k = 0; k < length; ++k) {
            bytes += random() % 4 == 0 ? alphabet[random() % kinds] : "01"[random() % 2];
            if (round >= 40 && k % 629 == 627) bytes += "\r\n";
        }
        write_bytes(database_file, bytes);
        const std::uint64_t expected_count = count_char_by_char(bytes);

        std::FILE* stream = open_for_append(database_file);
        ASSERT_NE(stream, nullptr);
        {
            TextReader counting(stream);
            ASSERT_EQ(count_records(counting), expected_count) << "round " << round;
        }
        close_stream(stream);
        // Read a few records past the count too: beyond the end they are all 0xFF.
        const auto expected = read_char_by_char(bytes, expected_count + 3);
        stream = open_for_reading(database_file);
        TextReader reading(stream);
        TemplateRecord record;
        for (std::size_t n = 0; n < expected.size(); ++n) {
            read_record(reading, record);
            ASSERT_EQ(record.character(), expected[n].character) << "round " << round << " record " << n;
            ASSERT_EQ(std::string(record.cells(), 625), expected[n].cells) << "round " << round << " record " << n;
        }
        close_stream(stream);
    }
}

// The pass before an append ends at a byte 0xFF as the counting pass does;
// Store's pass reads through it to the true end of the data.
TEST(DatabaseRecords, PassesToTheEndStopWhereTheirRulesSay) {
    test_support::TempWorkDir dir;
    const std::string bytes = std::string("A=\r\n") + "\xFF" + "==\r" + "\x1A" + "==";
    write_bytes("f", bytes);
    std::FILE* stream = open_for_reading("f");
    {
        TextReader in(stream);
        EXPECT_EQ(in.count_to_signed_end('='), 1u);
        EXPECT_EQ(in.offset(), 5u);
        EXPECT_EQ(in.get(), '=');
        in.skip_to_end();
        EXPECT_EQ(in.offset(), 8u);
        EXPECT_TRUE(in.at_end());
        EXPECT_EQ(in.get(), EOF);
    }
    std::fclose(stream);
}

}  // namespace
}  // namespace glyvanta::testing
