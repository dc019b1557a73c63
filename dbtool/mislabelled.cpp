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
constexpr int padded = fine_grid_padded;
constexpr int border = (padded - fine_size) / 2;
constexpr int grid = grid_size;
constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max();

// A place of the padded grid, y and x from -border.
constexpr int at(int y, int x) { return (y + border) * padded + x + border; }

// The blur: a binomial kernel of nine taps, 1 8 28 56 70 56 28 8 1 (a
// Gaussian of about 1.4 cells), across and down, its sum 4^8.
constexpr int reach = 4;
constexpr int taps = 2 * reach + 1;
constexpr std::array<std::int32_t, taps> kernel = {1, 8, 28, 56, 70, 56, 28, 8, 1};
constexpr int kernel_shift = 16 - 8;  // the blurred ink scaled from 0 … 65536 to 0 … 256

// The kernel's sum over nine cells, for each pattern of ink in them.
constexpr std::array<std::int32_t, 1 << taps> window_sums = [] {
    std::array<std::int32_t, 1 << taps> sums{};
    for (unsigned bits = 0; bits < sums.size(); ++bits)
        for (unsigned t = 0; t < taps; ++t) sums[bits] += (bits >> t & 1) != 0 ? kernel[t] : 0;
    return sums;
}();

// Row `row` of record k's "1" plane as bits reach … reach + 24, clear columns on either side.
std::uint32_t ink_row(const TemplatePlanes& templates, std::size_t k, int row) {
    const auto first = static_cast<std::size_t>(row * grid);
    const auto shift = static_cast<unsigned>(first % 64);
    std::uint64_t bits = templates.word(k, first / 64) >> shift;
    if (shift + grid > 64) bits |= templates.word(k, first / 64 + 1) << (64 - shift);
    return static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << grid) - 1)) << reach;
}

}  // namespace

FineGrid fine_grid(const TemplatePlanes& templates, std::size_t k) {
    // The ink blurred, at every second cell, scaled to 0 … 256: across each
    // row (kept inside `reach` rows of zeros), then down.
    std::int32_t across[grid + 2 * reach][fine_size] = {};
    for (int row = 0; row < grid; ++row) {
        const std::uint32_t ink = ink_row(templates, k, row);
        for (int x = 0; x < fine_size; ++x) across[row + reach][x] = window_sums[ink >> (2 * x) & ((1u << taps) - 1)];
    }
    std::int32_t value[fine_size + 2][fine_size + 2] = {};
    for (int y = 0; y < fine_size; ++y) {
        std::int32_t sum[fine_size] = {};
        for (int t = 0; t < taps; ++t)
            for (int x = 0; x < fine_size; ++x) sum[x] += kernel[static_cast<std::size_t>(t)] * across[2 * y + t][x];
        for (int x = 0; x < fine_size; ++x) value[y + 1][x + 1] = (sum[x] + (1 << kernel_shift >> 1)) >> kernel_shift;
    }
    // The gradients across and down (Sobel), zero beyond the samples.
    FineGrid fine{};
    for (int y = 0; y < fine_size; ++y)
        for (int x = 0; x < fine_size; ++x) {
            const auto v = [&](int dy, int dx) { return value[y + 1 + dy][x + 1 + dx]; };
            const std::int32_t across_g = v(-1, 1) - v(-1, -1) + 2 * (v(0, 1) - v(0, -1)) + v(1, 1) - v(1, -1);
            const std::int32_t down_g = v(1, -1) - v(-1, -1) + 2 * (v(1, 0) - v(-1, 0)) + v(1, 1) - v(-1, 1);
            fine[static_cast<std::size_t>(at(y, x))] = static_cast<std::int16_t>(across_g);
            fine[static_cast<std::size_t>(padded * padded + at(y, x))] = static_cast<std::int16_t>(down_g);
        }
    return fine;
}

namespace {

constexpr int plane = padded * padded;
constexpr int span = fine_size + 2;  // the places -1 … fine_size
constexpr int shifts = 9;            // the places of b within one sample of a's

// One shift's squared differences of the two grids' gradients, a's at r
// against b's at r + (dy, dx), summed over each place's 3 × 3
// neighbourhood: how far a's context at a place is from b's one sample over,
// and b's at a place from a's one sample back.  Worked out a row at a time.
struct ShiftRows {
    static std::size_t ring(int row) { return static_cast<std::size_t>(row % 3); }
    int dy = 0;
    int dx = 0;
    // The last three rows of each, by row number modulo 3 (see ring()).
    std::int32_t across[3][span];  // the differences of row r summed across three, at r + 2
    std::int32_t sums[3][span];    // sums at y, x: the neighbourhood of place (y - 1, x - 1)

    // Row `r` (from -2) of the differences summed across, zero beyond the gradients.
    void difference_row(const FineGrid& a, const FineGrid& b, int r) {
        std::int32_t e[span + 2] = {};
        if (r >= -1 && r <= fine_size) {
            const std::int16_t* across_a = &a[static_cast<std::size_t>(at(r, -1))];
            const std::int16_t* across_b = &b[static_cast<std::size_t>(at(r + dy, dx - 1))];
            const std::int16_t* down_a = across_a + plane;
            const std::int16_t* down_b = across_b + plane;
            for (int x = 0; x < span; ++x) {
                const std::int32_t h = across_a[x] - across_b[x];
                const std::int32_t v = down_a[x] - down_b[x];
                e[x + 1] = h * h + v * v;
            }
        }
        for (int x = 0; x < span; ++x) across[ring(r + 2)][x] = e[x] + e[x + 1] + e[x + 2];
    }
    // Row `y` of the sums, once the differences' rows up to y + 1 are in.
    void sum_row(int y) {
        for (int x = 0; x < span; ++x) sums[ring(y)][x] = across[0][x] + across[1][x] + across[2][x];
    }
};

// The sum over a row of places of each one's best over the shifts: the
// sums' row `y`, each shift's read `back` times its shift back.
std::int64_t row_of_bests(const ShiftRows (&shift)[shifts], int y, int back_y, int back_x) {
    std::int32_t best[fine_size];
    std::fill(best, best + fine_size, std::numeric_limits<std::int32_t>::max());
    for (const ShiftRows& s : shift) {
        const std::int32_t* row = &s.sums[ShiftRows::ring(y - back_y * s.dy)][1 - back_x * s.dx];
        for (int x = 0; x < fine_size; ++x) best[x] = std::min(best[x], row[x]);
    }
    std::int64_t sum = 0;
    for (int x = 0; x < fine_size; ++x) sum += best[x];
    return sum;
}

// The finer distance of `a` and `b` when it is below `bound`; else `bound`.
// Row by row, each of a's samples takes its best of b's nine about it and
// each of b's its best of a's: the sum only grows, so it is given up as soon
// as it reaches the bound.
std::int64_t distance_below(const FineGrid& a, const FineGrid& b, std::int64_t bound) {
    ShiftRows shift[shifts];
    for (int n = 0; n < shifts; ++n) {
        shift[n].dy = n / 3 - 1;
        shift[n].dx = n % 3 - 1;
        shift[n].difference_row(a, b, -2);
        shift[n].difference_row(a, b, -1);
    }
    std::int64_t sum = 0;
    for (int y = 0; y < span; ++y) {
        for (ShiftRows& s : shift) {
            s.difference_row(a, b, y);
            s.sum_row(y);
        }
        // a's row y - 1 against b's places about it.
        if (y >= 1 && y <= fine_size) sum += row_of_bests(shift, y, 0, 0);
        // b's row y - 2 against a's places about it.
        if (y >= 2) sum += row_of_bests(shift, y - 1, 1, 1);
        if (sum >= bound) return bound;
    }
    return std::min(sum, bound);
}

}  // namespace

std::int64_t fine_distance(const FineGrid& a, const FineGrid& b) { return distance_below(a, b, far); }

bool looks_out_of_place(const TemplatePlanes& templates, std::size_t k, std::size_t nearest_own,
                        const std::uint32_t* shortlist, std::size_t count) {
    if (nearest_own == no_record) return false;  // no record of its own at all
    const char character = templates.character(k);
    const FineGrid grid_k = fine_grid(templates, k);
    std::int64_t own = distance_below(grid_k, fine_grid(templates, nearest_own), far);
    for (std::size_t n = 0; n < count; ++n)
        if (templates.character(shortlist[n]) == character && shortlist[n] != nearest_own)
            own = distance_below(grid_k, fine_grid(templates, shortlist[n]), own);
    // Enough others nearer than its own, one of them by the ratio: then the
    // rest cannot change the verdict.
    int nearer = 0;
    bool by_the_ratio = false;
    for (std::size_t n = 0; n < count && !(nearer >= suspect_nearer && by_the_ratio); ++n) {
        if (templates.character(shortlist[n]) == character) continue;
        const std::int64_t distance = distance_below(grid_k, fine_grid(templates, shortlist[n]), own);
        if (distance >= own) continue;
        ++nearer;
        by_the_ratio = by_the_ratio || own * suspect_ratio_under >= distance * suspect_ratio_over;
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
