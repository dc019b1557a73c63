// The suspects, from each record's neighbourhood (dbtool/eval.h), which eval
// works out with the finer likeness in the same pass as each record's
// winner; the rule then needs only the neighbourhoods and how many records
// each character has, so that a caller that keeps them up to date after a
// teach or a remove can run it again at no cost.
#include "dbtool/mislabelled.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/grid.h"

namespace glyvanta::dbtool {

namespace {

constexpr int fine_size = fine_grid_size;
constexpr int padded = fine_size + 2;
constexpr int grid = grid_size;
constexpr std::int32_t binomial[5] = {1, 4, 6, 4, 1};
constexpr std::int32_t far = std::numeric_limits<std::int32_t>::max();

std::size_t at(int y, int x) { return static_cast<std::size_t>((y + 1) * padded + x + 1); }

// The binomial kernel's sum over five cells, for each pattern of ink in them.
constexpr std::array<std::int16_t, 32> window_sums = [] {
    std::array<std::int16_t, 32> sums{};
    for (unsigned bits = 0; bits < 32; ++bits) {
        std::int32_t sum = 0;
        for (unsigned t = 0; t < 5; ++t) sum += (bits >> t & 1) != 0 ? binomial[t] : 0;
        sums[bits] = static_cast<std::int16_t>(sum);
    }
    return sums;
}();

// Row `row` of record k's "1" plane as bits 2 … 26, two clear columns on either side.
std::uint32_t ink_row(const TemplatePlanes& templates, std::size_t k, int row) {
    const auto first = static_cast<std::size_t>(row * grid);
    const auto shift = static_cast<unsigned>(first % 64);
    std::uint64_t bits = templates.word(k, first / 64) >> shift;
    if (shift + grid > 64) bits |= templates.word(k, first / 64 + 1) << (64 - shift);
    return static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << grid) - 1)) << 2;
}

// The least, over the nine shifts of `b`, of the sums of squared
// differences, or `bound` when none is below it; a shift is given up as soon
// as its sum reaches the best so far.  A difference is at most 256 in size,
// so that a sum of 169 squares fits 32 bits.
std::int32_t shifted_distance(const FineGrid& a, const FineGrid& b, std::int32_t bound) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            std::int32_t sum = 0;
            for (int y = 0; y < fine_size && sum < bound; ++y) {
                const std::int16_t* row_a = &a[at(y, 0)];
                const std::int16_t* row_b = &b[at(y + dy, dx)];
                for (int x = 0; x < fine_size; ++x) {
                    const std::int32_t d = row_a[x] - row_b[x];
                    sum += d * d;
                }
            }
            bound = std::min(bound, sum);
        }
    return bound;
}

// The finer distance of `a` and `b` when it is below `bound`; else `bound`.
std::int32_t distance_below(const FineGrid& a, const FineGrid& b, std::int32_t bound) {
    // Ink shifted past the edge is lost, so either grid is shifted in turn.
    return shifted_distance(b, a, shifted_distance(a, b, bound));
}

}  // namespace

FineGrid fine_grid(const TemplatePlanes& templates, std::size_t k) {
    // Blurred across at every second column, then down at every second row.
    std::int16_t across[grid + 4][fine_size] = {};
    for (int row = 0; row < grid; ++row) {
        const std::uint32_t ink = ink_row(templates, k, row);
        for (int x = 0; x < fine_size; ++x) across[row + 2][x] = window_sums[ink >> (2 * x) & 31];
    }
    FineGrid fine{};
    for (int y = 0; y < fine_size; ++y)
        for (int x = 0; x < fine_size; ++x) {
            std::int32_t sum = 0;
            for (int t = 0; t < 5; ++t) sum += binomial[t] * across[2 * y + t][x];
            fine[at(y, x)] = static_cast<std::int16_t>(sum);
        }
    return fine;
}

std::int64_t fine_distance(const FineGrid& a, const FineGrid& b) { return distance_below(a, b, far); }

bool looks_out_of_place(const TemplatePlanes& templates, std::size_t k, std::size_t nearest_own,
                        const std::uint32_t* shortlist, std::size_t count) {
    if (nearest_own == no_record) return false;  // no record of its own at all
    const char character = templates.character(k);
    const FineGrid grid_k = fine_grid(templates, k);
    std::int32_t own = distance_below(grid_k, fine_grid(templates, nearest_own), far);
    for (std::size_t n = 0; n < count; ++n)
        if (templates.character(shortlist[n]) == character && shortlist[n] != nearest_own)
            own = distance_below(grid_k, fine_grid(templates, shortlist[n]), own);
    // Enough others nearer than its own, one of them by the ratio: then the
    // rest cannot change the verdict.
    int nearer = 0;
    bool by_the_ratio = false;
    for (std::size_t n = 0; n < count && !(nearer >= suspect_nearer && by_the_ratio); ++n) {
        if (templates.character(shortlist[n]) == character) continue;
        const std::int32_t distance = distance_below(grid_k, fine_grid(templates, shortlist[n]), own);
        if (distance >= own) continue;
        ++nearer;
        by_the_ratio = by_the_ratio || std::int64_t{own} * suspect_ratio_under * suspect_ratio_under >=
                                           std::int64_t{distance} * suspect_ratio_over * suspect_ratio_over;
    }
    return nearer >= suspect_nearer && by_the_ratio;
}

bool is_suspect(const Neighbourhood& near, std::uint64_t fellows) {
    return fellows >= suspect_fellows && near.looked() && near.out_of_place;
}

std::vector<std::uint32_t> suspects(const Evaluation& evaluation) {
    std::uint64_t of_character[256] = {};
    for (const RecordEvaluation& record : evaluation.records)
        ++of_character[static_cast<unsigned char>(record.character)];
    std::vector<std::uint32_t> numbers;
    for (std::size_t k = 0; k < evaluation.neighbourhoods.size() && k < evaluation.records.size(); ++k) {
        const std::uint64_t fellows = of_character[static_cast<unsigned char>(evaluation.records[k].character)] - 1;
        if (is_suspect(evaluation.neighbourhoods[k], fellows)) numbers.push_back(static_cast<std::uint32_t>(k + 1));
    }
    return numbers;
}

}  // namespace glyvanta::dbtool
