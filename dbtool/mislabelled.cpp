// The suspects, from each record's neighbourhood (dbtool/eval.h), which eval
// works out with the finer likeness in the same pass as each record's
// winner; the rule then needs only the neighbourhoods and how many records
// each character has, so that a caller that keeps them up to date after a
// teach or a remove can run it again at no cost.
#include "dbtool/mislabelled.h"

#include <algorithm>
#include <limits>

#include "common/grid.h"

namespace glyvanta::dbtool {

namespace {

constexpr int fine_size = fine_grid_size;
constexpr int padded = fine_size + 2;
constexpr int grid = grid_size;
constexpr std::int32_t binomial[5] = {1, 4, 6, 4, 1};

std::size_t at(int y, int x) { return static_cast<std::size_t>((y + 1) * padded + x + 1); }

}  // namespace

FineGrid fine_grid(const TemplatePlanes& templates, std::size_t k) {
    // The ink with a border of two clear cells, blurred across at every
    // second column, then down at every second row.
    std::int32_t cells[grid + 4][grid + 4] = {};
    for (int cell = 0; cell < grid * grid; ++cell)
        cells[cell / grid + 2][cell % grid + 2] = static_cast<std::int32_t>(
            templates.word(k, static_cast<std::size_t>(cell / 64)) >> (cell % 64) & 1);
    std::int32_t across[grid + 4][fine_size] = {};
    for (int row = 0; row < grid + 4; ++row)
        for (int x = 0; x < fine_size; ++x)
            for (int t = 0; t < 5; ++t) across[row][x] += binomial[t] * cells[row][2 * x + t];
    FineGrid fine{};
    for (int y = 0; y < fine_size; ++y)
        for (int x = 0; x < fine_size; ++x)
            for (int t = 0; t < 5; ++t) fine[at(y, x)] += binomial[t] * across[2 * y + t][x];
    return fine;
}

namespace {

// The least over the nine shifts of `b` alone.
std::int64_t shifted_distance(const FineGrid& a, const FineGrid& b) {
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            std::int64_t sum = 0;
            for (int y = 0; y < fine_size; ++y)
                for (int x = 0; x < fine_size; ++x) {
                    const std::int64_t d = a[at(y, x)] - b[at(y + dy, x + dx)];
                    sum += d * d;
                }
            best = std::min(best, sum);
        }
    return best;
}

}  // namespace

std::int64_t fine_distance(const FineGrid& a, const FineGrid& b) {
    // Ink shifted past the edge is lost, so either grid is shifted in turn.
    return std::min(shifted_distance(a, b), shifted_distance(b, a));
}

bool looks_out_of_place(const TemplatePlanes& templates, std::size_t k, const std::uint32_t* shortlist,
                        std::size_t count) {
    const FineGrid grid_k = fine_grid(templates, k);
    std::int64_t distances[suspect_shortlist];
    std::int64_t own = std::numeric_limits<std::int64_t>::max();
    for (std::size_t n = 0; n < count; ++n) {
        distances[n] = fine_distance(grid_k, fine_grid(templates, shortlist[n]));
        if (templates.character(shortlist[n]) == templates.character(k)) own = std::min(own, distances[n]);
    }
    int nearer = 0;
    std::int64_t other = std::numeric_limits<std::int64_t>::max();
    for (std::size_t n = 0; n < count; ++n)
        if (templates.character(shortlist[n]) != templates.character(k) && distances[n] < own) {
            ++nearer;
            other = std::min(other, distances[n]);
        }
    if (nearer < suspect_nearer) return false;
    if (own == std::numeric_limits<std::int64_t>::max()) return true;
    return own * suspect_ratio_under * suspect_ratio_under >= other * suspect_ratio_over * suspect_ratio_over;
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
