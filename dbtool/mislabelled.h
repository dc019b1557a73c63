// The suspects: records likely taught under the wrong character.  eval's
// remove line, the sheet's red tiles and the page's Templates panel all name
// these, and only these.
//
// Recognition's score (cells equal) tells a drawing from another only
// roughly: a fifth of the good records of real handwriting have a nearest
// record of another character by it.  The suspects are found with a finer
// likeness of the trainer's own, which recognition never uses: each grid's
// ink blurred (a 5 × 5 binomial kernel) and sampled at every second cell, 13
// × 13 values, and two grids the nearer the smaller the sum of squared
// differences of their values, at the best of the nine shifts of either by
// one sample (two cells) or none.  It is worked out for a shortlist alone: the
// suspect_shortlist records nearest each record by equal cells.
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
//     own by at least 15 %: the distance to its own at least 23/20 of that
//     to the other.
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

// A grid as the finer likeness sees it: fine_grid_size × fine_grid_size
// values of blurred ink, each 0 … 256 (the "1" plane of the record's cells),
// row by row inside a border of zeros one value wide, so that a shift by one
// reads zeros beyond the edge.
constexpr int fine_grid_size = 13;
constexpr int fine_grid_padded = fine_grid_size + 4;
using FineGrid = std::array<std::int16_t, 2 * fine_grid_padded * fine_grid_padded>;
FineGrid fine_grid(const TemplatePlanes& templates, std::size_t k);
// The finer distance of two grids (squared): the least over the nine shifts
// of either against the other.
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
