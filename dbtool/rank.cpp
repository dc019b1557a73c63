// glyvanta-db rank: the five records nearest a drawing in a screenshot.
#include <algorithm>
#include <cstring>

#include "recog/state.h"
#include "dbtool/commands.h"
#include "dbtool/database_reader.h"
#include "dbtool/screenshot.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "recog/core.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

constexpr std::size_t ranked = 5;

struct Score {
    std::uint64_t record;
    char character;
    std::uint64_t offset;
    std::int16_t score;
};

// The draw area of the screenshot captured as Recognize does, into a glyph
// matrix of zero bytes as the program's first capture after its start finds it.
void capture_draw_area(const std::string& screenshot, std::ostream& err) {
    platform::reset();
    reset_workbench_state();
    const ScreenshotLoad load = load_screenshot(screenshot);
    if (!load.error.empty()) throw Failure(load.error);
    if (load.unmatched > 0) {
        const bool one = load.unmatched == 1;
        err << "glyvanta-db: warning: " << load.unmatched << (one ? " pixel of " : " pixels of ") << screenshot
            << (one ? " shows no colour of the palette; it counts" : " show no colour of the palette; they count")
            << " as neither ink nor background\n";
    }
    if (!capture_area(draw_scan()))
        throw Failure(screenshot + ": nothing drawn in the draw area (Recognize says \"" + nothing_found_text + "\")");
}

int run_rank(const Invocation& call, std::ostream& out, std::ostream& err) {
    const std::string& screenshot = call.operands[0];
    Database database(call.file);
    capture_draw_area(screenshot, err);
    if (database.count() == 0)
        throw Failure(call.file + ": holds no record (Recognize says \"" + database_empty_text + "\")");
    // The best so far, best first; a record ranks above those of its score
    // that came before it only when it scores more.
    std::vector<Score> scores;
    database.read([&](std::uint64_t n, const TemplateRecord& record) {
        std::memcpy(arr1, record.cells(), cell_count);
        const Score score{n, record.character(), record.begin, match_matrix()};
        const auto place = std::upper_bound(scores.begin(), scores.end(), score,
                                            [](const Score& a, const Score& b) { return a.score > b.score; });
        if (place != scores.end() || scores.size() < ranked) {
            scores.insert(place, score);
            if (scores.size() > ranked) scores.pop_back();
        }
        return true;
    });

    out << format("drawing in the draw area: columns %d to %d, rows %d to %d\n", minx, maxx, miny, maxy);
    out << "rank  record  character  score      offset\n";
    for (std::size_t k = 0; k < scores.size(); ++k)
        out << format("%4zu  %6llu  %-9s  %5d  %10llu\n", k + 1, static_cast<unsigned long long>(scores[k].record),
                      shown_character(scores[k].character).c_str(), scores[k].score,
                      static_cast<unsigned long long>(scores[k].offset));
    const Score& best = scores.front();
    if (best.score >= recognition_threshold)
        out << "Recognize shows \"" << recognized_text << shown_character(best.character) << "\" and \""
            << percentage_text << best.score << "\"\n";
    else
        out << "Recognize shows \"" << unrecognised_text << "\": the best score, " << best.score << ", is below "
            << recognition_threshold << "\n";
    return status_ok;
}

}  // namespace

extern const Command rank_command{
    .name = "rank",
    .usage = "rank SCREENSHOT.png [FILE]",
    .summary = "the five records nearest a drawing",
    .help =
        "Takes a 640 x 480 screenshot of the workbench (as PrtSc saves it), captures\n"
        "its draw area exactly as Recognize does, starting from a glyph matrix of zero\n"
        "bytes as the program's first capture after its start does, and prints the\n"
        "five best records with their scores, best first; equal scores in file order.\n"
        "A later capture in the program also keeps the cells that earlier captures\n"
        "reached and this one does not, which a screenshot cannot show.\n",
    .operands = 1,
    .run = run_rank,
};

}  // namespace glyvanta::dbtool
