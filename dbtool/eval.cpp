// Leave-one-out over the templates.  Two records' equal cells are 625 less
// the cells where their planes differ, counted with popcount; each record is
// compared with a block of eight records side by side, and the records are
// shared out among the processor's cores, each thread taking the next rows in
// small batches.
#include "dbtool/eval.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <exception>
#include <thread>

#include "dbtool/command.h"
#include "dbtool/database_check.h"
#include "dbtool/database_reader.h"
#include "dbtool/mislabelled.h"
#include "recog/recog.h"

// On x86-64 with GCC or Clang the comparison loop is compiled three times:
// for processors with AVX-512's vector popcount, for those with the popcount
// instruction, and for any other; the processor chooses at run time.
#if defined(__x86_64__) && defined(__GNUC__)
#define GLYVANTA_EVAL_VARIANTS 1
#endif

namespace glyvanta::dbtool {

namespace {

constexpr std::size_t plane_words = TemplatePlanes::plane_words;
constexpr std::size_t record_words = TemplatePlanes::record_words;
constexpr std::size_t lanes = TemplatePlanes::lanes;
constexpr int all_cells = static_cast<int>(cell_count);

// Rows compared together against each block, whose words are then read once
// for all of them.
constexpr std::size_t rows_at_once = 16;

// The best so far for one row.
struct Best {
    std::int16_t score = -1;
    std::size_t winner = 0;
    int needed = 0;  // the fewest equal cells that score more than `score`
};

// Recognition's score for each count of equal cells, and the fewest equal
// cells that reach each score (beyond 625 for a score no count reaches), so
// that the loop compares counts: a record scores more than the best so far
// exactly when it has the equal cells that the next score needs.
struct Scores {
    std::array<std::int16_t, cell_count + 1> of_equal{};
    std::array<int, 102> needed{};

    Scores() {
        for (int equal = 0; equal <= all_cells; ++equal)
            of_equal[static_cast<std::size_t>(equal)] = match_percentage(equal);
        needed.fill(all_cells + 1);
        for (int equal = all_cells; equal >= 0; --equal)
            needed[static_cast<std::size_t>(of_equal[static_cast<std::size_t>(equal)])] = equal;
        for (std::size_t score = 101; score-- > 0;) needed[score] = std::min(needed[score], needed[score + 1]);
    }

    void take(Best& best, int equal, std::size_t j) const {
        best.score = of_equal[static_cast<std::size_t>(equal)];
        best.winner = j;
        best.needed = needed[static_cast<std::size_t>(best.score) + 1];
    }
};

// The rows compared and the templates they are compared with; when the
// rows are the templates themselves (leave-one-out), no row is compared
// with itself.
struct Scan {
    const TemplatePlanes& rows;
    const TemplatePlanes& templates;
    bool leave_one_out;
    // Where each row stands among the templates, when the rows are some of
    // them picked out (null: row k is template k).
    const std::size_t* places = nullptr;

    std::size_t place(std::size_t row) const { return places ? places[row] : row; }
};

// Calls rows.see(r, j, equal) with the equal cells of row first + r and
// template j, for rows `first` … `last` - 1 and every template in file order.
// Exact for every row without cells of other bytes: a cell of another byte
// is in both planes, and so differs from every "1", "0" and zero byte.
template <typename Rows>
[[gnu::always_inline]] inline void compare_in_blocks(const Scan& scan, std::size_t first, std::size_t last,
                                                     Rows& rows) {
    const TemplatePlanes& templates = scan.templates;
    const std::size_t count = templates.size();
    const std::size_t row_count = last - first;
    std::uint64_t a[rows_at_once][record_words];
    for (std::size_t r = 0; r < row_count; ++r)
        for (std::size_t w = 0; w < record_words; ++w) a[r][w] = scan.rows.word(first + r, w);
    for (std::size_t b = 0; b < templates.blocks(); ++b) {
        const std::uint64_t* block = templates.block(b);
        for (std::size_t r = 0; r < row_count; ++r) {
            std::uint64_t differing[lanes] = {};
            for (std::size_t w = 0; w < plane_words; ++w) {
                const std::uint64_t ink = a[r][w];
                const std::uint64_t background = a[r][plane_words + w];
                for (std::size_t l = 0; l < lanes; ++l)
                    differing[l] += static_cast<std::uint64_t>(std::popcount(
                        (ink ^ block[w * lanes + l]) | (background ^ block[(plane_words + w) * lanes + l])));
            }
            for (std::size_t l = 0; l < lanes; ++l) {
                const std::size_t j = b * lanes + l;
                if (j >= count || (scan.leave_one_out && j == scan.place(first + r))) continue;
                rows.see(r, j, all_cells - static_cast<int>(differing[l]));
            }
        }
    }
}

template <typename Rows>
void compare_plain(const Scan& scan, std::size_t first, std::size_t last, Rows& rows) {
    compare_in_blocks(scan, first, last, rows);
}

#ifdef GLYVANTA_EVAL_VARIANTS
template <typename Rows>
__attribute__((target("avx512f,avx512vl,avx512bw,avx512vpopcntdq"))) void compare_vector_popcount(const Scan& scan,
                                                                                                  std::size_t first,
                                                                                                  std::size_t last,
                                                                                                  Rows& rows) {
    compare_in_blocks(scan, first, last, rows);
}

template <typename Rows>
__attribute__((target("popcnt"))) void compare_popcount(const Scan& scan, std::size_t first, std::size_t last,
                                                        Rows& rows) {
    compare_in_blocks(scan, first, last, rows);
}
#endif

template <typename Rows>
using Compare = void (*)(const Scan&, std::size_t, std::size_t, Rows&);

template <typename Rows>
Compare<Rows> best_compare() {
#ifdef GLYVANTA_EVAL_VARIANTS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vpopcntdq"))
        return compare_vector_popcount<Rows>;
    if (__builtin_cpu_supports("popcnt")) return compare_popcount<Rows>;
#endif
    return compare_plain<Rows>;
}

// ---- the winners ------------------------------------------------------------------

void record_answer(const Scan& scan, const Best& best, RecordEvaluation& result) {
    if (best.score < 0) return;  // the only record
    result.score = best.score;
    result.winner = static_cast<std::uint32_t>(best.winner + 1);
    result.winner_character = scan.templates.character(best.winner);
}

// The winners of a batch of rows: for each the first template with the
// highest score.
struct Winners {
    const Scan& scan;
    const Scores& scores;
    std::vector<RecordEvaluation>& results;
    std::size_t first;
    Best best[rows_at_once];

    void see(std::size_t r, std::size_t j, int equal) {
        if (equal >= best[r].needed) scores.take(best[r], equal, j);
    }
    void finish(std::size_t last) {
        for (std::size_t r = 0; r < last - first; ++r) record_answer(scan, best[r], results[first + r]);
    }
};

// The cells that the planes of row i and template j count as equal but are
// not: cells of other bytes in both (in both planes of both), with bytes that
// differ.
int unequal_other_cells(const Scan& scan, std::size_t i, const std::string& a, std::size_t j, const std::string& b) {
    int unequal = 0;
    for (std::size_t w = 0; w < plane_words; ++w) {
        std::uint64_t both = scan.rows.word(i, w) & scan.rows.word(i, plane_words + w) & scan.templates.word(j, w) &
                             scan.templates.word(j, plane_words + w);
        for (; both != 0; both &= both - 1) {
            const std::size_t cell = w * 64 + static_cast<std::size_t>(std::countr_zero(both));
            unequal += a[cell] != b[cell];
        }
    }
    return unequal;
}

int equal_cells(const Scan& scan, std::size_t i, std::size_t j) {
    int differing = 0;
    for (std::size_t w = 0; w < plane_words; ++w)
        differing += std::popcount((scan.rows.word(i, w) ^ scan.templates.word(j, w)) |
                                   (scan.rows.word(i, plane_words + w) ^ scan.templates.word(j, plane_words + w)));
    return all_cells - differing;
}

// The winner for the `k`-th row with cells of other bytes: as in the blocks,
// less the cells of other bytes that it and such a template hold with bytes
// that differ.
void find_winner_with_others(const Scan& scan, const Scores& scores, std::vector<RecordEvaluation>& results,
                             std::size_t k) {
    const auto& rows = scan.rows.others();
    const auto& others = scan.templates.others();
    const std::size_t i = rows[k].first;
    Best best;
    std::size_t next_other = 0;
    for (std::size_t j = 0; j < scan.templates.size(); ++j) {
        const bool other = next_other < others.size() && others[next_other].first == j;
        if (scan.leave_one_out && j == i) {
            next_other += other;
            continue;
        }
        int equal = equal_cells(scan, i, j);
        if (other) {
            equal -= unequal_other_cells(scan, i, rows[k].second, j, others[next_other].second);
            ++next_other;
        }
        if (equal >= best.needed) scores.take(best, equal, j);
    }
    results[i] = RecordEvaluation{results[i].character};
    record_answer(scan, best, results[i]);
}

// Threads for `rows` rows, each compared with `records` records.
unsigned threads_for(unsigned asked, std::size_t rows, std::size_t records) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned wanted = asked != 0 ? asked : cores;
    // A thread for fewer than about two million comparisons (a few
    // milliseconds) costs more to start than it saves.
    const std::size_t useful = std::max<std::size_t>(1, rows * records / (std::size_t{1} << 21));
    return static_cast<unsigned>(std::min<std::size_t>(wanted, useful));
}

// Runs work() on `threads` threads, the calling one among them.
template <typename Work>
void run_on_threads(unsigned threads, Work work) {
    std::vector<std::thread> helpers;
    helpers.reserve(threads);
    for (unsigned n = 1; n < threads; ++n) {
        try {
            helpers.emplace_back(work);
        } catch (const std::exception&) {
            break;  // no more threads to be had (or no threads at all): those there are do the work
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace

// ---- the planes -------------------------------------------------------------------

bool Neighbourhood::looked() const {
    return other > own && match_percentage(other) - match_percentage(own) >= suspect_margin;
}

Answer RecordEvaluation::answer() const {
    if (winner == 0) return Answer::nothing_to_compare;
    if (score < recognition_threshold) return Answer::no_match;
    return winner_character == character ? Answer::own_character : Answer::other_character;
}

void TemplatePlanes::reserve(std::uint64_t records) {
    if (records > UINT32_MAX) throw Failure("more records than eval can compare");
    const auto count = static_cast<std::size_t>(records);
    words_.reserve((count + lanes - 1) / lanes * record_words * lanes);
    characters_.reserve(count);
}

void TemplatePlanes::add(char character, const char* cells) {
    if (characters_.size() >= UINT32_MAX) throw Failure("more records than eval can compare");
    const std::size_t k = characters_.size();
    if (k % lanes == 0) words_.resize(words_.size() + record_words * lanes, 0);
    // Without branches: the cells of a drawing follow no pattern a processor could predict.
    std::uint64_t planes[record_words] = {};
    bool other = false;
    for (std::size_t cell = 0; cell < cell_count; ++cell) {
        const char c = cells[cell];
        const bool reached = c != 0;
        const auto shift = static_cast<unsigned>(cell % 64);
        planes[cell / 64] |= static_cast<std::uint64_t>(reached & (c != '0')) << shift;
        planes[plane_words + cell / 64] |= static_cast<std::uint64_t>(reached & (c != '1')) << shift;
        other |= reached & (c != '0') & (c != '1');
    }
    std::uint64_t* block = &words_[(k / lanes) * record_words * lanes] + k % lanes;
    for (std::size_t w = 0; w < record_words; ++w) block[w * lanes] = planes[w];
    if (other) others_.emplace_back(k, std::string(cells, cell_count));
    characters_.push_back(character);
}

void TemplatePlanes::add_copy(const TemplatePlanes& from, std::size_t k) {
    if (characters_.size() >= UINT32_MAX) throw Failure("more records than eval can compare");
    const std::size_t n = characters_.size();
    if (n % lanes == 0) words_.resize(words_.size() + record_words * lanes, 0);
    std::uint64_t* block = &words_[(n / lanes) * record_words * lanes] + n % lanes;
    for (std::size_t w = 0; w < record_words; ++w) block[w * lanes] = from.word(k, w);
    if (const std::string* cells = from.other_cells(k)) others_.emplace_back(n, *cells);
    characters_.push_back(from.character(k));
}

// ---- leave-one-out ----------------------------------------------------------------

namespace {

// Runs batch.see over every row of the scan on `threads` threads, a batch
// of rows_at_once rows at a time; make_batch(first) makes a batch's tracker.
template <typename MakeBatch>
void compare_rows(const Scan& scan, std::size_t first_row, std::size_t last_row, unsigned threads,
                  MakeBatch make_batch) {
    using Batch = decltype(make_batch(std::size_t{0}));
    const Compare<Batch> compare = best_compare<Batch>();
    const std::size_t count = last_row;
    std::atomic<std::size_t> next{first_row};
    run_on_threads(threads_for(threads, last_row - first_row, scan.templates.size()), [&] {
        for (std::size_t first; (first = next.fetch_add(rows_at_once)) < count;) {
            const std::size_t last = std::min(count, first + rows_at_once);
            Batch batch = make_batch(first);
            compare(scan, first, last, batch);
            batch.finish(last);
        }
    });
}

template <typename MakeBatch>
void compare_all(const Scan& scan, unsigned threads, MakeBatch make_batch) {
    compare_rows(scan, 0, scan.rows.size(), threads, make_batch);
}

// A batch's neighbourhoods: each row's best among the templates of its own
// character and among the others, and its shortlist, which the finer
// likeness (dbtool/mislabelled.h) reads at the end when the row's nearest
// is of another character.
struct Neighbours {
    static constexpr std::size_t shortlist = Neighbourhood::shortlist;
    // The shortlist, best first, filled up with -1 while the row has seen fewer.
    struct Row {
        Neighbourhood near;
        std::array<std::int16_t, shortlist> equal = filled(-1);
        std::uint32_t record[shortlist];
        std::int16_t floor = -1;  // the fewest equal cells that may change the above
        std::size_t nearest_own = no_record;
    };
    static std::array<std::int16_t, shortlist> filled(std::int16_t value) {
        std::array<std::int16_t, shortlist> counts;
        counts.fill(value);
        return counts;
    }
    const Scan& scan;
    std::vector<Neighbourhood>& results;
    std::size_t first;
    Row rows[rows_at_once];

    void see(std::size_t r, std::size_t j, int equal) {
        Row& row = rows[r];
        const auto count = static_cast<std::int16_t>(equal);
        // Most records change nothing: one comparison tells.
        if (count <= row.floor) return;
        Neighbourhood& n = row.near;
        const char c = scan.templates.character(j);
        if (c == scan.rows.character(first + r)) {
            if (count > n.own) {
                n.own = count;
                row.nearest_own = j;
            }
        } else if (count > n.other) {
            n.other = count;
            n.nearest_other = c;
        }
        if (count > row.equal[shortlist - 1]) {
            // Behind those of as many equal cells, which came earlier.
            std::size_t place = shortlist - 1;
            for (; place > 0 && row.equal[place - 1] < count; --place) {
                row.equal[place] = row.equal[place - 1];
                row.record[place] = row.record[place - 1];
            }
            row.equal[place] = count;
            row.record[place] = static_cast<std::uint32_t>(j);
        }
        row.floor = std::min({n.own, n.other, row.equal[shortlist - 1]});
    }
    void finish(std::size_t last) {
        for (std::size_t r = 0; r < last - first; ++r) {
            const Row& row = rows[r];
            Neighbourhood near = row.near;
            if (near.looked()) {
                const auto listed = static_cast<std::size_t>(
                    std::find(row.equal.begin(), row.equal.end(), std::int16_t{-1}) - row.equal.begin());
                near.last = row.equal[shortlist - 1];
                near.out_of_place = looks_out_of_place(scan.templates, scan.place(first + r), row.nearest_own,
                                                       row.record, listed);
            }
            results[first + r] = near;
        }
    }
};

// Each batch both finds the winners and, with `near`, the neighbourhoods.
template <typename Near>
struct WinnersAndNeighbours {
    Winners winners;
    Near near;
    void see(std::size_t r, std::size_t j, int equal) {
        winners.see(r, j, equal);
        near.see(r, j, equal);
    }
    void finish(std::size_t last) {
        winners.finish(last);
        near.finish(last);
    }
};

// No neighbourhoods.
struct NoNeighbours {
    void see(std::size_t, std::size_t, int) {}
    void finish(std::size_t) {}
};

template <typename MakeNear>
Evaluation find_winners(const Scan& scan, unsigned threads, MakeNear make_near) {
    Evaluation evaluation;
    const std::size_t count = scan.rows.size();
    evaluation.records.resize(count);
    for (std::size_t k = 0; k < count; ++k) evaluation.records[k].character = scan.rows.character(k);

    const Scores scores;
    compare_all(scan, threads, [&](std::size_t first) {
        return WinnersAndNeighbours<decltype(make_near(evaluation, first))>{
            Winners{scan, scores, evaluation.records, first, {}}, make_near(evaluation, first)};
    });
    // The rows with cells of other bytes again, exactly.
    const std::size_t others = scan.rows.others().size();
    std::atomic<std::size_t> next_other{0};
    run_on_threads(threads_for(threads, others, scan.templates.size()), [&] {
        for (std::size_t k; (k = next_other.fetch_add(1)) < others;)
            find_winner_with_others(scan, scores, evaluation.records, k);
    });

    for (const RecordEvaluation& record : evaluation.records) {
        evaluation.recognised += record.answer() == Answer::own_character;
        evaluation.no_match += record.answer() == Answer::no_match;
    }
    return evaluation;
}

}  // namespace

Evaluation evaluate(const TemplatePlanes& templates, unsigned threads) {
    const Scan scan{templates, templates, true};
    std::vector<Neighbourhood> near(templates.size());
    Evaluation evaluation = find_winners(scan, threads, [&](Evaluation&, std::size_t first) {
        return Neighbours{scan, near, first, {}};
    });
    evaluation.neighbourhoods = std::move(near);
    return evaluation;
}

Evaluation recognise_drawings(const TemplatePlanes& drawings, const TemplatePlanes& templates, unsigned threads) {
    return find_winners(Scan{drawings, templates, false}, threads,
                        [](Evaluation&, std::size_t) { return NoNeighbours{}; });
}

void evaluate_rows(const TemplatePlanes& templates, std::size_t first, std::size_t last, Evaluation& evaluation,
                   unsigned threads) {
    const Scan scan{templates, templates, true};
    const std::size_t count = templates.size();
    evaluation.records.resize(count);
    evaluation.neighbourhoods.resize(count);
    for (std::size_t k = first; k < last; ++k) evaluation.records[k] = RecordEvaluation{templates.character(k)};
    const Scores scores;
    compare_rows(scan, first, last, threads, [&](std::size_t batch) {
        return WinnersAndNeighbours<Neighbours>{Winners{scan, scores, evaluation.records, batch, {}},
                                                Neighbours{scan, evaluation.neighbourhoods, batch, {}}};
    });
    // The rows with cells of other bytes again, exactly.
    const auto& others = templates.others();
    for (std::size_t k = 0; k < others.size(); ++k)
        if (others[k].first >= first && others[k].first < last)
            find_winner_with_others(scan, scores, evaluation.records, k);
}

void count_answers(Evaluation& evaluation) {
    evaluation.recognised = 0;
    evaluation.no_match = 0;
    for (const RecordEvaluation& record : evaluation.records) {
        evaluation.recognised += record.answer() == Answer::own_character;
        evaluation.no_match += record.answer() == Answer::no_match;
    }
}

int plane_equal_cells(const TemplatePlanes& templates, std::size_t i, std::size_t j) {
    return equal_cells(Scan{templates, templates, true}, i, j);
}

std::int16_t pair_score(const TemplatePlanes& templates, std::size_t i, std::size_t j) {
    const Scan scan{templates, templates, true};
    int equal = equal_cells(scan, i, j);
    if (const std::string* a = templates.other_cells(i))
        if (const std::string* b = templates.other_cells(j)) equal -= unequal_other_cells(scan, i, *a, j, *b);
    return match_percentage(equal);
}

void record_winner(const TemplatePlanes& templates, std::int16_t score, std::size_t winner, RecordEvaluation& result) {
    const Best best{score, winner, 0};
    record_answer(Scan{templates, templates, true}, best, result);
}

void find_neighbourhoods(const TemplatePlanes& templates, const std::vector<std::size_t>& rows,
                         std::vector<Neighbourhood>& neighbourhoods) {
    TemplatePlanes picked;
    picked.reserve(rows.size());
    for (const std::size_t k : rows) picked.add_copy(templates, k);
    const Scan scan{picked, templates, true, rows.data()};
    std::vector<Neighbourhood> found(rows.size());
    compare_rows(scan, 0, rows.size(), 1, [&](std::size_t first) { return Neighbours{scan, found, first, {}}; });
    for (std::size_t n = 0; n < rows.size(); ++n) neighbourhoods[rows[n]] = found[n];
}

const std::string* TemplatePlanes::other_cells(std::size_t k) const {
    const auto at = std::lower_bound(others_.begin(), others_.end(), k,
                                     [](const auto& entry, std::size_t n) { return entry.first < n; });
    return at != others_.end() && at->first == k ? &at->second : nullptr;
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

void read_templates(Database& database, TemplatePlanes& templates, Evaluation& left_out,
                    const std::function<void(const TemplateRecord&)>& also) {
    templates.reserve(templates.size() + database.count());
    database.read([&](std::uint64_t, const TemplateRecord& record) {
        templates.add(record.character(), record.cells());
        if (also) also(record);
        return true;
    });
    count_left_out(database.stream(), database.file(), database.count(), left_out);
}

Evaluation evaluate_file(const std::string& file, unsigned threads) {
    TemplatePlanes templates;
    Evaluation left_out;
    {
        Database database(file);
        read_templates(database, templates, left_out);
    }
    Evaluation evaluation = evaluate(templates, threads);
    evaluation.past_count = left_out.past_count;
    evaluation.behind_end_of_data = left_out.behind_end_of_data;
    return evaluation;
}

}  // namespace glyvanta::dbtool
