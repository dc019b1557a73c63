// The figures of docs/TEACHING.md, measured on real handwriting: the digits
// that glyvanta_handwriting taught through the workbench, split again and
// again into templates, a pool to teach more from, and new drawings that are
// never taught, each split with some records taught under a wrong digit.
//
//   glyvanta_mislabelled_figures [--per N] [--rotations R] DIGITS.dat
//
// For each split (a rotation, 12 by default): N templates per digit (10 by
// default), 60 new drawings per digit, the rest the pool; one pool drawing
// for every ten templates taught under another digit, chosen at random.
// Prints, summed over the rotations, how many new drawings the templates
// recognise before and after the suspects are removed, how many of the
// mis-keyed records the suspects hold and how many good ones, what teaching
// the drawings that the templates get wrong, out of N more per digit, brings
// against as many of those taken at random, and what the README's loop,
// followed to the letter, brings.
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbtool/database_reader.h"
#include "dbtool/eval.h"
#include "dbtool/mislabelled.h"

namespace {

using glyvanta::dbtool::Evaluation;
using glyvanta::dbtool::TemplatePlanes;

struct Record {
    char character;
    std::string cells;
};

std::vector<Record> read_records(const std::string& file) {
    std::vector<Record> records;
    glyvanta::dbtool::Database database(file);
    database.read([&](std::uint64_t, const glyvanta::TemplateRecord& r) {
        records.push_back({r.character(), std::string(r.cells(), glyvanta::cell_count)});
        return true;
    });
    return records;
}

TemplatePlanes planes_of(const std::vector<Record>& records) {
    TemplatePlanes planes;
    planes.reserve(records.size());
    for (const Record& r : records) planes.add(r.character, r.cells.data());
    return planes;
}

// How many of `drawings` the templates recognise as their own character.
std::uint64_t recognised(const std::vector<Record>& templates, const TemplatePlanes& drawings) {
    return glyvanta::dbtool::recognise_drawings(drawings, planes_of(templates)).recognised;
}

std::vector<Record> without(const std::vector<Record>& records, const std::vector<std::uint32_t>& numbers) {
    std::vector<Record> kept;
    for (std::size_t k = 0; k < records.size(); ++k)
        if (!std::binary_search(numbers.begin(), numbers.end(), static_cast<std::uint32_t>(k + 1)))
            kept.push_back(records[k]);
    return kept;
}

std::vector<std::uint32_t> suspects_of(const std::vector<Record>& records) {
    return glyvanta::dbtool::suspects(glyvanta::dbtool::evaluate(planes_of(records)));
}

struct Row {
    const char* label;
    std::uint64_t records = 0;
    std::uint64_t recognised = 0;
    std::uint64_t drawings = 0;
    std::uint64_t worst_change = 0;  // for the rows after a change: rotations in which it lowered recognition
    std::uint64_t largest_drop = 0;  // and the most drawings it lost in one
};

// Counts a rotation in which `after` drawings were recognised where `before` were.
void count_change(Row& row, std::uint64_t before, std::uint64_t after) {
    if (after >= before) return;
    ++row.worst_change;
    row.largest_drop = std::max(row.largest_drop, before - after);
}

struct Totals {
    Row clean{"N per digit"};
    Row clean_pruned{"  the same, its suspects removed"};
    Row mistaught{"N per digit and N/10 mis-keyed"};
    Row mistaught_pruned{"  the same, its suspects removed"};
    Row exactly{"  the same, exactly the mis-keyed removed"};
    Row failed_added{"N per digit and, of N more, those they get wrong"};
    Row random_added{"N per digit and as many of the N more at random"};
    Row clean_loop{"N per digit, after the README loop"};
    Row loop_before{"N per digit and N/10 mis-keyed"};
    Row loop_after{"  the same, after the README loop"};
    std::uint64_t mis_keyed = 0, mis_keyed_listed = 0, good_listed = 0, clean_listed = 0;
};

void add(Row& row, const std::vector<Record>& templates, const TemplatePlanes& drawings) {
    row.records += templates.size();
    row.recognised += recognised(templates, drawings);
    row.drawings += drawings.size();
}

// The characters that `templates` recognise least among `drawings`, at most
// three, as glyvanta-db test names them.
std::vector<char> recognised_least(const std::vector<Record>& templates, const TemplatePlanes& drawings) {
    const Evaluation answers = glyvanta::dbtool::recognise_drawings(drawings, planes_of(templates));
    std::map<char, std::pair<std::uint64_t, std::uint64_t>> counts;  // recognised, drawings
    for (const glyvanta::dbtool::RecordEvaluation& r : answers.records) {
        counts[r.character].first += r.recognised();
        ++counts[r.character].second;
    }
    std::vector<std::pair<double, char>> shares;
    for (const auto& [c, n] : counts)
        if (n.first < n.second) shares.push_back({static_cast<double>(n.first) / static_cast<double>(n.second), c});
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<char> least;
    for (std::size_t k = 0; k < shares.size() && k < 3; ++k) least.push_back(shares[k].second);
    return least;
}

// The loop, followed to the letter: remove eval's suspects, and keep the
// removal only when test's figure on the user's drawings rose; teach two
// new drawings (from `more`) of each character test names to teach next,
// and keep them only when the figure rose; twice.
std::vector<Record> readme_loop(std::vector<Record> templates, const TemplatePlanes& test_file,
                                std::vector<Record> more) {
    for (int round = 0; round < 2; ++round) {
        const std::uint64_t figure = recognised(templates, test_file);
        const std::vector<Record> removed = without(templates, suspects_of(templates));
        if (recognised(removed, test_file) > figure) templates = removed;
        std::vector<Record> taught = templates;
        for (const char c : recognised_least(templates, test_file)) {
            int added = 0;
            for (auto r = more.begin(); r != more.end() && added < 2;)
                if (r->character == c) {
                    taught.push_back(*r);
                    r = more.erase(r);
                    ++added;
                } else {
                    ++r;
                }
        }
        if (recognised(taught, test_file) > recognised(templates, test_file)) templates = taught;
    }
    return templates;
}

void rotation(const std::vector<Record>& all, unsigned seed, std::size_t per, Totals& totals) {
    std::mt19937 random(seed);
    std::vector<std::size_t> order(all.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<Record> templates, pool;
    TemplatePlanes drawings;
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::size_t taken = 0;
        for (std::size_t k : order) {
            if (all[k].character != digit) continue;
            if (taken < per)
                templates.push_back(all[k]);
            else if (taken < per + 60)
                drawings.add(all[k].character, all[k].cells.data());
            else
                pool.push_back(all[k]);
            ++taken;
        }
    }
    std::shuffle(pool.begin(), pool.end(), random);
    // Mis-keyed: the first of the pool, each taught under another digit.
    const std::size_t mis_keyed = templates.size() / 10;
    std::vector<Record> mistaught = templates;
    for (std::size_t k = 0; k < mis_keyed; ++k) {
        Record r = pool[k];
        r.character = static_cast<char>('0' + (r.character - '0' + 1 + random() % 9) % 10);
        mistaught.push_back(r);
    }
    pool.erase(pool.begin(), pool.begin() + static_cast<std::ptrdiff_t>(mis_keyed));

    const std::uint64_t before_clean = recognised(templates, drawings);
    const std::uint64_t before_mistaught = recognised(mistaught, drawings);
    add(totals.clean, templates, drawings);
    add(totals.mistaught, mistaught, drawings);
    const std::vector<std::uint32_t> clean_suspects = suspects_of(templates);
    const std::vector<Record> clean_pruned = without(templates, clean_suspects);
    add(totals.clean_pruned, clean_pruned, drawings);
    count_change(totals.clean_pruned, before_clean, recognised(clean_pruned, drawings));
    totals.clean_listed += clean_suspects.size();
    const std::vector<std::uint32_t> listed = suspects_of(mistaught);
    const std::vector<Record> pruned = without(mistaught, listed);
    add(totals.mistaught_pruned, pruned, drawings);
    count_change(totals.mistaught_pruned, before_mistaught, recognised(pruned, drawings));
    add(totals.exactly, templates, drawings);
    totals.mis_keyed += mis_keyed;
    for (std::uint32_t n : listed) (n > templates.size() ? totals.mis_keyed_listed : totals.good_listed) += 1;

    // Teach next: of N more pool drawings per digit, those that the
    // templates get wrong, against as many of them taken at random.
    std::vector<Record> more;
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::size_t taken = 0;
        for (const Record& r : pool)
            if (r.character == digit && taken < per) {
                more.push_back(r);
                ++taken;
            }
    }
    const Evaluation answers = glyvanta::dbtool::recognise_drawings(planes_of(more), planes_of(templates));
    std::vector<Record> failed_added = templates, random_added = templates;
    std::size_t failed = 0;
    for (std::size_t k = 0; k < more.size(); ++k)
        if (!answers.records[k].recognised()) {
            failed_added.push_back(more[k]);
            ++failed;
        }
    std::shuffle(more.begin(), more.end(), random);
    random_added.insert(random_added.end(), more.begin(), more.begin() + static_cast<std::ptrdiff_t>(failed));
    add(totals.failed_added, failed_added, drawings);
    add(totals.random_added, random_added, drawings);

    // The README's loop on the mis-keyed templates, with a drawings file of
    // three new drawings per digit of the user's own, from the pool.
    std::vector<Record> test_file, rest;
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::size_t taken = 0;
        for (const Record& r : pool)
            if (r.character == digit) (taken++ < 3 ? test_file : rest).push_back(r);
    }
    std::shuffle(rest.begin(), rest.end(), random);
    const std::vector<Record> after = readme_loop(mistaught, planes_of(test_file), rest);
    const std::vector<Record> clean_after = readme_loop(templates, planes_of(test_file), rest);
    add(totals.clean_loop, clean_after, drawings);
    count_change(totals.clean_loop, before_clean, recognised(clean_after, drawings));
    add(totals.loop_before, mistaught, drawings);
    add(totals.loop_after, after, drawings);
    count_change(totals.loop_after, before_mistaught, recognised(after, drawings));
}

void print(const Row& row, unsigned rotations, bool removal) {
    std::printf("%-52s %7.1f  %5llu of %5llu (%5.1f %%)", row.label, static_cast<double>(row.records) / rotations,
                static_cast<unsigned long long>(row.recognised), static_cast<unsigned long long>(row.drawings),
                100.0 * static_cast<double>(row.recognised) / static_cast<double>(row.drawings));
    if (removal)
        std::printf("  lower in %llu of %u (at most %llu of 600)", static_cast<unsigned long long>(row.worst_change),
                    rotations, static_cast<unsigned long long>(row.largest_drop));
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t per = 10;
    unsigned rotations = 12;
    std::string file;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--per" && k + 1 < argc)
            per = std::stoul(argv[++k]);
        else if (arg == "--rotations" && k + 1 < argc)
            rotations = static_cast<unsigned>(std::stoul(argv[++k]));
        else if (file.empty() && arg[0] != '-')
            file = arg;
        else
            file.clear(), k = argc;
    }
    if (file.empty() || per < 1 || rotations < 1) {
        std::fprintf(stderr, "usage: %s [--per N] [--rotations R] DIGITS.dat\n", argv[0]);
        return 2;
    }
    try {
        const std::vector<Record> all = read_records(file);
        Totals totals;
        for (unsigned r = 0; r < rotations; ++r) rotation(all, r, per, totals);
        std::printf("%u rotations, N = %zu templates per digit, 60 new drawings per digit\n\n", rotations, per);
        std::printf("%-52s %7s  %s\n", "templates", "records", "new drawings recognised");
        print(totals.clean, rotations, false);
        print(totals.clean_pruned, rotations, true);
        print(totals.mistaught, rotations, false);
        print(totals.mistaught_pruned, rotations, true);
        print(totals.exactly, rotations, false);
        print(totals.failed_added, rotations, false);
        print(totals.random_added, rotations, false);
        print(totals.clean_loop, rotations, true);
        print(totals.loop_before, rotations, false);
        print(totals.loop_after, rotations, true);
        const std::uint64_t listed = totals.mis_keyed_listed + totals.good_listed;
        std::printf(
            "\nsuspects with mis-keyed records: %llu listed, %llu of the %llu mis-keyed (%.1f %%), %llu good "
            "(%.2f good per listed)\nsuspects without: %llu listed over the %u rotations\n",
            static_cast<unsigned long long>(listed), static_cast<unsigned long long>(totals.mis_keyed_listed),
            static_cast<unsigned long long>(totals.mis_keyed),
            100.0 * static_cast<double>(totals.mis_keyed_listed) / static_cast<double>(totals.mis_keyed),
            static_cast<unsigned long long>(totals.good_listed),
            listed == 0 ? 0.0 : static_cast<double>(totals.good_listed) / static_cast<double>(listed),
            static_cast<unsigned long long>(totals.clean_listed), rotations);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glyvanta_mislabelled_figures: %s\n", error.what());
        return 1;
    }
}
