// The teaching figures: characters of the Hershey stroked fonts painted on
// the workbench as a user's mouse paints them, on the headless host, taught
// from some font families and recognised in others.
//
//   glyvanta_teaching_figures [--digits] [--hershey-dir DIR] OUTDIR
//
// One program run teaches every character of each teaching family in turn,
// a family at a time, through Teach, the key and the teach area; the
// database after the first n families (DataBase-n.dat in OUTDIR, n = 1 ... 5)
// holds n samples per character; DataBase-mistaught.dat holds the last one
// and a few characters taught under a wrong key.  Then the trainer's loop:
// on the fullest, glyvanta-db eval and all that it suggests to remove taken
// out, twice (DataBase-5-removed-1.dat, -2); on the one with mistakes,
// the records that sheet --eval frames red (the suspects) and that show
// another character taken out (DataBase-mistaught-removed.dat).  A second run paints the characters
// of the other families in the draw area and presses Recognize once against
// each of those databases.  Prints, for each, how many drawings were
// recognised as their own character, and what the wrong answers were.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "dbtool/db_tool.h"
#include "dbtool/eval.h"
#include "dbtool/mislabelled.h"
#include "hosts/headless/headless_host.h"
#include "recog/database.h"
#include "recog/recog.h"
#include "recog/state.h"
#include "tests/support/file_text.h"
#include "tests/support/workbench_scenario.h"
#include "tools/hershey.h"
#include "tools/teaching/workbench_session.h"

namespace {

using glyvanta::headless::HeadlessHost;
namespace hershey = glyvanta::hershey;
namespace support = glyvanta::test_support;
namespace teaching = glyvanta::teaching;
using teaching::click;
using teaching::long_session;
using teaching::run_session;

// The families taught from, in the order taught, and those drawn for
// recognition.  Several families of hershey-fonts-data share glyphs (rowmans
// is futural, rowmand futuram, cursive mostly scripts, the digits of scriptc
// those of timesi): a drawn glyph with the strokes of a taught one, or of one
// drawn before, is left out, so that every drawing is one never taught.
const std::vector<std::string> teaching_families = {"futural", "timesr", "timesi", "scripts", "rowmant"};
const std::vector<std::string> recognised_families = {"futuram", "rowmand", "timesib", "timesrb", "scriptc", "cursive"};

// The longest side of a painted character, in pixels: a user fills most of
// the area's brush rectangle (132 pixels a side).
constexpr double painted_size = 120;

struct Font {
    std::string family;
    std::vector<hershey::Glyph> glyphs;
    const hershey::Glyph& glyph(char c) const { return glyphs[static_cast<std::size_t>(c - hershey::first_glyph)]; }
};

// A character of a family, to be drawn.
struct Drawing {
    std::string family;
    char character;
    const hershey::Glyph* glyph;
};

bool same_strokes(const hershey::Glyph& a, const hershey::Glyph& b) { return a.points == b.points; }

// The characters of the drawn families whose strokes no taught glyph of the
// character, nor a drawing before, has.
std::vector<Drawing> drawings(const std::vector<Font>& taught, const std::vector<Font>& drawn,
                              const std::string& characters) {
    std::vector<Drawing> all;
    for (const Font& font : drawn)
        for (char c : characters) {
            const hershey::Glyph& glyph = font.glyph(c);
            const bool seen = std::any_of(taught.begin(), taught.end(),
                                          [&](const Font& f) { return same_strokes(f.glyph(c), glyph); }) ||
                              std::any_of(all.begin(), all.end(), [&](const Drawing& d) {
                                  return d.character == c && same_strokes(*d.glyph, glyph);
                              });
            if (!seen) all.push_back({font.family, c, &glyph});
        }
    return all;
}

Font read_font(const std::string& dir, const std::string& family) {
    const std::string path = dir + "/" + family + ".jhf";
    return {family, hershey::parse_jhf(hershey::read_text(path), path)};
}

std::vector<Font> read_fonts(const std::string& dir, const std::vector<std::string>& families) {
    std::vector<Font> fonts;
    for (const std::string& family : families) fonts.push_back(read_font(dir, family));
    return fonts;
}

// The glyph's strokes, the glyph scaled to fit `painted_size` and centred
// in `brush`.
std::vector<teaching::Stroke> glyph_strokes(const hershey::Glyph& glyph, const glyvanta::Rect& brush) {
    int low_x = 127, high_x = -127, low_y = 127, high_y = -127;
    for (std::size_t k = 0; k < glyph.points.size(); k += 2) {
        if (glyph.points[k] == hershey::pen_up) continue;
        low_x = std::min(low_x, glyph.points[k]);
        high_x = std::max(high_x, glyph.points[k]);
        low_y = std::min(low_y, glyph.points[k + 1]);
        high_y = std::max(high_y, glyph.points[k + 1]);
    }
    const double scale = painted_size / std::max(1, std::max(high_x - low_x, high_y - low_y));
    const double centre_x = (brush.left + brush.right) / 2.0;
    const double centre_y = (brush.top + brush.bottom) / 2.0;
    std::vector<teaching::Stroke> strokes(1);
    for (std::size_t k = 0; k < glyph.points.size(); k += 2) {
        if (glyph.points[k] == hershey::pen_up) {
            if (!strokes.back().empty()) strokes.emplace_back();
            continue;
        }
        strokes.back().push_back(
            {static_cast<int>(std::lround(centre_x + (glyph.points[k] - (low_x + high_x) / 2.0) * scale)),
             static_cast<int>(std::lround(centre_y + (glyph.points[k + 1] - (low_y + high_y) / 2.0) * scale))});
    }
    return strokes;
}

void paint_glyph(HeadlessHost& host, const hershey::Glyph& glyph, const glyvanta::Rect& brush) {
    teaching::paint_strokes(host, glyph_strokes(glyph, brush));
}

void teach(HeadlessHost& host, char c, const hershey::Glyph& glyph) {
    teaching::teach(host, c, glyph_strokes(glyph, support::on_screen(glyvanta::teach_brush)));
}

std::string database_name(std::size_t samples) { return "DataBase-" + std::to_string(samples) + ".dat"; }

// A database that the drawings are recognised against.
struct Taught {
    std::string file;
    std::string label;
};

// glyvanta-db eval on `file`: its first line, and the records its remove
// line names ("7 12-15").
struct EvalRun {
    std::string first_line;
    std::vector<std::size_t> to_remove;
};

EvalRun eval(const std::string& file) {
    std::ostringstream out, err;
    if (glyvanta::dbtool::run({"eval", file}, out, err) != glyvanta::dbtool::status_ok)
        throw std::runtime_error("glyvanta-db eval " + file + ": " + err.str());
    EvalRun run;
    std::istringstream lines(out.str());
    std::getline(lines, run.first_line);
    const std::string remove = "glyvanta-db remove ";
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find(remove);
        if (at == std::string::npos) continue;
        std::istringstream words(line.substr(at + remove.size()));
        for (std::string word; words >> word;) {
            const auto dash = word.find('-');
            if (word.find_first_not_of("0123456789-") != std::string::npos) break;  // the file
            const std::size_t first = std::stoul(word.substr(0, dash));
            const std::size_t last = dash == std::string::npos ? first : std::stoul(word.substr(dash + 1));
            for (std::size_t n = first; n <= last; ++n) run.to_remove.push_back(n);
        }
    }
    return run;
}

// `from` without the records numbered in `numbers` (from 1), the others
// byte for byte, as remove writes it.
void write_without(const std::string& from, const std::vector<std::size_t>& numbers, const std::string& to) {
    const std::string bytes = support::file_text(from);
    std::string kept;
    for (std::size_t k = 0; k * glyvanta::record_length < bytes.size(); ++k)
        if (std::find(numbers.begin(), numbers.end(), k + 1) == numbers.end())
            kept += bytes.substr(k * glyvanta::record_length, glyvanta::record_length);
    support::write_file_text(to, kept);
}

// What Recognize answered for one drawing against one database.
struct Answer {
    char drawn;
    char character;
    int per;
    bool recognised() const { return per >= glyvanta::recognition_threshold && character == drawn; }
};

// Prints what the answers against each database come to.
void print_answers(const std::vector<Taught>& databases, const std::vector<std::vector<Answer>>& answers) {
    std::printf(
        "database                       records  recognised            below 60  median score of wrong answers\n");
    for (std::size_t d = 0; d < databases.size(); ++d) {
        const std::vector<Answer>& all = answers[d];
        const auto right = std::count_if(all.begin(), all.end(), [](const Answer& a) { return a.recognised(); });
        const auto below = std::count_if(all.begin(), all.end(),
                                         [](const Answer& a) { return a.per < glyvanta::recognition_threshold; });
        std::vector<int> wrong;
        for (const Answer& a : all)
            if (a.character != a.drawn) wrong.push_back(a.per);
        std::sort(wrong.begin(), wrong.end());
        const int median = wrong.empty() ? 0 : wrong[wrong.size() / 2];
        std::printf("%-29s  %7llu  %4ld of %4zu (%3ld %%)  %8ld  %d\n", databases[d].label.c_str(),
                    static_cast<unsigned long long>(std::filesystem::file_size(databases[d].file) /
                                                    glyvanta::record_length),
                    static_cast<long>(right), all.size(),
                    static_cast<long>(100 * right / static_cast<long>(all.size())), static_cast<long>(below), median);
    }
}

int figures(const std::string& hershey_dir, const std::string& characters, const std::string& out_dir) {
    const std::vector<Font> taught = read_fonts(hershey_dir, teaching_families);
    const std::vector<Font> drawn = read_fonts(hershey_dir, recognised_families);
    const std::vector<Drawing> to_draw = drawings(taught, drawn, characters);
    std::filesystem::create_directories(out_dir);
    std::filesystem::current_path(out_dir);
    std::filesystem::remove(glyvanta::database_file);

    // Teaching, a family at a time; the database after each family, and the
    // last one with some characters taught under a wrong key.
    std::vector<Taught> databases;
    const std::size_t mistakes = (characters.size() + 4) / 5;
    const Taught mistaught{"DataBase-mistaught.dat",
                           std::to_string(taught.size()) + " samples and " + std::to_string(mistakes) + " mistaught"};
    {
        HeadlessHost host(long_session());
        run_session(host, [&] {
            for (std::size_t f = 0; f < taught.size(); ++f) {
                for (char c : characters) teach(host, c, taught[f].glyph(c));
                const std::string file = database_name(f + 1);
                host.then_do([file](HeadlessHost&) {
                    std::filesystem::copy_file(glyvanta::database_file, file,
                                               std::filesystem::copy_options::overwrite_existing);
                });
                databases.push_back(
                    {file, std::to_string(f + 1) + (f == 0 ? " sample" : " samples") + " per character"});
            }
            // Mistakes: every fifth character drawn as the first family draws
            // it, taught under the key of the character after it.
            for (std::size_t k = 0; k < characters.size(); k += 5)
                teach(host, characters[(k + 1) % characters.size()], taught[0].glyph(characters[k]));
            host.then_do([&](HeadlessHost&) {
                std::filesystem::copy_file(glyvanta::database_file, mistaught.file,
                                           std::filesystem::copy_options::overwrite_existing);
            });
        });
    }
    for (std::size_t d = 0; d <= databases.size(); ++d) {
        const std::string& file = d < databases.size() ? databases[d].file : mistaught.file;
        const std::size_t records = d < databases.size() ? (d + 1) * characters.size()
                                                         : d * characters.size() + mistakes;
        const auto size = std::filesystem::file_size(file);
        if (size != records * glyvanta::record_length) {
            std::fprintf(stderr, "%s holds %llu bytes, not one record for every teaching\n", file.c_str(),
                         static_cast<unsigned long long>(size));
            return 1;
        }
    }

    // The trainer's loop.  On the fullest database: eval, remove all that it
    // suggests, eval again, twice.  On it with the mistakes: the tiles that
    // sheet --eval frames red looked at, and those that show another
    // character than their own (the mistaught ones) removed.
    std::vector<std::string> evals;
    for (const Taught& database : databases) evals.push_back(eval(database.file).first_line);
    for (int round = 1; round <= 2; ++round) {
        const EvalRun run = eval(databases.back().file);
        if (run.to_remove.empty()) break;
        const std::string file = "DataBase-" + std::to_string(taught.size()) + "-removed-" + std::to_string(round) +
                                 ".dat";
        write_without(databases.back().file, run.to_remove, file);
        databases.push_back({file, "  all eval suggests removed, " + std::to_string(run.to_remove.size())});
        evals.push_back(eval(file).first_line);
    }
    databases.push_back(mistaught);
    evals.push_back(eval(mistaught.file).first_line);
    {
        const glyvanta::dbtool::Evaluation evaluation = glyvanta::dbtool::evaluate_file(mistaught.file);
        std::vector<std::size_t> red_and_wrong;
        for (const std::uint32_t n : glyvanta::dbtool::suspects(evaluation))
            if (n > taught.size() * characters.size()) red_and_wrong.push_back(n);
        const std::string file = "DataBase-mistaught-removed.dat";
        write_without(mistaught.file, red_and_wrong, file);
        databases.push_back({file, "  red and mistaught removed, " + std::to_string(red_and_wrong.size())});
        evals.push_back(eval(file).first_line);
    }

    // Recognition of the other families, each drawing against each database.
    std::vector<std::vector<Answer>> answers(databases.size());
    {
        HeadlessHost host(long_session());
        run_session(host, [&] {
            for (const Drawing& drawing : to_draw) {
                const char c = drawing.character;
                paint_glyph(host, *drawing.glyph, support::on_screen(glyvanta::draw_brush));
                for (std::size_t d = 0; d < databases.size(); ++d) {
                    const std::string file = databases[d].file;
                    host.then_do([file](HeadlessHost&) {
                        std::filesystem::copy_file(file, glyvanta::database_file,
                                                   std::filesystem::copy_options::overwrite_existing);
                    });
                    click(host, glyvanta::recognize_button);
                    host.then_do([&answers, d, c](HeadlessHost&) {
                        answers[d].push_back({c, glyvanta::recognized_char, glyvanta::recognized_per});
                    });
                }
                click(host, glyvanta::clear_button);
            }
        });
    }
    std::filesystem::remove(glyvanta::database_file);

    std::printf("taught from: ");
    for (const Font& font : taught) std::printf("%s ", font.family.c_str());
    std::printf("\ndrawn for recognition:");
    for (const Font& font : drawn) {
        const auto n = std::count_if(to_draw.begin(), to_draw.end(),
                                     [&](const Drawing& d) { return d.family == font.family; });
        std::printf(" %s %ld,", font.family.c_str(), static_cast<long>(n));
    }
    std::printf(" %zu drawings of glyphs never taught\ncharacters: %s\n\n", to_draw.size(), characters.c_str());
    print_answers(databases, answers);

    std::printf("\nglyvanta-db eval on each:\n");
    for (std::size_t d = 0; d < databases.size(); ++d)
        std::printf("  %-34s %s\n", databases[d].file.c_str(), evals[d].c_str());

    // With every sample taught: each family drawn, and the confusions.
    const std::vector<Answer>& most = answers[taught.size() - 1];
    std::printf("\nwith %zu samples per character, recognised in each family drawn:\n", taught.size());
    for (const Font& font : drawn) {
        long right = 0, of = 0;
        for (std::size_t k = 0; k < to_draw.size(); ++k)
            if (to_draw[k].family == font.family) {
                ++of;
                right += most[k].recognised();
            }
        if (of > 0) std::printf("  %-10s %3ld of %ld\n", font.family.c_str(), right, of);
    }
    std::map<std::string, int> confusions;
    for (const Answer& a : most)
        if (a.character != a.drawn) ++confusions[std::string{a.drawn, ' ', '-', '>', ' ', a.character}];
    std::vector<std::pair<std::string, int>> ranked(confusions.begin(), confusions.end());
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::printf("the most frequent confusions (drawn -> answer):");
    for (std::size_t k = 0; k < ranked.size() && k < 12; ++k)
        std::printf("%s %s x%d", k == 0 ? "" : ",", ranked[k].first.c_str(), ranked[k].second);
    std::printf("\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string hershey_dir = GLYVANTA_HERSHEY_DIR;
    std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string out_dir;
    bool usage = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--digits")
            characters = "0123456789";
        else if (arg == "--hershey-dir" && k + 1 < argc)
            hershey_dir = argv[++k];
        else if (out_dir.empty() && arg[0] != '-')
            out_dir = arg;
        else
            usage = true;
    }
    if (usage || out_dir.empty()) {
        std::fprintf(stderr, "usage: %s [--digits] [--hershey-dir DIR] OUTDIR\n", argv[0]);
        return 2;
    }
    try {
        return figures(hershey_dir, characters, std::filesystem::absolute(out_dir).string());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "glyvanta_teaching_figures: %s\n", error.what());
        return 1;
    }
}
