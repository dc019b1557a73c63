// The suspects: records likely taught under the wrong character.  eval's
// remove line, the sheet's red tiles and the page's Templates panel all name
// these, and only these.
//
// Recognition's score (cells equal) tells a drawing from another only
// roughly: a fifth of the good records of real handwriting have a nearest
// record of another character by it.  The suspects are found with a finer
// likeness of the trainer's own, which recognition never uses, an image
// distortion model: each grid's ink blurred (a nine-tap binomial kernel, a
// Gaussian of about 1.4 cells) and sampled at every second cell, 13 × 13
// values; at each sample the gradients across and down (Sobel) of the 3 × 3
// samples about it, 18 values, its context.  From one grid to another, each
// sample's context is matched with the best of the other's nine contexts
// within one sample of it (two cells), each sample on its own, by the sum of
// squared differences; the distance of two grids is the sum of these, from
// either to the other.  A stroke drawn a little aside or bent is matched
// where it lies, and the gradients weigh its edges, not its thickness.  It
// is worked out for a shortlist alone: the suspect_shortlist records nearest
// each record by equal cells.
//
// A record is a suspect when, among all the other records,
//   - its character has at least suspect_fellows other records (with fewer,
//     a character's own records say too little of how it is drawn),
//   - the record nearest it by equal cells is of another character and
//     scores at least suspect_margin points more than the nearest of its
//     own (on records that differ at random, as a noise does, the finer
//     likeness alone finds many out of place), and
//   - in its shortlist, by the finer likeness, at least suspect_nearer
//     records of other characters are nearer than the nearest of its own
//     character (among those of the shortlist and its nearest own by equal
//     cells), and the nearest of those is nearer than the nearest of its
//     own by a third: the distance to its own at least 3/2 of that to the
//     other.
// A drawing taught under the wrong key looks like the records of the
// character it shows, and like none of its own; a good but unusual drawing
// of its own character is seldom that far from all of them.  The rule and
// its figures were chosen by measuring them on real handwriting
// (docs/TEACHING.md).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbtool/eval.h"

namespace glyvanta::dbtool {

// The other records of its character that a suspect needs.
constexpr std::uint32_t suspect_fellows = 5;
// Points of score (per cent) by which the nearest record of another
// character must beat the nearest of the record's own.
constexpr int suspect_margin = 4;
// The records nearest a record by equal cells that the finer likeness compares it with.
constexpr std::size_t suspect_shortlist = Neighbourhood::shortlist;
// The records of other characters nearer than its own that a suspect needs.
constexpr int suspect_nearer = 5;
// The least ratio of the finer distance to its own over that to the nearest
// other, as a fraction (3/2, 1.5).
constexpr std::int64_t suspect_ratio_over = 3;
constexpr std::int64_t suspect_ratio_under = 2;

// A grid as the finer likeness sees it: the gradients across, then down, of
// fine_grid_size × fine_grid_size samples of blurred ink (the "1" plane of
// the record's cells, each sample 0 … 256, so each gradient -1024 … 1024),
// row by row inside a border of zeros two values wide, so that a context one
// sample beyond the edge reads zeros past it.
constexpr int fine_grid_size = 13;
constexpr int fine_grid_padded = fine_grid_size + 4;
using FineGrid = std::array<std::int16_t, 2 * fine_grid_padded * fine_grid_padded>;
FineGrid fine_grid(const TemplatePlanes& templates, std::size_t k);
// The finer distance of two grids: the sum, over the samples of either, of
// the least squared difference of its context from the other's nine about it.
std::int64_t fine_distance(const FineGrid& a, const FineGrid& b);

// No record (for looks_out_of_place's nearest of its own).
constexpr std::size_t no_record = static_cast<std::size_t>(-1);

// Whether record `k`, whose nearest by equal cells is of another character,
// looks out of place by the finer likeness among the records of
// `shortlist` (record numbers from 0, as many as there are) and the nearest
// of its own by equal cells, `nearest_own` (no_record for none).
bool looks_out_of_place(const TemplatePlanes& templates, std::size_t k, std::size_t nearest_own,
                        const std::uint32_t* shortlist, std::size_t count);

// Whether a record with this neighbourhood and `fellows` other records of its character is a suspect.
bool is_suspect(const Neighbourhood& near, std::uint64_t fellows);

// The suspects' record numbers (from 1), ascending, of a leave-one-out evaluation.
std::vector<std::uint32_t> suspects(const Evaluation& evaluation);

}  // namespace glyvanta::dbtool
