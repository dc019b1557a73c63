// rank's capture, ranking and picture.  The capture and the scores run
// through the workbench's own code (capture_area, match_matrix) and its
// globals, which are kept and put back around them.
#include "dbtool/rank_picture.h"

#include <algorithm>
#include <cstring>

#include "dbtool/command.h"
#include "dbtool/database_reader.h"
#include "dbtool/tile.h"
#include "recog/core.h"
#include "recog/recog.h"
#include "recog/state.h"

namespace glyvanta::dbtool {

namespace {

// The workbench's capture state as it was, put back when this goes.
class KeptWorkbenchState {
public:
    KeptWorkbenchState()
        : minx_(minx), maxx_(maxx), miny_(miny), maxy_(maxy), wt_(char_wt), ht_(char_ht), sx_(sx), sy_(sy) {
        std::memcpy(arr_, arr, sizeof arr);
        std::memcpy(arr1_, arr1, sizeof arr1);
    }
    ~KeptWorkbenchState() {
        std::memcpy(arr, arr_, sizeof arr);
        std::memcpy(arr1, arr1_, sizeof arr1);
        minx = minx_, maxx = maxx_, miny = miny_, maxy = maxy_;
        char_wt = wt_, char_ht = ht_, sx = sx_, sy = sy_;
    }
    KeptWorkbenchState(const KeptWorkbenchState&) = delete;
    KeptWorkbenchState& operator=(const KeptWorkbenchState&) = delete;

private:
    char arr_[grid_size][grid_size];
    char arr1_[grid_size][grid_size];
    std::int16_t minx_, maxx_, miny_, maxy_;
    float wt_, ht_, sx_, sy_;
};

constexpr TileStyle rank_style{4, 2};
constexpr int gap = 4;
constexpr int key_line = 12;

constexpr CellMatch key_order[] = {CellMatch::ink_in_both,         CellMatch::background_in_both,
                                   CellMatch::ink_in_drawing_only, CellMatch::ink_in_template_only,
                                   CellMatch::other_equal,         CellMatch::other_differing};

const char* key_text(CellMatch match) {
    switch (match) {
        case CellMatch::ink_in_both: return "ink in both";
        case CellMatch::background_in_both: return "background in both";
        case CellMatch::ink_in_drawing_only: return "ink in the drawing only";
        case CellMatch::ink_in_template_only: return "ink in the template only";
        case CellMatch::other_equal: return "unreached in both (equal)";
        case CellMatch::other_differing: return "other difference";
    }
    return "";
}

}  // namespace

std::optional<Drawing> capture_drawing() {
    const KeptWorkbenchState kept;
    std::memset(arr, 0, sizeof arr);
    if (!capture_area(draw_scan())) return std::nullopt;
    return Drawing{std::string(&arr[0][0], cell_count), minx, maxx, miny, maxy};
}

std::vector<RankedRecord> rank_records(Database& database, const std::string& drawing) {
    const KeptWorkbenchState kept;
    std::memcpy(arr, drawing.data(), cell_count);
    std::vector<RankedRecord> best;
    database.read([&](std::uint64_t n, const TemplateRecord& record) {
        std::memcpy(arr1, record.cells(), cell_count);
        RankedRecord ranked{n, record.character(), record.begin, match_matrix(), {}};
        const auto place = std::upper_bound(best.begin(), best.end(), ranked,
                                            [](const auto& a, const auto& b) { return a.score > b.score; });
        if (place != best.end() || best.size() < ranked_records) {
            ranked.cells.assign(record.cells(), cell_count);
            best.insert(place, std::move(ranked));
            if (best.size() > ranked_records) best.pop_back();
        }
        return true;
    });
    return best;
}

CellMatch compare_cell(char drawing, char record) {
    const bool ink_drawn = drawing == '1', ink_taught = record == '1';
    if (ink_drawn && ink_taught) return CellMatch::ink_in_both;
    if (ink_drawn) return CellMatch::ink_in_drawing_only;
    if (ink_taught) return CellMatch::ink_in_template_only;
    if (drawing == '0' && record == '0') return CellMatch::background_in_both;
    return drawing == record ? CellMatch::other_equal : CellMatch::other_differing;
}

std::uint8_t match_colour(CellMatch match) {
    switch (match) {
        case CellMatch::ink_in_both: return static_cast<std::uint8_t>(cell_colour('1'));
        case CellMatch::background_in_both: return static_cast<std::uint8_t>(cell_colour('0'));
        case CellMatch::ink_in_drawing_only: return 11;
        case CellMatch::ink_in_template_only: return 12;
        case CellMatch::other_equal: return 15;
        case CellMatch::other_differing: return 13;
    }
    return 0;
}

RankPicture draw_rank_picture(const std::string& drawing, const std::vector<RankedRecord>& best) {
    const int pitch = tile_width(rank_style) + gap;
    const int tiles_bottom = gap + tile_height(rank_style);
    const int key_rows = static_cast<int>(std::size(key_order) + 1) / 2;
    const int key_column = 2 * pitch + gap;
    RankPicture result;
    result.width = std::max(gap + static_cast<int>(best.size() + 1) * pitch, gap + 2 * key_column);
    result.height = tiles_bottom + gap + key_rows * key_line + gap;
    Picture picture(result.width, result.height);

    const auto drawn = [&](std::size_t k) { return static_cast<std::uint8_t>(cell_colour(drawing[k])); };
    draw_tile(picture, gap, gap, rank_style, -1, drawn, {{"drawing", ""}});
    for (std::size_t n = 0; n < best.size(); ++n) {
        const RankedRecord& record = best[n];
        const auto compared = [&](std::size_t k) { return match_colour(compare_cell(drawing[k], record.cells[k])); };
        draw_tile(picture, gap + static_cast<int>(n + 1) * pitch, gap, rank_style, -1, compared,
                  {{label_character(record.character), std::to_string(record.record)},
                   {"", std::to_string(record.score) + " %"}});
    }
    for (std::size_t k = 0; k < std::size(key_order); ++k) {
        const int left = gap + static_cast<int>(k % 2) * key_column;
        const int top = tiles_bottom + gap + static_cast<int>(k / 2) * key_line;
        picture.fill(left, top, 8, 8, match_colour(key_order[k]));
        picture.text(left + 12, top, key_column - 12, key_text(key_order[k]), 15);
    }
    result.pixels = picture.take();
    return result;
}

}  // namespace glyvanta::dbtool
