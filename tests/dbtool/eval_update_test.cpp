// Leave-one-out again after a change: on random databases, after every kind
// of change the panel makes (a record taught at the end, one removed, one
// brought back where it stood, one replaced), what is compared again gives
// exactly what comparing every pair gives, winners and neighbourhoods alike.  The records are made of a few
// shapes with a little noise, so that equal scores, and so the first of
// them winning, are common; some hold unreached cells and cells of other bytes.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dbtool/eval.h"
#include "dbtool/eval_update.h"

namespace glyvanta::test_support {
namespace {

struct Record {
    char character;
    std::string cells;
};

class RandomRecords {
public:
    explicit RandomRecords(unsigned seed) : random_(seed) {
        for (int s = 0; s < 4; ++s) {
            std::string shape(625, '0');
            for (char& cell : shape) cell = pick(3) == 0 ? '1' : '0';
            shapes_.push_back(shape);
        }
    }

    Record next() {
        Record record{"AB7"[pick(3)], shapes_[pick(shapes_.size())]};
        for (int flips = static_cast<int>(pick(4)); flips-- > 0;) {
            char& cell = record.cells[pick(625)];
            const std::size_t kind = pick(20);
            cell = kind == 0 ? '\0' : kind == 1 ? "x?\x01"[pick(3)] : cell == '1' ? '0' : '1';
        }
        return record;
    }

    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

private:
    std::mt19937 random_;
    std::vector<std::string> shapes_;
};

dbtool::TemplatePlanes planes_of(const std::vector<Record>& records) {
    dbtool::TemplatePlanes planes;
    for (const Record& record : records) planes.add(record.character, record.cells.data());
    return planes;
}

void expect_same(const dbtool::Evaluation& again, const dbtool::Evaluation& full) {
    ASSERT_EQ(again.records.size(), full.records.size());
    for (std::size_t k = 0; k < full.records.size(); ++k) {
        SCOPED_TRACE("record " + std::to_string(k + 1));
        EXPECT_EQ(again.records[k].character, full.records[k].character);
        EXPECT_EQ(again.records[k].winner, full.records[k].winner);
        EXPECT_EQ(again.records[k].score, full.records[k].score);
        EXPECT_EQ(again.records[k].answer(), full.records[k].answer());
    }
    ASSERT_EQ(again.neighbourhoods.size(), full.neighbourhoods.size());
    for (std::size_t k = 0; k < full.neighbourhoods.size(); ++k) {
        SCOPED_TRACE("neighbourhood of record " + std::to_string(k + 1));
        const dbtool::Neighbourhood& a = again.neighbourhoods[k];
        const dbtool::Neighbourhood& b = full.neighbourhoods[k];
        EXPECT_EQ(a.own, b.own);
        EXPECT_EQ(a.other, b.other);
        EXPECT_EQ(a.last, b.last);
        EXPECT_EQ(a.nearest_other, b.nearest_other);
        EXPECT_EQ(a.out_of_place, b.out_of_place);
    }
    EXPECT_EQ(again.recognised, full.recognised);
    EXPECT_EQ(again.no_match, full.no_match);
}

enum class Change { teach, remove, restore, replace };

const char* name_of(Change change) {
    const char* names[] = {"teach", "remove", "restore", "replace"};
    return names[static_cast<int>(change)];
}

// Twelve random changes to databases of `least` … `least` + `spread` - 1 records, one for each seed.
void check_changes(unsigned seeds, std::size_t least, std::size_t spread) {
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        RandomRecords random(seed);
        std::vector<Record> records;
        for (std::size_t n = least + random.pick(spread); n-- > 0;) records.push_back(random.next());
        dbtool::TemplatePlanes before = planes_of(records);
        dbtool::Evaluation was = dbtool::evaluate(before, 1);
        std::optional<std::pair<std::size_t, Record>> removed;
        for (int step = 0; step < 12; ++step) {
            const auto change = static_cast<Change>(random.pick(4));
            const std::size_t at = random.pick(records.size());
            if (change == Change::teach) records.push_back(random.next());
            if (change == Change::remove) {
                removed.emplace(at, records[at]);
                records.erase(records.begin() + static_cast<std::ptrdiff_t>(at));
            }
            if (change == Change::restore && removed) {
                records.insert(records.begin() + static_cast<std::ptrdiff_t>(removed->first), removed->second);
                removed.reset();
            }
            if (change == Change::replace) records[at] = random.next();
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + name_of(change));
            const dbtool::TemplatePlanes after = planes_of(records);
            const dbtool::Evaluation full = dbtool::evaluate(after, 1);
            const std::optional<dbtool::Evaluation> again = dbtool::evaluate_again(before, was, after);
            // A record taught is compared with the others alone: never all pairs anew.
            if (change == Change::teach) {
                EXPECT_TRUE(again.has_value());
            }
            if (again) expect_same(*again, full);
            before = after;
            was = full;
        }
    }
}

TEST(EvalAgain, AfterEachChangeIsExactlyTheEvaluationOfEveryPair) { check_changes(40, 8, 40); }

// Databases larger than a shortlist: the records whose shortlist a change
// leaves alone keep the finer likeness's verdict.
TEST(EvalAgain, KeepsTheVerdictsOfShortlistsThatAChangeLeavesAlone) { check_changes(12, 60, 60); }

TEST(EvalAgain, ADatabaseOfOneRecordOrNoneIsComparedAnew) {
    RandomRecords random(7);
    const std::vector<Record> one{random.next()};
    const dbtool::TemplatePlanes none;
    const dbtool::TemplatePlanes single = planes_of(one);
    EXPECT_FALSE(dbtool::evaluate_again(none, dbtool::evaluate(none, 1), single).has_value());
    // An evaluation that belongs to other records is no ground to build on.
    EXPECT_FALSE(dbtool::evaluate_again(single, dbtool::Evaluation{}, single).has_value());
}

}  // namespace
}  // namespace glyvanta::test_support
