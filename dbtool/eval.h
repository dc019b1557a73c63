// How well the templates recognise each other: each record of the database
// drawn again, as it were, and recognised against all the others, scored
// exactly as Recognize scores (leave-one-out).  glyvanta-db eval reports it;
// the sheet frames each record's tile by it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <utility>
#include <string>
#include <vector>

#include "recog/database.h"

namespace glyvanta::dbtool {

// What Recognize answers for a record when the other records are the database.
enum class Answer : std::uint8_t {
    own_character,       // 60 % or more, and the winner's character is the record's own
    other_character,     // 60 % or more, another character: a confusion
    no_match,            // below 60 %: "Unable to recognise the character"
    nothing_to_compare,  // the only record: there is no other to compare it with
};

struct RecordEvaluation {
    char character = 0;  // the record's own
    // The winner's character (0 when there is nothing to compare).
    char winner_character = 0;
    // The best score among the other records, 0 … 100; the first record with
    // it, in file order, is the winner.
    std::int16_t score = 0;
    // The winner's record number, from 1; 0 when there is nothing to compare.
    std::uint32_t winner = 0;

    // What Recognize answers, from the above (eight bytes a record, as eval keeps one for each).
    Answer answer() const;
    bool recognised() const { return answer() == Answer::own_character; }
};

// What a record's nearest others are, as the suspects (dbtool/mislabelled.h)
// read them, in equal cells (0 … 625; -1 for none): the best among the other
// records of its own character, the best among those of other characters and
// the character of the first of those.  When the nearest is of another
// character by a margin (looked()), also the equal cells of the last of its shortlist
// (the `shortlist` records nearest it, the earlier first among equal counts;
// -1 while there are fewer others) and what the finer likeness finds among
// them; otherwise those stay -1 and false.  A cell of another byte counts as
// the planes count it.
struct Neighbourhood {
    static constexpr std::size_t shortlist = 32;
    std::int16_t own = -1;
    std::int16_t other = -1;
    std::int16_t last = -1;
    char nearest_other = 0;
    bool out_of_place = false;

    // Whether the nearest other beats the nearest of its own by the
    // suspects' margin of score (dbtool/mislabelled.h): only then is the
    // finer likeness worked out.
    bool looked() const;
};

struct Evaluation {
    // One for each record that recognition compares, in file order:
    // records[k] is record k + 1 (as glyvanta-db list numbers them).
    std::vector<RecordEvaluation> records;
    std::uint64_t recognised = 0;  // answered with their own character
    std::uint64_t no_match = 0;    // answered "Unable to recognise the character"
    // The records that recognition never sees, left out as it leaves them out:
    // those behind a byte 0x1A, counted by their "=", and those a reader finds
    // behind the counted ones (a byte 0xFF ends the count early).
    std::uint64_t behind_end_of_data = 0;
    std::uint64_t past_count = 0;

    // Leave-one-out only: each record's neighbourhood among the others, in
    // file order (dbtool/mislabelled.h reads them).
    std::vector<Neighbourhood> neighbourhoods;

    std::uint64_t left_out() const { return behind_end_of_data + past_count; }
};

// The templates as eval compares them: each record's character and its 625
// cells as two bit planes, one of the cells "1" and one of the cells "0" (a
// zero byte is in neither).  A cell of any other byte, which only a damaged
// file holds, is in both planes, and its record keeps its cells as they are
// too, so that every comparison counts equal bytes exactly as recognition
// does.  The records are stored in blocks of `lanes`, word by
// word, so that one record is compared with a block's records side by side.
class TemplatePlanes {
public:
    // 64-bit words of one plane (625 cells, the last 15 bits always clear).
    static constexpr std::size_t plane_words = (cell_count + 63) / 64;
    static constexpr std::size_t record_words = 2 * plane_words;
    static constexpr std::size_t lanes = 8;

    // Room for `records` records, so that adding them never moves the planes.
    void reserve(std::uint64_t records);
    void add(char character, const char* cells);
    // Record `k` of `from` added as it stands there.
    void add_copy(const TemplatePlanes& from, std::size_t k);
    std::size_t size() const { return characters_.size(); }
    char character(std::size_t k) const { return characters_[k]; }

    // Block b: word w of record b × lanes + l at [w × lanes + l]; words 0 …
    // plane_words - 1 are the "1" plane, the rest the "0" plane.  Lanes past
    // the last record are clear.
    std::size_t blocks() const { return words_.size() / (record_words * lanes); }
    const std::uint64_t* block(std::size_t b) const { return &words_[b * record_words * lanes]; }
    std::uint64_t word(std::size_t k, std::size_t w) const { return block(k / lanes)[w * lanes + k % lanes]; }

    // The records with cells of other bytes, in file order, each with its 625 cells.
    const std::vector<std::pair<std::size_t, std::string>>& others() const { return others_; }
    // Record k's 625 cells when it holds cells of other bytes; null otherwise.
    const std::string* other_cells(std::size_t k) const;

private:
    std::vector<std::uint64_t> words_;
    std::vector<char> characters_;
    std::vector<std::pair<std::size_t, std::string>> others_;
};

// Leave-one-out over the templates: for each record, the winner among all the
// others in file order, and its neighbourhood, on `threads` threads (0: one
// for each core).
Evaluation evaluate(const TemplatePlanes& templates, unsigned threads = 0);

// The same for the rows `first` … `last` - 1 alone, into those of
// `evaluation`'s records and neighbourhoods (resized to every record; the
// other rows stay as they were; the counts of answers are left alone).
void evaluate_rows(const TemplatePlanes& templates, std::size_t first, std::size_t last, Evaluation& evaluation,
                   unsigned threads = 0);

// The evaluation's counts of answers (recognised, no_match) from its records.
void count_answers(Evaluation& evaluation);

// The score that recognition gives record `j` of `templates` when record `i` is the drawing.
std::int16_t pair_score(const TemplatePlanes& templates, std::size_t i, std::size_t j);
// The equal cells of records `i` and `j` as the planes count them (as the neighbourhoods count).
int plane_equal_cells(const TemplatePlanes& templates, std::size_t i, std::size_t j);
// The neighbourhoods of the records `rows` among all the others, as
// evaluate() finds them, into those of `neighbourhoods` (as many as the
// templates), on this thread.
void find_neighbourhoods(const TemplatePlanes& templates, const std::vector<std::size_t>& rows,
                         std::vector<Neighbourhood>& neighbourhoods);

// `result`'s answer when record `winner` (from 0) of `templates` wins with `score`.
void record_winner(const TemplatePlanes& templates, std::int16_t score, std::size_t winner, RecordEvaluation& result);

class Database;

// The records of `database` as recognition reads them, added to `templates`, and
// those it leaves out counted in `left_out` (behind_end_of_data,
// past_count); `also`, when given, sees each record read.  Throws Failure
// (dbtool/command.h) when the file cannot be read.
void read_templates(Database& database, TemplatePlanes& templates, Evaluation& left_out,
                    const std::function<void(const TemplateRecord&)>& also = {});

// Each record of `drawings` recognised against all the records of
// `templates`, exactly as Recognize scores a drawing: records[k] answers for
// drawing k, its winner numbered among the templates.  glyvanta-db test.
Evaluation recognise_drawings(const TemplatePlanes& drawings, const TemplatePlanes& templates, unsigned threads = 0);

// The database `file` read as recognition reads it, its left-out records
// counted, then evaluated.  Throws Failure (dbtool/command.h) when the file
// cannot be read.
Evaluation evaluate_file(const std::string& file, unsigned threads = 0);

// glyvanta-db eval's report of `evaluation`, the database `file`'s: as text,
// or with `json` as one JSON object.
void print_evaluation(const Evaluation& evaluation, const std::string& file, bool json, std::ostream& out);

}  // namespace glyvanta::dbtool
