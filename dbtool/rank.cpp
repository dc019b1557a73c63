// glyvanta-db rank: the five records nearest a drawing in a screenshot.
#include <optional>

#include "recog/state.h"
#include "dbtool/commands.h"
#include "dbtool/database_reader.h"
#include "dbtool/rank_picture.h"
#include "dbtool/screenshot.h"
#include "dbtool/whole_file.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "recog/core.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

// The draw area of the screenshot captured as Recognize does, into a glyph
// matrix of zero bytes as the program's first capture after its start finds it.
Drawing capture_screenshot(const std::string& screenshot, std::ostream& err) {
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
    const std::optional<Drawing> drawing = capture_drawing();
    if (!drawing)
        throw Failure(screenshot + ": nothing drawn in the draw area (Recognize says \"" + nothing_found_text + "\")");
    return *drawing;
}

int run_rank(const Invocation& call, std::ostream& out, std::ostream& err) {
    const std::string& screenshot = call.operands[0];
    Database database(call.file);
    const Drawing drawing = capture_screenshot(screenshot, err);
    if (database.count() == 0)
        throw Failure(call.file + ": holds no record (Recognize says \"" + database_empty_text + "\")");
    const std::vector<RankedRecord> best = rank_records(database, drawing.cells);

    out << format("drawing in the draw area: columns %d to %d, rows %d to %d\n", drawing.left, drawing.right,
                  drawing.top, drawing.bottom);
    out << "rank  record  character  score      offset\n";
    for (std::size_t k = 0; k < best.size(); ++k)
        out << format("%4zu  %6llu  %-9s  %5d  %10llu\n", k + 1, static_cast<unsigned long long>(best[k].record),
                      shown_character(best[k].character).c_str(), best[k].score,
                      static_cast<unsigned long long>(best[k].offset));
    const RankedRecord& first = best.front();
    if (first.score >= recognition_threshold)
        out << "Recognize shows \"" << recognized_text << shown_character(first.character) << "\" and \""
            << percentage_text << first.score << "\"\n";
    else
        out << "Recognize shows \"" << unrecognised_text << "\": the best score, " << first.score << ", is below "
            << recognition_threshold << "\n";
    if (call.has("--png")) {
        const std::string png = call.value("--png");
        const RankPicture picture = draw_rank_picture(drawing.cells, best);
        write_whole(png, [&](const std::string& part) {
            return platform::write_png(part.c_str(), picture.pixels.data(), picture.width, picture.height);
        });
        out << png << ": the drawing beside its " << best.size()
            << (best.size() == 1 ? " best record\n" : " best records\n");
    }
    return status_ok;
}

constexpr Option rank_options[] = {{"--png", "the name of the PNG file to write"}};

}  // namespace

extern const Command rank_command{
    .name = "rank",
    .usage = "rank SCREENSHOT.png [--png OUT] [FILE]",
    .summary = "the five records nearest a drawing",
    .help =
        "Takes a 640 x 480 screenshot of the workbench (as PrtSc saves it), captures\n"
        "its draw area exactly as Recognize does, starting from a glyph matrix of zero\n"
        "bytes as the program's first capture after its start does, and prints the\n"
        "five best records with their scores, best first; equal scores in file order.\n"
        "A later capture in the program also keeps the cells that earlier captures\n"
        "reached and this one does not, which a screenshot cannot show.\n"
        "\n"
        "  --png OUT   also draw why into the PNG file OUT: the drawing's grid beside\n"
        "              the grids of those records, in the sheet's tiles, each with its\n"
        "              character, record number and score.  Each record's cell is\n"
        "              dark grey where both hold ink, light grey where both hold\n"
        "              background, light cyan where only the drawing holds ink, light\n"
        "              red where only the record does, white where neither was reached\n"
        "              (equal all the same) and magenta for any other difference.\n",
    .operands = 1,
    .options = rank_options,
    .run = run_rank,
};

}  // namespace glyvanta::dbtool
