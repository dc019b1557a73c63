// Leave-one-out over the templates.  Two records' equal cells are 625 less
// the cells where their planes differ, counted with popcount over ten 64-bit
// words a plane; the records are shared out among the processor's cores, each
// thread taking the next rows in small batches.
#include "dbtool/eval.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <system_error>
#include <thread>

#include "dbtool/command.h"
#include "dbtool/database_check.h"
#include "dbtool/database_reader.h"
#include "recog/recog.h"

// The comparison loop compiled twice on x86-64 systems that choose between
// versions at load time: with the processor's popcount instruction, and
// without it for processors that lack it.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_ADDRESS__)
#define GLYVANTA_WITH_POPCOUNT __attribute__((target_clones("popcnt", "default")))
#else
#define GLYVANTA_WITH_POPCOUNT
#endif

namespace glyvanta::dbtool {

namespace {

constexpr std::size_t plane_words = TemplatePlanes::plane_words;
constexpr std::size_t record_words = 2 * plane_words;

// The score of every count of equal cells, as recognition computes it.
using ScoreTable = std::array<std::int16_t, cell_count + 1>;

ScoreTable score_table() {
    ScoreTable table{};
    for (std::size_t equal = 0; equal <= cell_count; ++equal) table[equal] = match_percentage(static_cast<int>(equal));
    return table;
}

// A record's cell as recognition reads it back: the byte of the planes, or
// the record's own byte when it holds others.
char cell_of(const TemplatePlanes& templates, std::size_t record, std::size_t cell) {
    if (const char* cells = templates.other_cells(record)) return cells[cell];
    const std::uint64_t* planes = templates.planes(record);
    const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
    if (planes[cell / 64] & bit) return '1';
    if (planes[plane_words + cell / 64] & bit) return '0';
    return 0;
}

// Equal cells of two records, one of which holds other bytes: byte by byte.
int equal_cells_bytewise(const TemplatePlanes& templates, std::size_t a, std::size_t b) {
    int equal = 0;
    for (std::size_t cell = 0; cell < cell_count; ++cell)
        equal += cell_of(templates, a, cell) == cell_of(templates, b, cell);
    return equal;
}

struct Scan {
    const TemplatePlanes& templates;
    const ScoreTable& scores;
    // Per record whether it holds other bytes; empty when none does.
    const std::vector<bool>& other;
};

// The winner for record i among all the others, in file order: the first
// with the highest score.
GLYVANTA_WITH_POPCOUNT
void find_winner(const Scan& scan, std::size_t i, RecordEvaluation& result) {
    const std::size_t count = scan.templates.size();
    const std::uint64_t* a = scan.templates.planes(i);
    const bool a_other = !scan.other.empty() && scan.other[i];
    std::int16_t best = -1;
    std::size_t winner = 0;
    for (std::size_t j = 0; j < count; ++j) {
        if (j == i) continue;
        const std::uint64_t* b = scan.templates.planes(j);
        int equal;
        if (a_other || (!scan.other.empty() && scan.other[j])) {
            equal = equal_cells_bytewise(scan.templates, i, j);
        } else {
            int differing = 0;
            for (std::size_t w = 0; w < plane_words; ++w)
                differing += std::popcount((a[w] ^ b[w]) | (a[plane_words + w] ^ b[plane_words + w]));
            equal = static_cast<int>(cell_count) - differing;
        }
        const std::int16_t score = scan.scores[static_cast<std::size_t>(equal)];
        if (score > best) {
            best = score;
            winner = j;
        }
    }
    if (best < 0) return;  // the only record
    result.score = best;
    result.winner = static_cast<std::uint32_t>(winner + 1);
    if (best < recognition_threshold) result.answer = Answer::no_match;
    else if (scan.templates.character(winner) == result.character) result.answer = Answer::own_character;
    else result.answer = Answer::other_character;
}

unsigned threads_for(unsigned asked, std::size_t records) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = asked != 0 ? asked : cores;
    // A thread for fewer than 64 records costs more than it saves.
    const std::size_t useful = std::max<std::size_t>(1, records / 64);
    return static_cast<unsigned>(std::min<std::size_t>(wanted, useful));
}

}  // namespace

// ---- the planes -------------------------------------------------------------------

void TemplatePlanes::add(char character, const char* cells) {
    if (characters_.size() >= UINT32_MAX) throw Failure("more records than eval can compare");
    const std::size_t first = words_.size();
    words_.resize(first + record_words, 0);
    std::uint64_t* planes = &words_[first];
    bool other = false;
    for (std::size_t cell = 0; cell < cell_count; ++cell) {
        const std::uint64_t bit = std::uint64_t{1} << (cell % 64);
        if (cells[cell] == '1') planes[cell / 64] |= bit;
        else if (cells[cell] == '0') planes[plane_words + cell / 64] |= bit;
        else if (cells[cell] != 0) other = true;
    }
    if (other) others_.emplace_back(characters_.size(), std::string(cells, cell_count));
    characters_.push_back(character);
}

const char* TemplatePlanes::other_cells(std::size_t k) const {
    const auto found = std::lower_bound(others_.begin(), others_.end(), k,
                                        [](const auto& entry, std::size_t record) { return entry.first < record; });
    return found != others_.end() && found->first == k ? found->second.data() : nullptr;
}

// ---- leave-one-out ----------------------------------------------------------------

Evaluation evaluate(const TemplatePlanes& templates, unsigned threads) {
    Evaluation evaluation;
    const std::size_t count = templates.size();
    evaluation.records.resize(count);
    for (std::size_t k = 0; k < count; ++k) evaluation.records[k].character = templates.character(k);

    const ScoreTable scores = score_table();
    std::vector<bool> other;
    if (templates.any_other_cells()) {
        other.resize(count);
        for (std::size_t k = 0; k < count; ++k) other[k] = templates.other_cells(k) != nullptr;
    }
    const Scan scan{templates, scores, other};

    constexpr std::size_t batch = 16;
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t first; (first = next.fetch_add(batch)) < count;)
            for (std::size_t i = first; i < std::min(count, first + batch); ++i)
                find_winner(scan, i, evaluation.records[i]);
    };
    std::vector<std::thread> helpers;
    for (unsigned n = 1; n < threads_for(threads, count); ++n) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: those there are do the work
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();

    for (const RecordEvaluation& record : evaluation.records) {
        evaluation.recognised += record.answer == Answer::own_character;
        evaluation.no_match += record.answer == Answer::no_match;
    }
    return evaluation;
}

// ---- the database -------------------------------------------------------------------

namespace {

// The records recognition never sees: those a reader finds behind the
// `counted` ones, and those behind a byte 0x1A.
void count_left_out(std::FILE* stream, const std::string& file, std::uint64_t counted, Evaluation& evaluation) {
    if (std::fseek(stream, 0, SEEK_SET) != 0) throw Failure(system_error(file));
    std::uint64_t found = 0;
    std::uint64_t data_end = 0;
    {
        TextReader in(stream);
        TemplateRecord record;
        while (!in.at_end()) {
            read_record(in, record);
            ++found;
        }
        data_end = in.offset();
    }
    HiddenData hidden;
    if (std::ferror(stream) || !read_hidden_data(stream, data_end, hidden)) throw Failure(system_error(file));
    evaluation.past_count = found > counted ? found - counted : 0;
    evaluation.behind_end_of_data = hidden.records;
}

}  // namespace

Evaluation evaluate_file(const std::string& file, unsigned threads) {
    TemplatePlanes templates;
    Evaluation left_out;
    {
        Database database(file);
        database.read([&](std::uint64_t, const TemplateRecord& record) {
            templates.add(record.character(), record.cells());
            return true;
        });
        count_left_out(database.stream(), file, database.count(), left_out);
    }
    Evaluation evaluation = evaluate(templates, threads);
    evaluation.past_count = left_out.past_count;
    evaluation.behind_end_of_data = left_out.behind_end_of_data;
    return evaluation;
}

}  // namespace glyvanta::dbtool
