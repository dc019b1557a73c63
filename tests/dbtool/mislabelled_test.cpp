// The suspects' finer likeness and rule, on crafted grids: vertical bars of
// ink three cells wide.  The distances were worked out apart from this code
// (the ink blurred by the nine-tap binomial kernel and sampled at every
// second cell, the samples' gradients by Sobel, each sample's 3 × 3 context
// of them against the best of the other grid's nine about it, both ways): a
// bar two cells over is one sample over, and as near as the bar itself; four
// cells over, it is far.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dbtool/eval.h"
#include "dbtool/mislabelled.h"
#include "tests/support/case_name.h"

namespace glyvanta::test_support {
namespace {

// 625 cells with a bar of ink three cells wide from column `column` on, down
// the whole grid; none when `column` is negative.
std::string bar(int column) {
    std::string cells(625, '0');
    for (int row = 0; row < 25; ++row)
        for (int c = column; column >= 0 && c < column + 3; ++c) cells[static_cast<std::size_t>(row * 25 + c)] = '1';
    return cells;
}

struct DistanceCase {
    const char* name;
    int a;
    int b;
    std::int64_t distance;
};

void PrintTo(const DistanceCase& c, std::ostream* os) { *os << c.name; }

const DistanceCase distance_cases[] = {
    {"the_same_bar", 10, 10, 0},
    {"one_cell_over", 10, 11, 66238040},
    {"two_cells_over_is_one_sample_over", 10, 12, 0},
    {"two_cells_back_is_one_sample_back", 10, 8, 0},
    {"three_cells_over", 10, 13, 79319452},
    {"four_cells_over_is_beyond_a_sample", 10, 14, 268601864},
    {"five_cells_over", 10, 15, 415642728},
    {"six_cells_over", 10, 16, 418919968},
    {"no_ink_against_a_bar", -1, 10, 191418888},
};

class FineDistance : public ::testing::TestWithParam<DistanceCase> {};

TEST_P(FineDistance, MatchesEachSamplesGradientsWithTheBestOfNineAboutItBothWays) {
    dbtool::TemplatePlanes planes;
    planes.add('A', bar(GetParam().a).data());
    planes.add('B', bar(GetParam().b).data());
    const dbtool::FineGrid a = dbtool::fine_grid(planes, 0);
    const dbtool::FineGrid b = dbtool::fine_grid(planes, 1);
    EXPECT_EQ(dbtool::fine_distance(a, b), GetParam().distance);
    EXPECT_EQ(dbtool::fine_distance(b, a), GetParam().distance);
}

INSTANTIATE_TEST_SUITE_P(Bars, FineDistance, ::testing::ValuesIn(distance_cases), CaseName());

// A record A, a bar at column 10, among a shortlist of bars: its character
// and column each; the nearest of its own by equal cells is the first A of
// the shortlist, or one outside it at column `own_outside`.  Five others
// nearer than its own, its own half as far again as the nearest, make it out of place.
struct PlaceCase {
    const char* name;
    std::vector<std::pair<char, int>> shortlist;
    int own_outside;  // -1: none
    bool out_of_place;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

const PlaceCase place_cases[] = {
    {"five_others_alike_and_its_own_far", {{'B', 10}, {'B', 10}, {'C', 12}, {'D', 8}, {'E', 10}, {'A', 14}}, -1, true},
    {"only_four_others_nearer", {{'B', 10}, {'B', 10}, {'B', 12}, {'B', 8}, {'A', 14}}, -1, false},
    {"its_own_as_near_as_the_others", {{'B', 10}, {'B', 10}, {'B', 12}, {'B', 8}, {'B', 10}, {'A', 12}}, -1, false},
    {"its_own_far_outside_the_shortlist", {{'B', 10}, {'C', 10}, {'D', 12}, {'E', 8}, {'F', 10}}, 14, true},
    {"its_own_as_near_outside_the_shortlist", {{'B', 10}, {'C', 10}, {'D', 12}, {'E', 8}, {'F', 10}}, 12, false},
    {"no_record_of_its_own", {{'B', 10}, {'C', 10}, {'D', 12}, {'E', 8}, {'F', 10}}, -1, false},
    // Four cells over against five: 268,601,864 and 415,642,728, 1.55 apart.
    {"its_own_farther_by_a_half", {{'B', 14}, {'B', 14}, {'B', 14}, {'B', 14}, {'B', 14}, {'A', 15}}, -1, true},
    // No ink against four cells over: 191,418,888 and 268,601,864, 1.40 apart.
    {"its_own_farther_by_four_tenths", {{'B', -1}, {'B', -1}, {'B', -1}, {'B', -1}, {'B', -1}, {'A', 14}}, -1, false},
    // Five cells over against six: 415,642,728 and 418,919,968, 1.01 apart.
    {"its_own_farther_by_a_hundredth", {{'B', 15}, {'B', 15}, {'B', 15}, {'B', 15}, {'B', 15}, {'A', 16}}, -1, false},
};

class OutOfPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(OutOfPlace, TakesFiveOthersNearerThanItsOwnOneOfThemByHalf) {
    dbtool::TemplatePlanes planes;
    planes.add('A', bar(10).data());
    std::vector<std::uint32_t> shortlist;
    std::size_t nearest_own = dbtool::no_record;
    for (const auto& [character, column] : GetParam().shortlist) {
        if (character == 'A' && nearest_own == dbtool::no_record) nearest_own = planes.size();
        shortlist.push_back(static_cast<std::uint32_t>(planes.size()));
        planes.add(character, bar(column).data());
    }
    if (GetParam().own_outside >= 0) {
        nearest_own = planes.size();
        planes.add('A', bar(GetParam().own_outside).data());
    }
    EXPECT_EQ(dbtool::looks_out_of_place(planes, 0, nearest_own, shortlist.data(), shortlist.size()),
              GetParam().out_of_place);
}

INSTANTIATE_TEST_SUITE_P(Bars, OutOfPlace, ::testing::ValuesIn(place_cases), CaseName());

// The rule on a neighbourhood: its nearest by equal cells of another
// character, by 4 points of score (556 cells are 88, 560 are 89, 580 are
// 92), the finer likeness's verdict and the other records of its character.
struct NeighbourhoodCase {
    const char* name;
    dbtool::Neighbourhood near;
    std::uint64_t fellows;
    bool suspect;
};

void PrintTo(const NeighbourhoodCase& c, std::ostream* os) { *os << c.name; }

const NeighbourhoodCase neighbourhood_cases[] = {
    {"nearest_of_another_character_and_out_of_place", {525, 575, 570, 'B', true}, 5, true},
    {"four_others_of_its_character", {525, 575, 570, 'B', true}, 4, false},
    {"its_own_as_near_as_another", {575, 575, -1, 'B', false}, 9, false},
    {"four_points_apart", {556, 580, 570, 'B', true}, 5, true},
    {"three_points_apart", {560, 580, 570, 'B', true}, 5, false},
    {"not_out_of_place", {525, 575, 570, 'B', false}, 9, false},
    {"the_only_record_of_its_character", {-1, 575, 570, 'B', true}, 0, false},
};

class SuspectRule : public ::testing::TestWithParam<NeighbourhoodCase> {};

TEST_P(SuspectRule, NeedsFiveFellowsAnOtherNearerBy4PointsAndTheFinerLikenesssVerdict) {
    EXPECT_EQ(dbtool::is_suspect(GetParam().near, GetParam().fellows), GetParam().suspect);
}

INSTANTIATE_TEST_SUITE_P(Neighbourhoods, SuspectRule, ::testing::ValuesIn(neighbourhood_cases), CaseName());

// The whole rule through eval: five B alike at column 4 and a record taught
// as B drawn as the A are, at column 14, beside A at columns 14 and 16.  Its
// nearest by equal cells is an A, and five A are nearer than any B by the
// finer likeness: a suspect.  With only four other B, or with a B among the
// A as near as they, it is none.
struct RuleCase {
    const char* name;
    const char* records;  // each its character and its bar's column: "A14 B4"
    std::vector<std::uint32_t> suspects;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

const RuleCase rule_cases[] = {
    {"a_b_drawn_as_the_a", "A14 A14 A14 A16 A16 B4 B4 B4 B4 B4 B14", {11}},
    {"only_four_other_b", "A14 A14 A14 A16 A16 B4 B4 B4 B4 B14", {}},
    {"another_b_as_near_as_the_a", "A14 A14 A14 A16 A16 B4 B4 B4 B4 B16 B14", {}},
};

class Suspects : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Suspects, AreRecordsLikeOtherCharactersAndUnlikeTheirOwn) {
    dbtool::TemplatePlanes planes;
    std::istringstream records(GetParam().records);
    for (std::string record; records >> record;) planes.add(record[0], bar(std::stoi(record.substr(1))).data());
    EXPECT_EQ(dbtool::suspects(dbtool::evaluate(planes, 1)), GetParam().suspects);
}

INSTANTIATE_TEST_SUITE_P(Bars, Suspects, ::testing::ValuesIn(rule_cases), CaseName());

}  // namespace
}  // namespace glyvanta::test_support
