// Leave-one-out again: the records that changed, and those whose winner went,
// compared with every record; the others with the new records alone.
#include "dbtool/eval_update.h"

#include <algorithm>

namespace glyvanta::dbtool {

namespace {

bool same_record(const TemplatePlanes& a, std::size_t i, const TemplatePlanes& b, std::size_t j) {
    if (a.character(i) != b.character(j)) return false;
    for (std::size_t w = 0; w < TemplatePlanes::record_words; ++w)
        if (a.word(i, w) != b.word(j, w)) return false;
    const std::string* cells_a = a.other_cells(i);
    const std::string* cells_b = b.other_cells(j);
    return cells_a == cells_b || (cells_a && cells_b && *cells_a == *cells_b);
}

// The records of `before` and `after` that stand alike at the start and at the end.
struct CommonRuns {
    std::size_t start = 0;
    std::size_t end = 0;
};

CommonRuns common_runs(const TemplatePlanes& before, const TemplatePlanes& after) {
    CommonRuns runs;
    const std::size_t shorter = std::min(before.size(), after.size());
    while (runs.start < shorter && same_record(before, runs.start, after, runs.start)) ++runs.start;
    while (runs.start + runs.end < shorter &&
           same_record(before, before.size() - 1 - runs.end, after, after.size() - 1 - runs.end))
        ++runs.end;
    return runs;
}

// Record `i`'s winner among all the others, in file order.
void compare_with_all(const TemplatePlanes& templates, std::size_t i, RecordEvaluation& result) {
    result = RecordEvaluation{templates.character(i)};
    std::int16_t best = -1;
    std::size_t winner = 0;
    for (std::size_t j = 0; j < templates.size(); ++j) {
        if (j == i) continue;
        const std::int16_t score = pair_score(templates, i, j);
        if (score > best) {
            best = score;
            winner = j;
        }
    }
    if (best >= 0) record_winner(templates, best, winner, result);
}

// A neighbourhood without a record of `equal` cells whose character is its
// own when `own`; false when that may change it in a way its figures cannot
// tell (it held the best of them, or stood in the shortlist that was looked
// at), and it is to be found again.
bool leave_out(const Neighbourhood& near, bool own, int equal) {
    if (near.looked() && equal >= near.last) return false;
    return equal < (own ? near.own : near.other);
}

// The same with such a record added; false when it may enter the shortlist
// that was looked at or be the nearest of its own that was, or when where it stands in file order among records of
// its count decides (the nearest other character), which is known when it
// stands after all the others (`last`).
bool take_in(Neighbourhood& near, bool own, int equal, char character, bool last) {
    if (near.looked() && (equal >= near.last || (own && equal >= near.own))) return false;
    const auto count = static_cast<std::int16_t>(equal);
    if (own) {
        near.own = std::max(near.own, count);
    } else if (count > near.other) {
        near.other = count;
        near.nearest_other = character;
    } else if (count == near.other && !last) {
        return false;
    }
    return true;
}

// Whether `near`, its figures kept up to date, still needs no new look: one
// whose nearest was of its own character and now is of another has to be
// looked at; one whose nearest is now its own loses its look.
bool settle(Neighbourhood& near, bool looked_before) {
    if (near.looked()) return looked_before;
    near.last = -1;
    near.out_of_place = false;
    return true;
}

}  // namespace

std::optional<Evaluation> evaluate_again(const TemplatePlanes& before, const Evaluation& was,
                                         const TemplatePlanes& after) {
    if (was.records.size() != before.size() || was.neighbourhoods.size() != before.size()) return std::nullopt;
    Evaluation evaluation;
    const std::size_t count = after.size();
    const CommonRuns runs = common_runs(before, after);
    const std::size_t removed_end = before.size() - runs.end;  // before's records runs.start … removed_end - 1 went
    const std::size_t added_end = count - runs.end;            // after's records runs.start … added_end - 1 came
    // Record k of after as it stood in before; before.size() for a new one.
    const auto old_place = [&](std::size_t k) {
        if (k < runs.start) return k;
        if (k >= added_end) return k - added_end + removed_end;
        return before.size();
    };
    const auto new_place = [&](std::size_t k) { return k < runs.start ? k : k - removed_end + added_end; };

    // The records whose winner is found again among every record: the new
    // ones, and those whose winner went.
    std::vector<std::size_t> anew;
    std::vector<bool> is_anew(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t old = old_place(k);
        const std::uint32_t winner = old < was.records.size() ? was.records[old].winner : 0;
        if (winner == 0 || (winner - 1 >= runs.start && winner - 1 < removed_end)) {
            anew.push_back(k);
            is_anew[k] = true;
        }
    }
    if (4 * anew.size() > count) return std::nullopt;

    evaluation.records.resize(count);
    evaluation.neighbourhoods.resize(count);
    std::vector<std::size_t> near_anew;  // the neighbourhoods found again
    for (std::size_t k = 0; k < count; ++k) {
        if (is_anew[k]) continue;
        const std::size_t old = old_place(k);
        const RecordEvaluation& kept = was.records[old];
        std::int16_t best = kept.score;
        std::size_t winner = kept.winner == 0 ? 0 : new_place(kept.winner - 1);
        Neighbourhood near = was.neighbourhoods[old];
        const bool looked_before = near.looked();
        bool known = true;
        for (std::size_t j = runs.start; j < removed_end && known; ++j)
            known = leave_out(near, before.character(j) == before.character(old), plane_equal_cells(before, old, j));
        for (std::size_t j = runs.start; j < added_end; ++j) {
            const std::int16_t score = pair_score(after, k, j);
            if (score > best || (score == best && j < winner)) {
                best = score;
                winner = j;
            }
            if (known)
                known = take_in(near, after.character(j) == after.character(k), plane_equal_cells(after, k, j),
                                after.character(j), runs.end == 0);
        }
        evaluation.records[k] = RecordEvaluation{after.character(k)};
        record_winner(after, best, winner, evaluation.records[k]);
        if (known) known = settle(near, looked_before);
        evaluation.neighbourhoods[k] = near;
        if (!known) near_anew.push_back(k);
    }
    // A teach enters the shortlists of about a shortlist's worth of records
    // whatever the size; beyond those, a quarter found again costs more than
    // evaluate().
    if (4 * (anew.size() + near_anew.size()) > count + 4 * Neighbourhood::shortlist) return std::nullopt;
    for (const std::size_t k : anew) compare_with_all(after, k, evaluation.records[k]);
    near_anew.insert(near_anew.end(), anew.begin(), anew.end());
    find_neighbourhoods(after, near_anew, evaluation.neighbourhoods);
    count_answers(evaluation);
    return evaluation;
}

}  // namespace glyvanta::dbtool
