// glyvanta-db sheet: tiles laid out by character, drawn into a picture of
// colour indices of its own (a page is larger than the screen), their labels
// in the platform's 8 × 8 font, written on the screen and copied from there.
#include "dbtool/sheet.h"

#include <algorithm>
#include <array>

#include "dbtool/command.h"
#include "platform/exchange.h"
#include "platform/platform.h"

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

// ---- the tile --------------------------------------------------------------------
//
// A tile is a frame two pixels wide around the grid (two pixels a cell) and,
// under it, the label: the character on the left, the record number on the
// right.  Tiles stand two pixels apart, and two pixels from the page's edge.

constexpr int cell_pixels = 2;
constexpr int frame = 2;
constexpr int grid_pixels = grid_size * cell_pixels;
constexpr int grid_left = frame + 3;
constexpr int grid_top = frame + 1;
constexpr int label_left = frame + 1;
constexpr int label_top = grid_top + grid_pixels + 1;
constexpr int label_width = grid_pixels + 4;
constexpr int label_height = 8;
constexpr int tile_width = grid_left + grid_pixels + 3 + frame;
constexpr int tile_height = label_top + label_height + frame;
constexpr int gap = 2;
constexpr int pitch_x = tile_width + gap;
constexpr int pitch_y = tile_height + gap;
constexpr int row_tiles = (sheet_page_side - gap) / pitch_x;
constexpr int page_rows = (sheet_page_side - gap) / pitch_y;
static_assert(label_width <= platform::screen_width);

// The colours: the workbench's blue around the tiles, the character in
// yellow and its number in white, a frame of light green or light red.
constexpr std::uint8_t sheet_background = 1;
constexpr std::int16_t character_colour = 14;
constexpr std::int16_t number_colour = 15;
constexpr std::uint8_t recognised_frame = 10;
constexpr std::uint8_t not_recognised_frame = 12;

class Picture {
public:
    Picture(int width, int height)
        : width_(width),
          pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), sheet_background) {}
    void fill(int left, int top, int width, int height, std::uint8_t colour) {
        for (int y = top; y < top + height; ++y) std::fill_n(&pixels_[index(left, y)], width, colour);
    }
    // The rectangle at the screen's top-left corner, copied to (left, top).
    void copy_from_screen(int left, int top, int width, int height) {
        const std::uint8_t* screen = platform::framebuffer();
        for (int y = 0; y < height; ++y)
            std::copy_n(screen + y * platform::screen_width, width, &pixels_[index(left, top + y)]);
    }
    std::vector<std::uint8_t> take() { return std::move(pixels_); }

private:
    std::size_t index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x);
    }
    int width_;
    std::vector<std::uint8_t> pixels_;
};

// A character as its label shows it: itself when the font has it, its code
// in hexadecimal otherwise.
std::string label_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string(1, c);
    const char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 15]};
}

// The label drawn at the screen's top-left corner, then copied under the grid.
void draw_label(Picture& picture, int left, int top, char character, std::size_t number) {
    setfillstyle(SOLID_FILL, sheet_background);
    bar(0, 0, label_width - 1, label_height - 1);
    const std::string shown = label_character(character);
    const std::string digits = std::to_string(number);
    const int digits_width = textwidth(digits.c_str());
    // The character stays when the number leaves room for it.
    if (textwidth(shown.c_str()) + 4 + digits_width <= label_width) {
        setcolor(character_colour);
        outtextxy(0, 0, shown.c_str());
    }
    setcolor(number_colour);
    outtextxy(static_cast<std::int16_t>(label_width - digits_width), 0, digits.c_str());
    picture.copy_from_screen(left + label_left, top + label_top, label_width, label_height);
}

void draw_tile(Picture& picture, const SheetRecords& records, const TilePlace& place,
               const std::vector<bool>& recognised) {
    if (!recognised.empty()) {
        const std::uint8_t colour = recognised[place.record] ? recognised_frame : not_recognised_frame;
        picture.fill(place.x, place.y, tile_width, frame, colour);
        picture.fill(place.x, place.y + tile_height - frame, tile_width, frame, colour);
        picture.fill(place.x, place.y, frame, tile_height, colour);
        picture.fill(place.x + tile_width - frame, place.y, frame, tile_height, colour);
    }
    for (int row = 0; row < grid_size; ++row)
        for (int col = 0; col < grid_size; ++col) {
            const char cell = records.cell(place.record, static_cast<std::size_t>(row * grid_size + col));
            picture.fill(place.x + grid_left + col * cell_pixels, place.y + grid_top + row * cell_pixels, cell_pixels,
                         cell_pixels, static_cast<std::uint8_t>(cell_colour(cell)));
        }
    draw_label(picture, place.x, place.y, records.character(place.record), place.record + 1);
}

}  // namespace

const int sheet_tile_width = tile_width;
const int sheet_tile_height = tile_height;

void SheetRecords::add(const TemplateRecord& record) {
    characters_.push_back(record.character());
    const std::size_t first = cells_.size();
    cells_.resize(first + packed_record, 0);
    for (std::size_t k = 0; k < cell_count; ++k)
        cells_[first + k / 4] |= static_cast<std::uint8_t>(cell_code(record.cells()[k]) << (2 * (k % 4)));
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
        for (std::size_t first = 0; first < group.size(); first += row_tiles) {
            const std::size_t in_row = std::min<std::size_t>(row_tiles, group.size() - first);
            if (pages.empty() || rows == page_rows || page_records + in_row > sheet_page_records) {
                pages.emplace_back();
                page_records = 0;
                rows = 0;
            }
            SheetPage& page = pages.back();
            const int top = gap + rows * pitch_y;
            for (std::size_t k = 0; k < in_row; ++k)
                page.tiles.push_back({group[first + k], gap + static_cast<int>(k) * pitch_x, top});
            page.width = std::max(page.width, gap + static_cast<int>(in_row) * pitch_x);
            page.height = top + pitch_y;
            page_records += in_row;
            ++rows;
        }
    return pages;
}

std::vector<std::uint8_t> draw_sheet_page(const SheetRecords& records, const SheetPage& page,
                                          const std::vector<bool>& recognised) {
    platform::reset();
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    Picture picture(page.width, page.height);
    for (const TilePlace& place : page.tiles) draw_tile(picture, records, place, recognised);
    return picture.take();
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
