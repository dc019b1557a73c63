// The suspects: records likely taught under the wrong character.  eval's
// remove line, the sheet's red tiles and the page's Templates panel all name
// these, and only these.
//
// A record is a suspect when, among all the other records,
//   - its character has at least suspect_fellows other records (with fewer,
//     a character's own records say too little of how it is drawn),
//   - the five records nearest it are all of other characters: each of them
//     has more cells equal to its cells than the nearest of its own
//     character, and
//   - the nearest of those scores at least suspect_margin points more than
//     the nearest of its own.
// A drawing taught under the wrong key looks like the records of the
// character it shows, and like none of its own; a good but unusual drawing
// of its own character is seldom that far from all of them.  The rule was
// chosen by measuring it on real handwriting (docs/TEACHING.md).
#pragma once

#include <cstdint>
#include <vector>

#include "dbtool/eval.h"

namespace glyvanta::dbtool {

// The other records of its character that a suspect needs.
constexpr std::uint32_t suspect_fellows = 5;

// Points of score (per cent) by which the nearest record of another
// character must beat the nearest of the record's own.
constexpr int suspect_margin = 8;

bool is_suspect(const Neighbourhood& near);

// The suspects' record numbers (from 1), ascending.
std::vector<std::uint32_t> suspects(const std::vector<Neighbourhood>& near);

}  // namespace glyvanta::dbtool
