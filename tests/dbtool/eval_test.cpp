// glyvanta-db eval: leave-one-out recognition of the records, against small
// databases worked out by hand and against a plain model of the matching.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "dbtool/db_files.h"
#include "dbtool/eval.h"
#include "dbtool/mislabelled.h"
#include "dbtool/json_value.h"
#include "support/golden.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_work_dir.h"

namespace glyvanta::test_support {
namespace {

// A record of `character` whose cells are `cells`, filled up to 625 with `fill`.
std::string record(char character, std::string cells, char fill = '1') {
    cells.resize(625, fill);
    return std::string{character, '='} + cells + "\r\n";
}

// 625 cells: `first` times `a`, the rest `b`.
std::string cells_of(int first, char a, char b) { return std::string(first, a) + std::string(625 - first, b); }

const char* first_line_of(const std::string& text, std::string& line) {
    line = text.substr(0, text.find('\n'));
    return line.c_str();
}

struct EvalCase {
    const char* name;
    std::string database;
    std::vector<std::uint32_t> winners;  // per record, 0 for none
    std::vector<int> scores;
    std::vector<dbtool::Answer> answers;
    const char* first_line;
    const char* second_line;  // the no-match count
    const char* third_line;   // the left-out count or the lone record; "" for the table's gap
};

void PrintTo(const EvalCase& c, std::ostream* os) { *os << c.name; }

class EvalWorkedOut : public ::testing::TestWithParam<EvalCase> {};

TEST_P(EvalWorkedOut, GivesEachRecordTheWinnerRecognitionWouldGiveIt) {
    const EvalCase& c = GetParam();
    TempWorkDir dir;
    write_file("DataBase.dat", c.database);
    const dbtool::Evaluation evaluation = dbtool::evaluate_file("DataBase.dat");
    ASSERT_EQ(evaluation.records.size(), c.winners.size());
    for (std::size_t k = 0; k < c.winners.size(); ++k) {
        SCOPED_TRACE("record " + std::to_string(k + 1));
        EXPECT_EQ(evaluation.records[k].winner, c.winners[k]);
        EXPECT_EQ(evaluation.records[k].score, c.scores[k]);
        EXPECT_EQ(evaluation.records[k].answer(), c.answers[k]);
    }
    const ToolRun run = run_tool({"eval"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_GE(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0], c.first_line);
    EXPECT_EQ(lines[1], c.second_line);
    EXPECT_EQ(lines[2], c.third_line);
}

using dbtool::Answer;
const std::string all_ink = cells_of(625, '1', '1');

const EvalCase worked_cases[] = {
    // Three equal drawings: the first of the two others wins, whatever its character.
    {"tie_first_record_wins",
     record('A', all_ink) + record('B', all_ink) + record('A', all_ink),
     {2, 1, 1},
     {100, 100, 100},
     {Answer::other_character, Answer::other_character, Answer::own_character},
     "recognised as their own character: 1 of 3 records (33 %)",
     "no match, best score below 60 %: 0 records",
     ""},
    // For record 1, 623 and 624 equal cells both score 99: equal scores, so
    // the earlier record wins although the later one has more equal cells.
    {"tie_is_in_whole_per_cent",
     record('A', all_ink) + record('B', cells_of(623, '1', '0')) + record('A', cells_of(624, '1', '0')),
     {2, 1, 1},
     {99, 99, 99},
     {Answer::other_character, Answer::other_character, Answer::own_character},
     "recognised as their own character: 1 of 3 records (33 %)",
     "no match, best score below 60 %: 0 records",
     ""},
    // 375 equal cells score 60, the threshold.
    {"threshold_reached",
     record('A', all_ink) + record('A', cells_of(375, '1', '0')),
     {2, 1},
     {60, 60},
     {Answer::own_character, Answer::own_character},
     "recognised as their own character: 2 of 2 records (100 %)",
     "no match, best score below 60 %: 0 records",
     ""},
    // 374 score 59: "Unable to recognise the character".
    {"threshold_missed",
     record('A', all_ink) + record('A', cells_of(374, '1', '0')),
     {2, 1},
     {59, 59},
     {Answer::no_match, Answer::no_match},
     "recognised as their own character: 0 of 2 records (0 %)",
     "no match, best score below 60 %: 2 records",
     ""},
    // Zero bytes equal zero bytes: 400 of them and no other equal cell score 64.
    {"zero_bytes_are_equal_cells",
     record('A', cells_of(400, '\0', '1')) + record('A', cells_of(400, '\0', '0')),
     {2, 1},
     {64, 64},
     {Answer::own_character, Answer::own_character},
     "recognised as their own character: 2 of 2 records (100 %)",
     "no match, best score below 60 %: 0 records",
     ""},
    // A zero byte does not equal "0" or "1": 399 equal cells score 63 (not 100).
    {"zero_bytes_differ_from_ink_and_background",
     record('A', cells_of(226, '\0', '1')) + record('A', cells_of(226, '0', '1')),
     {2, 1},
     {63, 63},
     {Answer::own_character, Answer::own_character},
     "recognised as their own character: 2 of 2 records (100 %)",
     "no match, best score below 60 %: 0 records",
     ""},
    // Behind a byte 0x1A, two records recognition never sees; one of them
    // would have been the better match.
    {"records_behind_end_of_data_left_out",
     record('A', all_ink) + record('B', cells_of(400, '1', '0')) + "\x1a" + record('A', all_ink) + record('C', all_ink),
     {2, 1},
     {64, 64},
     {Answer::other_character, Answer::other_character},
     "recognised as their own character: 0 of 2 records (0 %)",
     "no match, best score below 60 %: 0 records",
     "left out, as recognition never sees them: 2 records (2 behind a byte 0x1A, 0 past the record count)"},
    // A byte 0xFF ends the count after record 2, whose cell it is: record 3
    // is never compared.  Record 2's 0xFF cell equals nothing.
    {"records_past_the_count_left_out",
     record('A', all_ink) + record('A', "\xff") + record('A', all_ink),
     {2, 1},
     {99, 99},
     {Answer::own_character, Answer::own_character},
     "recognised as their own character: 2 of 2 records (100 %)",
     "no match, best score below 60 %: 0 records",
     "left out, as recognition never sees them: 1 record (0 behind a byte 0x1A, 1 past the record count)"},
    // Cells of other bytes are equal where the bytes are equal.
    {"other_bytes_equal_only_themselves",
     record('A', cells_of(300, 'x', '\0')) + record('A', cells_of(300, 'x', '1')) +
         record('B', cells_of(300, 'y', '\0')),
     {3, 1, 1},
     {52, 48, 52},
     {Answer::no_match, Answer::no_match, Answer::no_match},
     "recognised as their own character: 0 of 3 records (0 %)",
     "no match, best score below 60 %: 3 records",
     ""},
    {"single_record_has_nothing_to_compare_with",
     record('A', all_ink),
     {0},
     {0},
     {Answer::nothing_to_compare},
     "recognised as their own character: 0 of 1 records (0 %)",
     "no match, best score below 60 %: 0 records",
     "nothing to compare with: record 1 is the only record"},
};

INSTANTIATE_TEST_SUITE_P(Databases, EvalWorkedOut, ::testing::ValuesIn(worked_cases), CaseName());

TEST(Eval, EmptyDatabaseRecognisesNothing) {
    TempWorkDir dir;
    write_file("DataBase.dat", "");
    const ToolRun run = run_tool({"eval"});
    EXPECT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out,
              "recognised as their own character: 0 of 0 records (0 %)\n"
              "no match, best score below 60 %: 0 records\n");
}

// Five A alike and six B alike recognise each other.  Record 12, taught as
// B, is drawn as the A are: like five records of another character and none
// of its own six others, a suspect.  The lone C is recognised as B, and is
// no suspect: its character has no other record to tell how it is drawn.
std::string suspect_database() {
    const std::string a = record('A', all_ink);
    const std::string b = record('B', cells_of(625, '0', '0'));
    return a + a + a + a + a + b + b + b + b + b + b + record('B', all_ink) + record('C', cells_of(625, '0', '0'));
}

TEST(Eval, NamesTheSuspectsTheCharactersToTeachNextAndTheRemoveThatTakesThemBack) {
    TempWorkDir dir;
    write_file("my db.dat", suspect_database());
    const ToolRun run = run_tool({"eval", "my db.dat"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    const std::string expected_tail =
        "most frequent confusions (character -> answer: records)\n"
        "  B -> A: 1\n"
        "  C -> B: 1\n"
        "\n"
        "teach next: the characters recognised least, C (0 % of 1), B (85 % of 7)\n"
        "\n"
        "suspects: records that look taught under the wrong character (like records of\n"
        "another character, and like none of their own)\n"
        "record  character  looks like  own best  other best\n"
        "    12  B          A                  0         100\n"
        "\n"
        "to take them back (glyvanta-db sheet --eval marks them red; look first):\n"
        "  glyvanta-db remove 12 'my db.dat'\n";
    ASSERT_GE(run.out.size(), expected_tail.size());
    EXPECT_EQ(run.out.substr(run.out.size() - expected_tail.size()), expected_tail) << run.out;
    EXPECT_NE(run.out.find("\ncharacter  records  recognised  no match  most frequent wrong answer\n"
                           "A                5           5         0  -\n"
                           "B                7           6         0  A (1)\n"
                           "C                1           0         0  B (1)\n"),
              std::string::npos)
        << run.out;
}

TEST(Eval, NoSuspectsAndNothingToTeachNextWhenEveryRecordIsRecognised) {
    TempWorkDir dir;
    write_file("DataBase.dat", record('A', all_ink) + record('A', all_ink));
    const ToolRun run = run_tool({"eval"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out.find("teach next"), std::string::npos) << run.out;
    const std::string tail = "\nno suspects: no record looks taught under the wrong character\n";
    EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail) << run.out;
}

TEST(Eval, JsonHoldsWhatTheTextSays) {
    TempWorkDir dir;
    write_file("DataBase.dat", suspect_database() + "\x1a" + record('D', all_ink));
    const ToolRun run = run_tool({"eval", "--json"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    JsonValue json;
    ASSERT_NO_THROW(json = parse_json(run.out)) << run.out;
    EXPECT_EQ(json["file"].string, "DataBase.dat");
    EXPECT_EQ(json["records"].number, 13);
    EXPECT_EQ(json["recognised"].number, 11);
    EXPECT_EQ(json["percent"].number, 84);
    EXPECT_EQ(json["no_match"].number, 0);
    EXPECT_EQ(json["nothing_to_compare"].number, 0);
    EXPECT_EQ(json["left_out"]["records"].number, 1);
    EXPECT_EQ(json["left_out"]["behind_end_of_data"].number, 1);
    ASSERT_EQ(json["characters"].array.size(), 3u);
    EXPECT_EQ(json["characters"][1]["character"].string, "B");
    EXPECT_EQ(json["characters"][1]["records"].number, 7);
    EXPECT_EQ(json["characters"][1]["most_frequent_wrong_answer"].string, "A");
    EXPECT_EQ(json["characters"][1]["wrong_answers"].number, 1);
    ASSERT_EQ(json["confusions"].array.size(), 2u);
    EXPECT_EQ(json["confusions"][0]["character"].string, "B");
    EXPECT_EQ(json["confusions"][0]["answer"].string, "A");
    EXPECT_EQ(json["confusions"][0]["records"].number, 1);
    ASSERT_EQ(json["teach_next"].array.size(), 2u);
    EXPECT_EQ(json["teach_next"][0]["character"].string, "C");
    EXPECT_EQ(json["teach_next"][1]["percent"].number, 85);
    ASSERT_EQ(json["suspects"].array.size(), 1u);
    EXPECT_EQ(json["suspects"][0]["record"].number, 12);
    EXPECT_EQ(json["suspects"][0]["looks_like"].string, "A");
    EXPECT_EQ(json["suspects"][0]["own_score"].number, 0);
    EXPECT_EQ(json["suspects"][0]["other_score"].number, 100);
    ASSERT_EQ(json["remove"].array.size(), 1u);
    EXPECT_EQ(json["remove_command"].string, "glyvanta-db remove 12 DataBase.dat");
}

TEST(Eval, JsonEscapesCharactersThatAreNoText) {
    TempWorkDir dir;
    write_file("DataBase.dat", record('"', all_ink) + record('\x80', all_ink));
    const ToolRun run = run_tool({"eval", "--json"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    JsonValue json;
    ASSERT_NO_THROW(json = parse_json(run.out)) << run.out;
    EXPECT_EQ(json["characters"][0]["character"].string, "\"");
    EXPECT_EQ(json["characters"][1]["character"].string, "\x80");
    EXPECT_EQ(json["confusions"][0]["character"].string, "\"");
    EXPECT_EQ(json["confusions"][0]["answer"].string, "\x80");
}

// ---- against a plain model of the matching -----------------------------------------

struct ModelAnswer {
    std::uint32_t winner;
    int score;
    bool recognised;
};

// Recognition as plainly as it can be written: for each drawing, every
// template's 625 cells compared byte by byte, the score ⌊4 × equal / 25⌋, the
// first highest score winning, recognised at 60 and the same character.
// With `leave_one_out` the drawings are the templates, none compared with
// itself.
std::vector<ModelAnswer> model_of(const std::vector<std::string>& drawings, const std::vector<std::string>& templates,
                                  bool leave_one_out) {
    std::vector<ModelAnswer> answers;
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        ModelAnswer best{0, -1, false};
        for (std::size_t j = 0; j < templates.size(); ++j) {
            if (leave_one_out && j == i) continue;
            int equal = 0;
            for (std::size_t cell = 2; cell < 627; ++cell) equal += drawings[i][cell] == templates[j][cell];
            const int score = 4 * equal / 25;
            if (score > best.score) best = {static_cast<std::uint32_t>(j + 1), score, false};
        }
        best.recognised = best.score >= 60 && templates[best.winner - 1][0] == drawings[i][0];
        answers.push_back(best);
    }
    return answers;
}

// Drawings of 12 characters, each a variation of one shape, and records that
// vary their character's drawing: ink, background, zero bytes and a few
// cells of other bytes, near enough for scores around the threshold.  In a
// `damaged` database every fifth record holds other bytes in its first 40
// cells, where they meet those of other such records.
std::vector<std::string> random_records(unsigned seed, std::size_t count, bool damaged) {
    std::mt19937 random(seed);
    const std::string characters = "0123456789Aa";
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::string shape(625, '0');
    for (char& cell : shape) cell = chance(random) < 0.5 ? '1' : '0';
    std::vector<std::string> drawings;
    for (std::size_t k = 0; k < characters.size(); ++k) {
        std::string drawing = shape;
        for (char& cell : drawing)
            if (chance(random) < 0.02) cell = cell == '1' ? '0' : '1';
        drawings.push_back(drawing);
    }
    std::vector<std::string> records;
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t c = random() % characters.size();
        std::string cells = drawings[c];
        for (char& cell : cells) {
            const double roll = chance(random);
            if (roll < 0.10)
                cell = '1';
            else if (roll < 0.20)
                cell = '0';
            else if (roll < 0.33)
                cell = '\0';
        }
        if (damaged && n % 5 == 0)
            for (std::size_t cell = 0; cell < 40; ++cell) cells[cell] = "xy?"[random() % 3];
        if (n % 50 == 7) cells[random() % 625] = 'x';
        if (n % 70 == 3) cells[random() % 625] = '\x80';
        records.push_back(record(characters[c], cells));
    }
    return records;
}

class EvalModel : public ::testing::TestWithParam<bool> {};

TEST_P(EvalModel, AgreesWithPlainMatchingOnARandomDatabase) {
    TempWorkDir dir;
    const std::vector<std::string> records = random_records(2026, 400, GetParam());
    std::string bytes;
    for (const std::string& r : records) bytes += r;
    write_file("DataBase.dat", bytes);
    const std::vector<ModelAnswer> model = model_of(records, records, true);
    std::uint64_t recognised = 0;
    for (const ModelAnswer& answer : model) recognised += answer.recognised;
    // The database is one that tells right from wrong.
    ASSERT_GT(recognised, 40u);
    ASSERT_LT(recognised, 360u);

    for (const unsigned threads : {1u, 5u}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const dbtool::Evaluation evaluation = dbtool::evaluate_file("DataBase.dat", threads);
        ASSERT_EQ(evaluation.records.size(), records.size());
        for (std::size_t k = 0; k < records.size(); ++k) {
            ASSERT_EQ(evaluation.records[k].winner, model[k].winner) << "record " << k + 1;
            ASSERT_EQ(evaluation.records[k].score, model[k].score) << "record " << k + 1;
            ASSERT_EQ(evaluation.records[k].recognised(), model[k].recognised) << "record " << k + 1;
        }
        EXPECT_EQ(evaluation.recognised, recognised);
    }
    std::string line;
    EXPECT_STREQ(first_line_of(run_tool({"eval"}).out, line),
                 ("recognised as their own character: " + std::to_string(recognised) + " of 400 records (" +
                  std::to_string(recognised * 100 / 400) + " %)")
                     .c_str());
}

INSTANTIATE_TEST_SUITE_P(Databases, EvalModel, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& database) {
    return database.param ? "damaged" : "taught";
});

// Each record's neighbourhood as plainly as it can be written: the cells
// counted equal as the planes count them (a zero byte, ink, background, any
// other byte), the best of its own character and of others, the first of
// the best others' character, and, when that scores 4 points more than its
// own, the 32nd best count of all the others (-1 with fewer).  Of 40 characters and
// unlike each other, so that the nearest of a record's own often stands
// behind the 32 nearest, and some hold cells of other bytes.
TEST(EvalNeighbourhoods, AgreeWithPlainCountingOnARandomDatabase) {
    std::mt19937 random(2028);
    std::vector<std::string> records;
    for (int n = 0; n < 300; ++n) {
        std::string r{static_cast<char>('0' + random() % 40), '='};
        for (int cell = 0; cell < 625; ++cell) r += "0001111\0x"[random() % 9];
        records.push_back(r);
    }
    dbtool::TemplatePlanes planes;
    for (const std::string& r : records) planes.add(r[0], r.data() + 2);
    const auto kind = [](char c) { return c == '\0' ? 0 : c == '1' ? 1 : c == '0' ? 2 : 3; };
    const dbtool::Evaluation evaluation = dbtool::evaluate(planes, 3);
    for (std::size_t i = 0; i < records.size(); ++i) {
        dbtool::Neighbourhood expected;
        std::vector<int> counts;
        for (std::size_t j = 0; j < records.size(); ++j) {
            if (j == i) continue;
            int equal = 0;
            for (std::size_t cell = 2; cell < 627; ++cell) equal += kind(records[i][cell]) == kind(records[j][cell]);
            counts.push_back(equal);
            const auto count = static_cast<std::int16_t>(equal);
            if (records[j][0] == records[i][0]) {
                expected.own = std::max(expected.own, count);
            } else if (count > expected.other) {
                expected.other = count;
                expected.nearest_other = records[j][0];
            }
        }
        std::sort(counts.rbegin(), counts.rend());
        const bool looked = 4 * expected.other / 25 - 4 * expected.own / 25 >= 4 && expected.other > expected.own;
        if (looked && counts.size() >= dbtool::Neighbourhood::shortlist)
            expected.last = static_cast<std::int16_t>(counts[dbtool::Neighbourhood::shortlist - 1]);
        const dbtool::Neighbourhood& near = evaluation.neighbourhoods[i];
        ASSERT_EQ(near.own, expected.own) << "record " << i + 1;
        ASSERT_EQ(near.other, expected.other) << "record " << i + 1;
        ASSERT_EQ(near.nearest_other, expected.nearest_other) << "record " << i + 1;
        ASSERT_EQ(near.last, expected.last) << "record " << i + 1;
    }
}

std::string bytes_of(const std::vector<std::string>& records, std::size_t first, std::size_t last) {
    std::string bytes;
    for (std::size_t k = first; k < last; ++k) bytes += records[k];
    return bytes;
}

class TestModel : public ::testing::TestWithParam<bool> {};

// glyvanta-db test recognises each drawing against every template as the
// plain model does: its first line, and each failed drawing's score and
// nearest template.
TEST_P(TestModel, AgreesWithPlainMatchingOnRandomDrawings) {
    TempWorkDir dir;
    const std::vector<std::string> records = random_records(2027, 600, GetParam());
    const std::vector<std::string> templates(records.begin(), records.begin() + 250);
    const std::vector<std::string> drawings(records.begin() + 250, records.end());
    write_file("DataBase.dat", bytes_of(records, 0, 250));
    write_file("drawings.dat", bytes_of(records, 250, records.size()));
    const std::vector<ModelAnswer> model = model_of(drawings, templates, false);
    std::uint64_t recognised = 0;
    for (const ModelAnswer& answer : model) recognised += answer.recognised;
    ASSERT_GT(recognised, 40u);
    ASSERT_LT(recognised, 310u);

    std::string line;
    EXPECT_STREQ(first_line_of(run_tool({"test", "drawings.dat"}).out, line),
                 ("recognised as their own character: " + std::to_string(recognised) + " of 350 drawings (" +
                  std::to_string(recognised * 100 / 350) + " %)")
                     .c_str());
    const ToolRun run = run_tool({"test", "--json", "drawings.dat", "DataBase.dat"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    JsonValue json;
    ASSERT_NO_THROW(json = parse_json(run.out)) << run.out;
    EXPECT_EQ(json["recognised"].number, static_cast<double>(recognised));
    std::size_t failed = 0;
    for (std::size_t k = 0; k < model.size(); ++k) {
        if (model[k].recognised) continue;
        ASSERT_LT(failed, json["failed"].array.size());
        const JsonValue& f = json["failed"][failed++];
        ASSERT_EQ(f["drawing"].number, static_cast<double>(k + 1));
        EXPECT_EQ(f["score"].number, model[k].score) << "drawing " << k + 1;
        EXPECT_EQ(f["nearest"].number, model[k].winner) << "drawing " << k + 1;
    }
    EXPECT_EQ(failed, json["failed"].array.size());
}

INSTANTIATE_TEST_SUITE_P(Drawings, TestModel, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& drawings) {
    return drawings.param ? "damaged" : "taught";
});

// Drawings of A, B and 7 against templates of A and B: a drawing of 7 has no
// template of its own; one B is recognised as A.
const std::string test_templates = record('A', all_ink) + record('B', cells_of(0, '1', '0'));
const std::string test_drawings = record('A', cells_of(600, '1', '0')) + record('B', cells_of(400, '1', '0')) +
                                  record('B', cells_of(10, '1', '0')) + record('7', cells_of(300, '1', '0'));

TEST(Test, ReportsAsEvalDoesAndNamesTheDrawingsThatFailed) {
    TempWorkDir dir;
    write_file("DataBase.dat", test_templates);
    write_file("new.dat", test_drawings);
    const ToolRun run = run_tool({"test", "new.dat"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(run.out,
              "recognised as their own character: 2 of 4 drawings (50 %)\n"
              "no match, best score below 60 %: 1 drawing\n"
              "\n"
              "character  drawings  recognised  no match  most frequent wrong answer\n"
              "7                 1           0         1  -\n"
              "A                 1           1         0  -\n"
              "B                 2           1         0  A (1)\n"
              "\n"
              "most frequent confusions (character -> answer: drawings)\n"
              "  B -> A: 1\n"
              "\n"
              "teach next: the characters recognised least, 7 (0 % of 1), B (50 % of 2)\n"
              "\n"
              "drawings that failed (drawing, its character, what Recognize answers)\n"
              "drawing  character  answer                 score  nearest record\n"
              "      2  B          A                         64  1 (A)\n"
              "      4  7          no match                  52  2 (B)\n"
              "\n"
              "teach next: these drawings (glyvanta-db test --sheet OUT draws them)\n");
}

TEST(Test, SheetDrawsTheDrawingsThatFailedWithTheirNumbers) {
    TempWorkDir dir;
    write_file("DataBase.dat", test_templates);
    write_file("new.dat", test_drawings);
    const ToolRun run = run_tool({"test", "--sheet", "failed.png", "new.dat"});
    ASSERT_EQ(run.status, dbtool::status_ok) << run.err;
    EXPECT_EQ(lines_of(run.out).back(), "failed.png: 2 records: 2 4") << run.out;
    EXPECT_TRUE(file_matches_golden("failed.png", "test_failed_sheet"));
    EXPECT_EQ(read_file("new.dat"), test_drawings);
    EXPECT_EQ(read_file("DataBase.dat"), test_templates);
}

TEST(Test, RefusesEmptyFilesAndASheetOverEitherFile) {
    TempWorkDir dir;
    write_file("DataBase.dat", test_templates);
    write_file("new.dat", test_drawings);
    write_file("empty.dat", "");
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"test", "empty.dat"}, "glyvanta-db: empty.dat: holds no drawing to recognise\n"},
        {{"test", "new.dat", "empty.dat"},
         "glyvanta-db: empty.dat: holds no record (Recognize says \"Database empty\")\n"},
        {{"test", "--sheet", "new.dat", "new.dat"},
         "glyvanta-db: sheet: the PNG file new.dat would overwrite the database new.dat\n"},
        {{"test", "--sheet", "DataBase.dat", "new.dat"},
         "glyvanta-db: sheet: the PNG file DataBase.dat would overwrite the database DataBase.dat\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = run_tool(c.args);
        EXPECT_EQ(run.status, 2) << c.error;
        EXPECT_EQ(run.err, c.error);
    }
    EXPECT_EQ(read_file("new.dat"), test_drawings);
    EXPECT_EQ(read_file("DataBase.dat"), test_templates);
}

// With one record there is nothing to compare, but the text shows its
// character's row as the JSON does.
TEST(Eval, OneRecordHasItsRowInTheTextAsInTheJson) {
    TempWorkDir dir;
    write_file("DataBase.dat", record('A', all_ink));
    const ToolRun text = run_tool({"eval"});
    const ToolRun json_run = run_tool({"eval", "--json"});
    ASSERT_EQ(text.status, dbtool::status_ok) << text.err;
    JsonValue json;
    ASSERT_NO_THROW(json = parse_json(json_run.out)) << json_run.out;
    ASSERT_EQ(json["characters"].array.size(), 1u);
    EXPECT_EQ(json["characters"][0]["records"].number, 1);
    EXPECT_NE(text.out.find("\ncharacter  records  recognised  no match  most frequent wrong answer\n"
                            "A                1           0         0  -\n"),
              std::string::npos)
        << text.out;
}

}  // namespace
}  // namespace glyvanta::test_support
