// glyvanta-db eval and test: how well the templates recognise each other,
// or a file of drawings, reported in text or as one JSON object.  Both share
// the report: the first line, the table per character, the confusions and
// the characters to teach next; eval adds the suspects, test the drawings
// that failed.
#include <algorithm>
#include <map>
#include <string>

#include "dbtool/commands.h"
#include "dbtool/database_reader.h"
#include "dbtool/eval.h"
#include "dbtool/sheet.h"
#include "dbtool/mislabelled.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

// Turns an Evaluation, the per-record answers of a recognition run, into a printed report. Control
// starts in run_eval or run_test, which obtain the Evaluation; report_of then makes one pass over
// its records and gathers everything the printers need into a Report. The text and JSON printers
// read that Report and the Evaluation's own totals and change neither, so a figure that both forms
// show is worked out once. Record numbers count from 1 throughout, so each lookup into a vector
// takes n - 1. The end of the file builds the help text and the command entry, in an order that
// matters.
constexpr std::size_t teach_next = 3;  // characters named to teach next

// One row of the table, for the records whose own character is the same. The records are split
// among recognised, no_match and the counts in wrong_answers; a record that had nothing to be
// compared with is counted in `records` alone.
struct CharacterLine {
    std::uint64_t records = 0;
    std::uint64_t recognised = 0;
    std::uint64_t no_match = 0;
    // Keyed by unsigned char, so that bytes from 0x80 up sort after the ASCII ones whether or not
    // char is signed.
    std::map<unsigned char, std::uint64_t> wrong_answers;
    // Truncated, not rounded: 2 of 3 gives 200 / 3 = 66. A row without records gives 0 instead of
    // dividing by zero.
    std::uint64_t percent() const { return records == 0 ? 0 : recognised * 100 / records; }
};

// Directed: A answered as B and B answered as A are two separate confusions, each with its own
// count.
struct Confusion {
    char truth;
    char answer;
    std::uint64_t count;
};

// What the report shows of a record that suspects() named. Both scores are percentages, converted
// by match_percentage from the equal cells that the record's Neighbourhood holds.
struct Suspect {
    std::uint32_t record;  // from 1
    char character;
    char looks_like;           // the character of the nearest record of another
    std::int16_t own_score;    // the score of the nearest record of its own character
    std::int16_t other_score;  // and of the nearest of another
};

// Everything the report shows, worked out from the evaluation.  `noun` is
// what was recognised: "record" (eval) or "drawing" (test).
struct Report {
    // Goes into headings and JSON member names as well, with an "s" added, so it has to be a word
    // with a regular plural.
    std::string noun;
    std::uint64_t records = 0;
    std::uint64_t percent = 0;
    std::map<unsigned char, CharacterLine> characters;
    std::vector<Confusion> confusions;     // most frequent first, at most `confusions_listed`
    std::vector<unsigned char> next;       // recognised least first, at most `teach_next`
    std::vector<Suspect> suspects;         // in file order (eval)
    // Holds the same records as `suspects`, in the same order; kept as bare numbers for the remove
    // command.
    std::vector<std::uint32_t> to_remove;  // the suspects' numbers
    // Filled for eval too, since report_of serves both commands, but only the printers of test and
    // its sheet read it.
    std::vector<std::uint32_t> failed;     // the drawings not recognised, from 1 (test)

    // The count with its noun, singular for one alone: "1 record", "0 records", "2 records".
    std::string nouns(std::uint64_t n) const { return std::to_string(n) + " " + noun + (n == 1 ? "" : "s"); }
};

// The characters recognised least, by their share recognised, then the
// most records failed; those recognised every time are left out.
std::vector<unsigned char> recognised_least(const std::map<unsigned char, CharacterLine>& characters) {
    // Gathered in the map's order, ascending by character; the stable sort below keeps that order
    // between characters that tie on both share and records.
    std::vector<unsigned char> least;
    for (const auto& [character, line] : characters)
        if (line.recognised < line.records) least.push_back(character);
    // Shares are compared by cross-multiplying, so no rounding can make two different shares look
    // equal: for 1 of 2 against 2 of 3, 1 × 3 = 3 is less than 2 × 2 = 4, and the first comes
    // earlier. At equal shares more records mean more failures: 5 of 10 comes before 2 of 4, with
    // 5 failed against 2.
    std::stable_sort(least.begin(), least.end(), [&](unsigned char a, unsigned char b) {
        const CharacterLine& x = characters.at(a);
        const CharacterLine& y = characters.at(b);
        // x.recognised / x.records < y.recognised / y.records, exactly.
        if (x.recognised * y.records != y.recognised * x.records)
            return x.recognised * y.records < y.recognised * x.records;
        return x.records > y.records;
    });
    // Only ever shortens: with fewer than teach_next characters in the list, resizing would pad it
    // with zero bytes that are no character of the report.
    if (least.size() > teach_next) least.resize(teach_next);
    return least;
}

// The report's count of what was recognised, which its first line tells.
Report report_head(const Evaluation& evaluation, const std::string& noun) {
    // Takes the total from the Evaluation's own count, so its `recognised` must be filled in
    // before this is called. The rest of the Report stays empty, which is enough for first_line.
    Report report;
    report.noun = noun;
    report.records = evaluation.records.size();
    // Truncated, so 100 appears only when every record was recognised: 199 of 200 gives 99. An
    // empty evaluation gives 0.
    report.percent = report.records == 0 ? 0 : evaluation.recognised * 100 / report.records;
    return report;
}

// Works out the whole Report in three steps: one pass that fills the rows, the failures and the
// confusion counts; then the rankings, which need those counts complete; then the suspects, read
// from the neighbourhoods. `noun` changes only the wording, not what is counted.
Report report_of(const Evaluation& evaluation, const std::string& noun) {
    Report report = report_head(evaluation, noun);
    std::map<std::pair<unsigned char, unsigned char>, std::uint64_t> confusions;
    for (std::size_t k = 0; k < evaluation.records.size(); ++k) {
        const RecordEvaluation& record = evaluation.records[k];
        // operator[] makes the row when a character is first met, and the next line counts the
        // record in it, so every row in the map has at least one record.
        CharacterLine& line = report.characters[static_cast<unsigned char>(record.character)];
        ++line.records;
        // Comes before the check of the winner, so that a record with nothing to compare it with
        // counts as failed too.
        if (!record.recognised()) report.failed.push_back(static_cast<std::uint32_t>(k + 1));
        // Without a winner there is no answer to sort: such a record is neither a no match nor a
        // confusion, and must not reach the last branch below, which would count character 0 as
        // its wrong answer.
        if (record.winner == 0) continue;
        const char answer = record.winner_character;
        if (record.answer() == Answer::own_character) {
            ++line.recognised;
        } else if (record.answer() == Answer::no_match) {
            ++line.no_match;
        } else {
            // Counted twice on purpose: here under the record's own character, for its row's most
            // frequent wrong answer, and in `confusions` for the ranking across all characters.
            ++line.wrong_answers[static_cast<unsigned char>(answer)];
            ++confusions[{static_cast<unsigned char>(record.character), static_cast<unsigned char>(answer)}];
        }
    }

    for (const auto& [pair, count] : confusions)
        report.confusions.push_back({static_cast<char>(pair.first), static_cast<char>(pair.second), count});
    // Most frequent first; equal counts in character order (the map's).
    std::stable_sort(report.confusions.begin(), report.confusions.end(),
                     [](const Confusion& a, const Confusion& b) { return a.count > b.count; });
    // Cuts the ranking only. The rows keep all their wrong answers, so a confusion dropped here
    // can still show in the table.
    if (report.confusions.size() > confusions_listed) report.confusions.resize(confusions_listed);
    report.next = recognised_least(report.characters);

    // Numbers from 1. The neighbourhoods behind them are filled by leave-one-out alone, with one
    // entry for each record, which is what lets n - 1 index both vectors below.
    report.to_remove = suspects(evaluation);
    for (const std::uint32_t n : report.to_remove) {
        const Neighbourhood& near = evaluation.neighbourhoods[n - 1];
        report.suspects.push_back({n, evaluation.records[n - 1].character, near.nearest_other,
                                   match_percentage(near.own), match_percentage(near.other)});
    }
    return report;
}

// The most frequent wrong answer of a character and how often; none when it has none.
std::pair<int, std::uint64_t> most_frequent(const std::map<unsigned char, std::uint64_t>& answers) {
    // The keys run from 0 to 255, so -1 in an int can't be mistaken for a character; callers test
    // for a negative answer.
    std::pair<int, std::uint64_t> most{-1, 0};
    // A later answer has to be strictly more frequent to take over, so among equals the lowest
    // character wins: with B twice and D twice the result is B, 2.
    for (const auto& [answer, count] : answers)
        if (count > most.second) most = {answer, count};
    return most;
}

// A file name as a POSIX shell reads it back: as it is when it holds only
// safe characters, else in single quotes.  A name that begins with "-" comes
// after "--".
std::string shell_word(const std::string& word) {
    // The empty name is excluded because it would vanish from the command line; quoted, it becomes
    // '' and stays an argument.
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789._/+-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote in the name closes the quoting, adds
    // an escaped quote and opens it again: a'b becomes 'a'\''b'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The command to paste into a shell. Quoting doesn't stop a leading "-" from being read as an
// option, so such a name is set apart by "--": for -x.db the line ends in " -- -x.db". Callers
// leave the command out when there is nothing to remove.
std::string remove_line(const Report& report, const std::string& file) {
    const std::string separator = !file.empty() && file[0] == '-' ? " -- " : " ";
    return "glyvanta-db remove " + numbers_and_ranges(report.to_remove) + separator + shell_word(file);
}

// ---- text ------------------------------------------------------------------------

std::string first_line(const Evaluation& evaluation, const Report& report) {
    return "recognised as their own character: " + std::to_string(evaluation.recognised) + " of " +
           std::to_string(report.records) + " " + report.noun + "s (" + std::to_string(report.percent) + " %)";
}

// The no-match total is the Evaluation's own count, not a sum over the rows.
void print_head(const Evaluation& evaluation, const Report& report, std::ostream& out) {
    out << first_line(evaluation, report) << '\n';
    out << "no match, best score below " << recognition_threshold << " %: " << report.nouns(evaluation.no_match)
        << '\n';
}

void print_table(const Report& report, std::ostream& out) {
    out << "\ncharacter  " << report.noun << "s  recognised  no match  most frequent wrong answer\n";
    // As wide as the heading above it, the noun with its "s": 7 for "records", 8 for "drawings".
    // It's an int because the * in the format takes one.
    const int width = static_cast<int>(report.noun.size()) + 1;
    for (const auto& [character, line] : report.characters) {
        const auto [answer, count] = most_frequent(line.wrong_answers);
        const std::string wrong = answer < 0
                                      ? "-"
                                      : shown_character(static_cast<char>(answer)) + " (" + std::to_string(count) + ")";
        // The casts make the arguments match %llu on every platform, as std::uint64_t is unsigned
        // long on some. The strings behind c_str() are temporaries that live until the end of this
        // statement, long enough for format to read them.
        out << format("%-9s  %*llu  %10llu  %8llu  %s\n", shown_character(static_cast<char>(character)).c_str(), width,
                      static_cast<unsigned long long>(line.records), static_cast<unsigned long long>(line.recognised),
                      static_cast<unsigned long long>(line.no_match), wrong.c_str());
    }
}

// Lists what report_of kept, at most confusions_listed of them. An empty list does mean no
// confusion at all, as the cut there never empties it while there are some.
void print_confusions(const Report& report, std::ostream& out) {
    if (report.confusions.empty()) {
        out << "\nno confusions: no " << report.noun << " is recognised as another character\n";
        return;
    }
    out << "\nmost frequent confusions (character -> answer: " << report.noun << "s)\n";
    for (const Confusion& c : report.confusions)
        out << "  " << shown_character(c.truth) << " -> " << shown_character(c.answer) << ": " << c.count << '\n';
}

void print_teach_next(const Report& report, std::ostream& out) {
    // Empty when each character was recognised every time; the section is then dropped without a
    // word, unlike the confusions and suspects, which say that there are none.
    if (report.next.empty()) return;
    out << "\nteach next: the characters recognised least,";
    for (std::size_t k = 0; k < report.next.size(); ++k) {
        const CharacterLine& line = report.characters.at(report.next[k]);
        out << (k == 0 ? " " : ", ") << shown_character(static_cast<char>(report.next[k])) << " (" << line.percent()
            << " % of " << line.records << ")";
    }
    out << "\n";
}

// The remove command is printed only below a list of suspects, so it always names at least one
// record.
void print_suspects(const Report& report, const std::string& file, std::ostream& out) {
    if (report.suspects.empty()) {
        out << "\nno suspects: no record looks taught under the wrong character\n";
        return;
    }
    out << "\nsuspects: records that look taught under the wrong character (like records of\n"
           "another character, and like none of their own)\n";
    out << "record  character  looks like  own best  other best\n";
    for (const Suspect& s : report.suspects)
        out << format("%6lu  %-9s  %-10s  %8d  %10d\n", static_cast<unsigned long>(s.record),
                      shown_character(s.character).c_str(), shown_character(s.looks_like).c_str(), s.own_score,
                      s.other_score);
    out << "\nto take them back (glyvanta-db sheet --eval marks them red; look first):\n  " << remove_line(report, file)
        << '\n';
}

// The order of the checks decides how much is printed: with no records it stops after the totals
// and the left-out line, as the tables would be empty; a single record gets its note and then the
// usual sections.
void print_eval_text(const Evaluation& evaluation, const Report& report, const std::string& file, std::ostream& out) {
    print_head(evaluation, report, out);
    if (evaluation.left_out() > 0)
        out << "left out, as recognition never sees them: " << records_phrase(evaluation.left_out()) << " ("
            << evaluation.behind_end_of_data << " behind a byte 0x1A, " << evaluation.past_count
            << " past the record count)\n";
    if (report.records == 1) out << "nothing to compare with: record 1 is the only record\n";
    if (report.records == 0) return;
    print_table(report, out);
    print_confusions(report, out);
    print_teach_next(report, out);
    print_suspects(report, file, out);
}

// ---- JSON ------------------------------------------------------------------------

std::string json_character(char c) { return json_string(std::string(1, c)); }

// The JSON members that eval and test share: the table, the confusions and
// the characters to teach next.
void print_json_body(const Report& report, std::ostream& out) {
    // The noun names the member, so the same code writes "records" for eval and "drawings" for
    // test.
    const std::string count_key = "\"" + report.noun + "s\": ";
    out << "\n \"characters\": [";
    // Empty before the first element and a comma after it, so that no list ends in a comma, which
    // JSON forbids. It's reset before each list.
    const char* comma = "";
    for (const auto& [character, line] : report.characters) {
        // `count` belongs to this one answer: with B twice and D once the row shows B and 2.
        // Without a wrong answer the members are null and 0.
        const auto [answer, count] = most_frequent(line.wrong_answers);
        out << comma << "\n  {\"character\": " << json_character(static_cast<char>(character)) << ", " << count_key
            << line.records << ", \"recognised\": " << line.recognised << ", \"no_match\": " << line.no_match
            << ", \"most_frequent_wrong_answer\": "
            << (answer < 0 ? std::string("null") : json_character(static_cast<char>(answer)))
            << ", \"wrong_answers\": " << count << "}";
        comma = ",";
    }
    out << "],\n \"confusions\": [";
    comma = "";
    for (const Confusion& c : report.confusions) {
        out << comma << "\n  {\"character\": " << json_character(c.truth)
            << ", \"answer\": " << json_character(c.answer) << ", " << count_key << c.count << "}";
        comma = ",";
    }
    out << "],\n \"teach_next\": [";
    comma = "";
    for (const unsigned char c : report.next) {
        const CharacterLine& line = report.characters.at(c);
        out << comma << "{\"character\": " << json_character(static_cast<char>(c)) << ", " << count_key << line.records
            << ", \"recognised\": " << line.recognised << ", \"percent\": " << line.percent() << "}";
        comma = ", ";
    }
    // Ends in a comma, so the caller must write at least one more member before it closes the
    // object.
    out << "],";
}

// Writes the object in three parts: the totals, the body shared with test, then the suspects and
// the remove command. Unlike the text, it gives the left-out counts even when they are zero, so
// the members are the same for every database.
void print_eval_json(const Evaluation& evaluation, const Report& report, const std::string& file, std::ostream& out) {
    out << "{\"file\": " << json_string(file) << ", \"records\": " << report.records
        << ", \"recognised\": " << evaluation.recognised << ", \"percent\": " << report.percent
        << ", \"no_match\": " << evaluation.no_match << ", \"nothing_to_compare\": " << (report.records == 1 ? 1 : 0)
        << ", \"threshold\": " << recognition_threshold << ",\n \"left_out\": {\"records\": " << evaluation.left_out()
        << ", \"behind_end_of_data\": " << evaluation.behind_end_of_data
        << ", \"past_count\": " << evaluation.past_count << "},";
    print_json_body(report, out);
    // The lists gathered as text first: they may hold every record, and a
    // stream's work for each number costs more than the number.
    std::string lists = "\n \"suspects\": [";
    const char* comma = "";
    for (const Suspect& s : report.suspects) {
        lists += comma;
        lists += "\n  {\"record\": " + std::to_string(s.record) + ", \"character\": " + json_character(s.character) +
                 ", \"looks_like\": " + json_character(s.looks_like) +
                 ", \"own_score\": " + std::to_string(s.own_score) +
                 ", \"other_score\": " + std::to_string(s.other_score) + "}";
        comma = ",";
    }
    lists += "],\n \"remove\": [";
    comma = "";
    for (const std::uint32_t n : report.to_remove) {
        lists += comma;
        lists += std::to_string(n);
        comma = ", ";
    }
    // Null instead of a command when there are no suspects, since a remove without numbers would
    // name no record.
    out << lists << "], \"remove_command\": "
        << (report.to_remove.empty() ? std::string("null") : json_string(remove_line(report, file))) << "}\n";
}

// The evaluation is finished before anything is printed, so a file that can't be read throws
// before a byte of output. The status doesn't depend on the result: poor recognition or suspects
// still give status_ok.
int run_eval(const Invocation& call, std::ostream& out, std::ostream&) {
    print_evaluation(evaluate_file(call.file), call.file, call.has("--json"), out);
    return status_ok;
}

// ---- test ------------------------------------------------------------------------

// The records of `file` as recognition reads them, into planes, and with
// `kept` kept as they are too.
TemplatePlanes read_planes(const std::string& file, std::vector<TemplateRecord>* kept = nullptr) {
    TemplatePlanes planes;
    Database database(file);
    planes.reserve(database.count());
    database.read([&](std::uint64_t, const TemplateRecord& record) {
        planes.add(record.character(), record.cells());
        // Added in the same call as the planes, so that kept[k] and record k of the planes are the
        // same drawing; write_failed_sheet relies on this.
        if (kept) kept->push_back(record);
        return true;
    });
    return planes;
}

// The sheet of the drawings that failed, each tile showing its number in
// the drawings file; it overwrites neither file.
void write_failed_sheet(const std::vector<TemplateRecord>& drawings, const Report& report, const std::string& png,
                        const std::vector<std::string>& kept, std::ostream& out) {
    // Returns before write_sheet, so no image is written when every drawing was recognised.
    if (report.failed.empty()) {
        out << "\nno drawing failed: no sheet to draw\n";
        return;
    }
    SheetRecords failed;
    // n is passed along with the record so that its tile carries its number in the drawings file,
    // not its place among the failed ones.
    for (const std::uint32_t n : report.failed) failed.add(drawings[n - 1], n);
    const std::vector<std::string> names = write_sheet(failed, {}, png, kept);
    // Laid out from the same records as the files just written: the loop below pairs names[k] with
    // pages[k], so there must be a page for every name.
    const std::vector<SheetPage> pages = lay_out_sheet(failed);
    out << '\n';
    for (std::size_t k = 0; k < names.size(); ++k) out << names[k] << ": " << page_listing(failed, pages[k]) << '\n';
}

void print_failed_text(const Evaluation& evaluation, const Report& report, std::ostream& out) {
    if (report.failed.empty()) return;
    out << "\ndrawings that failed (drawing, its character, what Recognize answers)\n";
    out << "drawing  character  answer                 score  nearest record\n";
    for (const std::uint32_t n : report.failed) {
        const RecordEvaluation& r = evaluation.records[n - 1];
        // The missing winner is tested first, as there is then no character to show. For "no
        // match" the nearest record and its score are still printed in the last columns, which
        // tells how close the drawing came.
        const std::string answer = r.winner == 0                    ? std::string("no templates")
                                   : r.answer() == Answer::no_match ? std::string("no match")
                                                                    : shown_character(r.winner_character);
        out << format("%7lu  %-9s  %-21s  %5d  %lu (%s)\n", static_cast<unsigned long>(n),
                      shown_character(r.character).c_str(), answer.c_str(), r.score,
                      static_cast<unsigned long>(r.winner), shown_character(r.winner_character).c_str());
    }
    out << "\nteach next: these drawings (glyvanta-db test --sheet OUT draws them)\n";
}

// In each failed entry "drawing" is a number in the drawings file and "nearest" one in the
// database. The answer is null when nothing reached the threshold, while score and nearest still
// tell what came closest.
void print_test_json(const Evaluation& evaluation, const Report& report, const std::string& drawings,
                     const std::string& file, std::ostream& out) {
    out << "{\"drawings_file\": " << json_string(drawings) << ", \"file\": " << json_string(file)
        << ", \"drawings\": " << report.records << ", \"recognised\": " << evaluation.recognised
        << ", \"percent\": " << report.percent << ", \"no_match\": " << evaluation.no_match
        << ", \"threshold\": " << recognition_threshold << ",";
    print_json_body(report, out);
    out << "\n \"failed\": [";
    const char* comma = "";
    for (const std::uint32_t n : report.failed) {
        const RecordEvaluation& r = evaluation.records[n - 1];
        out << comma << "\n  {\"drawing\": " << n << ", \"character\": " << json_character(r.character)
            << ", \"answer\": "
            << (r.answer() == Answer::other_character ? json_character(r.winner_character) : std::string("null"))
            << ", \"score\": " << r.score << ", \"nearest\": " << r.winner << "}";
        comma = ",";
    }
    out << "]}\n";
}

}  // namespace

// Reads both files, refuses either when it is empty, and only then compares, so these refusals
// come before any output. Needs at least one operand, the drawings file. As with eval, drawings
// that fail don't change the status.
int run_test(const Invocation& call, std::ostream& out, std::ostream&) {
    const std::string& drawings_file = call.operands[0];
    std::vector<TemplateRecord> kept;
    const bool sheet = call.has("--sheet");
    // The records themselves are kept only when a sheet is asked for; the report needs no more
    // than the planes.
    const TemplatePlanes drawings = read_planes(drawings_file, sheet ? &kept : nullptr);
    const TemplatePlanes templates = read_planes(call.file);
    if (drawings.size() == 0) throw Failure(drawings_file + ": holds no drawing to recognise");
    if (templates.size() == 0)
        throw Failure(call.file + ": holds no record (Recognize says \"" + database_empty_text + "\")");
    const Evaluation evaluation = recognise_drawings(drawings, templates);
    const Report report = report_of(evaluation, "drawing");
    if (call.has("--json")) {
        print_test_json(evaluation, report, drawings_file, call.file, out);
    } else {
        print_head(evaluation, report, out);
        print_table(report, out);
        print_confusions(report, out);
        print_teach_next(report, out);
        print_failed_text(evaluation, report, out);
    }
    // Both input files are handed over as names that the sheet must not overwrite.
    if (sheet) write_failed_sheet(kept, report, call.value("--sheet"), {call.file, drawings_file}, out);
    return status_ok;
}

namespace {

// Spelled exactly as run_eval asks for it with call.has(); the two have to change together.
constexpr Option eval_options[] = {{"--json"}};

}  // namespace

// The Report is the same for both forms; `json` chooses only the printer.
void print_evaluation(const Evaluation& evaluation, const std::string& file, bool json, std::ostream& out) {
    const Report report = report_of(evaluation, "record");
    if (json)
        print_eval_json(evaluation, report, file, out);
    else
        print_eval_text(evaluation, report, file, out);
}

// The same line that the text report starts with, built from report_head alone, so a caller that
// wants just this line doesn't pay for the tables and the suspects.
std::string evaluation_first_line(const Evaluation& evaluation) {
    return first_line(evaluation, report_head(evaluation, "record"));
}

namespace {

// Returns a std::string, which is what lets the help text below be joined with +, as two string
// literals can't be added to each other.
std::string number(std::size_t n) { return std::to_string(n); }

// Strings at this level are built at start-up, in the order they stand in the file, so `threshold`
// has to stay above eval_help, which copies it.
const std::string threshold = number(recognition_threshold);

// The limits are taken from the constants that the code itself uses, so changing one changes the
// help too: teach_next puts the 3 in "3 characters recognised least". The wording around them is
// fixed text and has to be kept in step by hand.
const std::string eval_help =
    "Recognises each record against all the other records, exactly as Recognize\n"
    "scores a drawing: its " +
    number(cell_count) +
    " cells as stored, zero bytes included, against each\n"
    "other record's in file order; the score is the per cent of equal cells,\n"
    "truncated, and the first record with the highest score wins.  A record is\n"
    "recognised when that score is at least " +
    threshold +
    " and the winner's character is its\n"
    "own (upper and lower case apart).  Records that recognition never sees\n"
    "(behind a byte 0x1A, or past the record count that a byte 0xFF ends) are\n"
    "left out and counted.\n"
    "\n"
    "The first line is \"recognised as their own character: N of M records (P %)\",\n"
    "P truncated.  Then: the records with no match (best score below " +
    threshold +
    "), a table\n"
    "per character (records, recognised, no match, the most frequent wrong\n"
    "answer), the " +
    number(confusions_listed) + " most frequent confusions, the " + number(teach_next) +
    " characters recognised\n"
    "least (teach them next), and the suspects with a remove command for them.\n"
    "\n"
    "A suspect is a record that looks taught under the wrong character: its\n"
    "character has " +
    number(suspect_fellows) +
    " other records or more, the record nearest it (most cells\n"
    "equal) is of another character and scores at least " +
    number(suspect_margin) +
    " points more than the\n"
    "nearest of its own, and a finer likeness (the ink blurred, the gradients\n"
    "about each sample matched within one sample) among the " +
    number(suspect_shortlist) + " records nearest it finds at least " + number(suspect_nearer) +
    "\n"
    "records of other characters nearer than the nearest of its own, the nearest\n"
    "of them nearer by a third or more (own best and other best are the scores\n"
    "of the nearest of its own and of another character, in cells equal).\n"
    "sheet --eval frames the same records red.\n"
    "Look at them before you remove them; glyvanta-db test on new drawings tells\n"
    "whether a change helps.\n"
    "\n"
    "  --json   print the same as one JSON object.\n";

}  // namespace

// `extern` is needed because a const object at namespace level is otherwise visible in its own
// file only. The help member points into eval_help's own buffer, so eval_help must be defined
// above this and never be changed. The members have to be named in the order in which Command
// declares them.
extern const Command eval_command{
    .name = "eval",
    .usage = "eval [--json] [FILE]",
    .summary = "how well the records recognise each other",
    .help = eval_help.c_str(),
    .options = eval_options,
    .run = run_eval,
};

}  // namespace glyvanta::dbtool
