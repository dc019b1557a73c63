// glyvanta-db eval: how well the templates recognise each other, in text or
// as one JSON object.
#include <algorithm>
#include <map>
#include <string>
#include <tuple>

#include "dbtool/commands.h"
#include "dbtool/eval.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

constexpr std::size_t listed = 10;  // confusions and harmful records shown

struct CharacterLine {
    std::uint64_t records = 0;
    std::uint64_t recognised = 0;
    std::uint64_t no_match = 0;
    std::map<unsigned char, std::uint64_t> wrong_answers;
};

struct Confusion {
    char truth;
    char answer;
    std::uint64_t count;
};

struct Harm {
    std::uint32_t record;  // from 1
    char character;
    std::uint64_t wrong_wins = 0;  // others it wins for with another character
    std::uint64_t right_wins = 0;  // others of its own character it wins for
};

// Everything the report shows, worked out from the evaluation.
struct Report {
    std::uint64_t records = 0;
    std::uint64_t percent = 0;
    std::map<unsigned char, CharacterLine> characters;
    std::vector<Confusion> confusions;     // most frequent first, at most `listed`
    std::vector<Harm> harmful;             // most wrong wins first, at most `listed`
    std::vector<std::uint32_t> to_remove;  // the harmful ones that win wrongly more often than rightly
};

Report report_of(const Evaluation& evaluation) {
    Report report;
    report.records = evaluation.records.size();
    report.percent = report.records == 0 ? 0 : evaluation.recognised * 100 / report.records;
    std::map<std::pair<unsigned char, unsigned char>, std::uint64_t> confusions;
    std::vector<Harm> harm(evaluation.records.size());
    for (std::size_t k = 0; k < evaluation.records.size(); ++k)
        harm[k] = Harm{static_cast<std::uint32_t>(k + 1), evaluation.records[k].character};

    for (const RecordEvaluation& record : evaluation.records) {
        CharacterLine& line = report.characters[static_cast<unsigned char>(record.character)];
        ++line.records;
        if (record.winner == 0) continue;
        const char answer = evaluation.records[record.winner - 1].character;
        Harm& winner = harm[record.winner - 1];
        if (record.answer == Answer::own_character) {
            ++line.recognised;
            ++winner.right_wins;
        } else if (record.answer == Answer::no_match) {
            ++line.no_match;
        } else {
            ++line.wrong_answers[static_cast<unsigned char>(answer)];
            ++confusions[{static_cast<unsigned char>(record.character), static_cast<unsigned char>(answer)}];
            ++winner.wrong_wins;
        }
    }

    for (const auto& [pair, count] : confusions)
        report.confusions.push_back({static_cast<char>(pair.first), static_cast<char>(pair.second), count});
    // Most frequent first; equal counts in character order (the map's).
    std::stable_sort(report.confusions.begin(), report.confusions.end(),
                     [](const Confusion& a, const Confusion& b) { return a.count > b.count; });
    if (report.confusions.size() > listed) report.confusions.resize(listed);

    std::erase_if(harm, [](const Harm& h) { return h.wrong_wins == 0; });
    // Most wrong wins first, then fewest right wins; equal ones in file order.
    std::stable_sort(harm.begin(), harm.end(), [](const Harm& a, const Harm& b) {
        return std::tie(b.wrong_wins, a.right_wins) < std::tie(a.wrong_wins, b.right_wins);
    });
    if (harm.size() > listed) harm.resize(listed);
    report.harmful = harm;
    for (const Harm& h : harm)
        if (h.wrong_wins > h.right_wins) report.to_remove.push_back(h.record);
    std::sort(report.to_remove.begin(), report.to_remove.end());
    return report;
}

// The most frequent wrong answer of a character and how often; none when it has none.
std::pair<int, std::uint64_t> most_frequent(const std::map<unsigned char, std::uint64_t>& answers) {
    std::pair<int, std::uint64_t> most{-1, 0};
    for (const auto& [answer, count] : answers)
        if (count > most.second) most = {answer, count};
    return most;
}

// Record numbers as remove takes them: ascending, runs as ranges ("7 12-15").
std::string numbers_and_ranges(const std::vector<std::uint32_t>& numbers) {
    std::string text;
    for (std::size_t k = 0; k < numbers.size();) {
        std::size_t end = k;
        while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
        if (!text.empty()) text += ' ';
        text += std::to_string(numbers[k]);
        if (end > k) text += '-' + std::to_string(numbers[end]);
        k = end + 1;
    }
    return text;
}

// A file name as a POSIX shell reads it back: as it is when it holds only
// safe characters, else in single quotes.  A name that begins with "-" comes
// after "--".
std::string shell_word(const std::string& word) {
    const bool plain = !word.empty() && word.find_first_not_of(
                                            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789._/+-") == std::string::npos;
    if (plain) return word;
    std::string quoted = "'";
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string remove_line(const Report& report, const std::string& file) {
    const std::string separator = !file.empty() && file[0] == '-' ? " -- " : " ";
    return "glyvanta-db remove " + numbers_and_ranges(report.to_remove) + separator + shell_word(file);
}

// ---- text ------------------------------------------------------------------------

void print_text(const Evaluation& evaluation, const Report& report, const std::string& file, std::ostream& out) {
    out << "recognised as their own character: " << evaluation.recognised << " of " << report.records << " records ("
        << report.percent << " %)\n";
    out << "no match, best score below " << recognition_threshold << " %: " << records_phrase(evaluation.no_match)
        << '\n';
    if (evaluation.left_out() > 0)
        out << "left out, as recognition never sees them: " << records_phrase(evaluation.left_out()) << " ("
            << evaluation.behind_end_of_data << " behind a byte 0x1A, " << evaluation.past_count
            << " past the record count)\n";
    if (report.records == 1) out << "nothing to compare with: record 1 is the only record\n";
    if (report.records < 2) return;

    out << "\ncharacter  records  recognised  no match  most frequent wrong answer\n";
    for (const auto& [character, line] : report.characters) {
        const auto [answer, count] = most_frequent(line.wrong_answers);
        const std::string wrong = answer < 0
                                      ? "-"
                                      : shown_character(static_cast<char>(answer)) + " (" + std::to_string(count) + ")";
        out << format("%-9s  %7llu  %10llu  %8llu  %s\n", shown_character(static_cast<char>(character)).c_str(),
                      static_cast<unsigned long long>(line.records), static_cast<unsigned long long>(line.recognised),
                      static_cast<unsigned long long>(line.no_match), wrong.c_str());
    }

    if (report.confusions.empty()) {
        out << "\nno confusions: no record is recognised as another character\n";
        return;
    }
    out << "\nmost frequent confusions (character -> answer: records)\n";
    for (const Confusion& c : report.confusions)
        out << "  " << shown_character(c.truth) << " -> " << shown_character(c.answer) << ": " << c.count << '\n';

    out << "\nrecords that win wrongly for others most often\n";
    out << "record  character  wrong wins  right wins\n";
    for (const Harm& h : report.harmful)
        out << format("%6lu  %-9s  %10llu  %10llu\n", static_cast<unsigned long>(h.record),
                      shown_character(h.character).c_str(), static_cast<unsigned long long>(h.wrong_wins),
                      static_cast<unsigned long long>(h.right_wins));
    if (report.to_remove.empty())
        out << "\nnone of them wins wrongly more often than rightly: no remove to suggest\n";
    else
        out << "\nto take back those that win wrongly more often than rightly:\n  " << remove_line(report, file)
            << '\n';
}

// ---- JSON ------------------------------------------------------------------------

std::string json_character(char c) { return json_string(std::string(1, c)); }

void print_json(const Evaluation& evaluation, const Report& report, const std::string& file, std::ostream& out) {
    out << "{\"file\": " << json_string(file) << ", \"records\": " << report.records
        << ", \"recognised\": " << evaluation.recognised << ", \"percent\": " << report.percent
        << ", \"no_match\": " << evaluation.no_match << ", \"nothing_to_compare\": " << (report.records == 1 ? 1 : 0)
        << ", \"threshold\": " << recognition_threshold << ",\n \"left_out\": {\"records\": " << evaluation.left_out()
        << ", \"behind_end_of_data\": " << evaluation.behind_end_of_data
        << ", \"past_count\": " << evaluation.past_count << "},\n \"characters\": [";
    const char* comma = "";
    for (const auto& [character, line] : report.characters) {
        const auto [answer, count] = most_frequent(line.wrong_answers);
        out << comma << "\n  {\"character\": " << json_character(static_cast<char>(character))
            << ", \"records\": " << line.records << ", \"recognised\": " << line.recognised
            << ", \"no_match\": " << line.no_match << ", \"most_frequent_wrong_answer\": "
            << (answer < 0 ? std::string("null") : json_character(static_cast<char>(answer)))
            << ", \"wrong_answers\": " << count << "}";
        comma = ",";
    }
    out << "],\n \"confusions\": [";
    comma = "";
    for (const Confusion& c : report.confusions) {
        out << comma << "\n  {\"character\": " << json_character(c.truth)
            << ", \"answer\": " << json_character(c.answer) << ", \"records\": " << c.count << "}";
        comma = ",";
    }
    out << "],\n \"harmful\": [";
    comma = "";
    for (const Harm& h : report.harmful) {
        out << comma << "\n  {\"record\": " << h.record << ", \"character\": " << json_character(h.character)
            << ", \"wrong_wins\": " << h.wrong_wins << ", \"right_wins\": " << h.right_wins << "}";
        comma = ",";
    }
    out << "],\n \"remove\": [";
    comma = "";
    for (const std::uint32_t n : report.to_remove) {
        out << comma << n;
        comma = ", ";
    }
    out << "], \"remove_command\": "
        << (report.to_remove.empty() ? std::string("null") : json_string(remove_line(report, file))) << "}\n";
}

int run_eval(const Invocation& call, std::ostream& out, std::ostream&) {
    print_evaluation(evaluate_file(call.file), call.file, call.has("--json"), out);
    return status_ok;
}

constexpr Option eval_options[] = {{"--json"}};

}  // namespace

void print_evaluation(const Evaluation& evaluation, const std::string& file, bool json, std::ostream& out) {
    const Report report = report_of(evaluation);
    if (json)
        print_json(evaluation, report, file, out);
    else
        print_text(evaluation, report, file, out);
}

namespace {

const std::string threshold = std::to_string(recognition_threshold);

const std::string eval_help =
    "Recognises each record against all the other records, exactly as Recognize\n"
    "scores a drawing: its " +
    std::to_string(cell_count) +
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
    "answer), the ten most frequent confusions, the records that win wrongly for\n"
    "others most often (with their wrong and right wins), and a remove command\n"
    "for those among them that win wrongly more often than rightly.\n"
    "\n"
    "  --json   print the same as one JSON object.\n";

}  // namespace

extern const Command eval_command{
    .name = "eval",
    .usage = "eval [--json] [FILE]",
    .summary = "how well the records recognise each other",
    .help = eval_help.c_str(),
    .options = eval_options,
    .run = run_eval,
};

}  // namespace glyvanta::dbtool
