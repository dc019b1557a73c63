// glyvanta-db sheet: tiles laid out by character, drawn into a picture of
// colour indices of its own (a page is larger than the screen), their labels
// in the platform's 8 × 8 font; the program's screen is never touched.
#include "dbtool/sheet.h"

#include <algorithm>
#include <array>

#include "dbtool/command.h"
#include "dbtool/eight_cells.h"
#include "dbtool/mislabelled.h"
#include "dbtool/tile.h"

namespace glyvanta::dbtool {

namespace {

// ---- the cells, two bits each --------------------------------------------------

constexpr std::size_t packed_record = (cell_count + 3) / 4;
constexpr char cell_bytes[4] = {'0', '1', '\0', 'x'};

std::uint8_t cell_code(char cell) {
    if (cell == '0') return 0;
    if (cell == '1') return 1;
    if (cell == 0) return 2;
    return 3;
}

// Bit i of `bits` as bit 2i.
unsigned spread(unsigned bits) {
    bits = (bits | bits << 4) & 0x0F0Fu;
    bits = (bits | bits << 2) & 0x3333u;
    return (bits | bits << 1) & 0x5555u;
}

// ---- the tile --------------------------------------------------------------------
//
// Two pixels a cell, the character on the left of the label, the record
// number on the right.  Tiles stand two pixels apart, and two pixels from the
// page's edge.

constexpr TileStyle sheet_style{2, 1};
constexpr int gap = 2;

int frame_colour(TileMark mark) {
    switch (mark) {
        case TileMark::none: return -1;
        case TileMark::recognised: return 10;
        case TileMark::not_recognised: return 14;
        case TileMark::suspect: return 12;
    }
    return -1;
}

int pitch_x() { return tile_width(sheet_style) + gap; }
int pitch_y() { return tile_height(sheet_style) + gap; }
int row_tiles() { return (sheet_page_side - gap) / pitch_x(); }
int page_rows() { return (sheet_page_side - gap) / pitch_y(); }

void draw_sheet_tile(Picture& picture, const SheetRecords& records, const TilePlace& place,
                     const std::vector<TileMark>& marks) {
    const int frame = marks.empty() ? -1 : frame_colour(marks[place.record]);
    const auto colour = [&](std::size_t k) {
        return static_cast<std::uint8_t>(cell_colour(records.cell(place.record, k)));
    };
    draw_tile(picture, place.x, place.y, sheet_style, frame, colour,
              {{label_character(records.character(place.record)), std::to_string(records.number(place.record))}});
}

}  // namespace

const int sheet_tile_width = tile_width(sheet_style);
const int sheet_tile_height = tile_height(sheet_style);

void SheetRecords::add(const TemplateRecord& record, std::size_t number) {
    if (number != 0 && numbers_.empty())
        for (std::size_t k = 0; k < characters_.size(); ++k) numbers_.push_back(k + 1);
    if (number != 0 || !numbers_.empty()) numbers_.push_back(number != 0 ? number : characters_.size() + 1);
    characters_.push_back(record.character());
    const std::size_t first = cells_.size();
    cells_.resize(first + packed_record, 0);
    const char* cells = record.cells();
    std::size_t k = 0;
    // Eight cells at once: a code's low bit is the "1" plane's (a "1" or
    // another byte), its high bit neither "0" nor "1".
    for (; k + 8 <= cell_count; k += 8) {
        const EightCells eight = eight_cells(cells + k);
        const unsigned codes = spread(eight.one) | spread(eight.neither) << 1;
        cells_[first + k / 4] = static_cast<std::uint8_t>(codes);
        cells_[first + k / 4 + 1] = static_cast<std::uint8_t>(codes >> 8);
    }
    for (; k < cell_count; ++k)
        cells_[first + k / 4] |= static_cast<std::uint8_t>(cell_code(cells[k]) << (2 * (k % 4)));
}

char SheetRecords::cell(std::size_t record, std::size_t k) const {
    return cell_bytes[(cells_[record * packed_record + k / 4] >> (2 * (k % 4))) & 3];
}

std::vector<SheetPage> lay_out_sheet(const SheetRecords& records) {
    // The records of each character, in file order.
    std::array<std::vector<std::size_t>, 256> of_character;
    for (std::size_t k = 0; k < records.size(); ++k)
        of_character[static_cast<unsigned char>(records.character(k))].push_back(k);

    std::vector<SheetPage> pages;
    std::size_t page_records = 0;
    int rows = 0;
    for (const std::vector<std::size_t>& group : of_character)
        for (std::size_t first = 0; first < group.size(); first += row_tiles()) {
            const std::size_t in_row = std::min<std::size_t>(row_tiles(), group.size() - first);
            if (pages.empty() || rows == page_rows() || page_records + in_row > sheet_page_records) {
                pages.emplace_back();
                page_records = 0;
                rows = 0;
            }
            SheetPage& page = pages.back();
            const int top = gap + rows * pitch_y();
            for (std::size_t k = 0; k < in_row; ++k)
                page.tiles.push_back({group[first + k], gap + static_cast<int>(k) * pitch_x(), top});
            page.width = std::max(page.width, gap + static_cast<int>(in_row) * pitch_x());
            page.height = top + pitch_y();
            page_records += in_row;
            ++rows;
        }
    return pages;
}

std::vector<std::uint8_t> draw_sheet_page(const SheetRecords& records, const SheetPage& page,
                                          const std::vector<TileMark>& marks) {
    Picture picture(page.width, page.height);
    for (const TilePlace& place : page.tiles) draw_sheet_tile(picture, records, place, marks);
    return picture.take();
}

std::vector<TileMark> eval_marks(const Evaluation& evaluation) {
    std::vector<TileMark> marks;
    for (const RecordEvaluation& record : evaluation.records)
        marks.push_back(record.recognised() ? TileMark::recognised : TileMark::not_recognised);
    for (const std::uint32_t n : suspects(evaluation)) marks[n - 1] = TileMark::suspect;
    return marks;
}

std::string page_listing(const SheetRecords& records, const SheetPage& page) {
    std::vector<std::uint32_t> numbers;
    for (const TilePlace& place : page.tiles)
        numbers.push_back(static_cast<std::uint32_t>(records.number(place.record)));
    std::sort(numbers.begin(), numbers.end());
    return records_phrase(numbers.size()) + ": " + numbers_and_ranges(numbers);
}

std::vector<std::string> sheet_page_names(const std::string& out, std::size_t pages) {
    if (pages == 1) return {out};
    std::string stem = out;
    if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".png") == 0) stem.resize(stem.size() - 4);
    std::vector<std::string> names;
    for (std::size_t n = 1; n <= pages; ++n) names.push_back(stem + "-" + std::to_string(n) + ".png");
    return names;
}

}  // namespace glyvanta::dbtool
