// The tiles of glyvanta-db's pictures (the sheet, rank's picture): a record's
// 25 × 25 grid in a frame, with its label under it, drawn into a picture of
// colour indices of its own, never on the program's screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/grid.h"
#include "platform/picture.h"

namespace glyvanta::dbtool {

// The colour around the tiles: the workbench's blue.
constexpr std::uint8_t tile_background = 1;

// A picture of colour indices, row-major, filled with tile_background.
class Picture {
public:
    Picture(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }
    void fill(int left, int top, int width, int height, std::uint8_t colour);
    // `text` drawn `offset` pixels right of (left, top), clipped to the
    // rectangle of `clip_width` × 8 pixels at (left, top).
    void text(int left, int top, int clip_width, const std::string& text, std::uint8_t colour, int offset = 0);
    std::vector<std::uint8_t> take() { return std::move(pixels_); }

private:
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

// How large a tile is drawn: pixels a cell, and lines of label under the grid.
struct TileStyle {
    int cell_pixels;
    int label_lines;
};

int tile_width(TileStyle style);
int tile_height(TileStyle style);
// The width of a label's line, in pixels.
int label_width(TileStyle style);

// A line of a tile's label: `left` in yellow at its start, `right` in white
// at its end; `left` is left out when the two would not fit side by side.
struct LabelLine {
    std::string left;
    std::string right;
};

// A tile with its top-left corner at (x, y): a frame two pixels wide in
// `frame` (none when negative), the grid with cell k in colour cell_colour(k),
// and the label's lines.
template <typename CellColour>
void draw_tile(Picture& picture, int x, int y, TileStyle style, int frame, CellColour cell_colour,
               const std::vector<LabelLine>& label);

// A character as a label shows it: itself when the font has it, its code in
// hexadecimal otherwise.
std::string label_character(char c);

// ---- implementation of the tile template ------------------------------------

void draw_tile_frame(Picture& picture, int x, int y, TileStyle style, int frame);
void draw_tile_label(Picture& picture, int x, int y, TileStyle style, const std::vector<LabelLine>& label);
// The top-left corner of the grid's cells, relative to the tile's.
int grid_left_in_tile();
int grid_top_in_tile();

template <typename CellColour>
void draw_tile(Picture& picture, int x, int y, TileStyle style, int frame, CellColour cell_colour,
               const std::vector<LabelLine>& label) {
    draw_tile_frame(picture, x, y, style, frame);
    for (int row = 0; row < grid_size; ++row)
        for (int col = 0; col < grid_size; ++col)
            picture.fill(x + grid_left_in_tile() + col * style.cell_pixels,
                         y + grid_top_in_tile() + row * style.cell_pixels, style.cell_pixels, style.cell_pixels,
                         cell_colour(static_cast<std::size_t>(row * grid_size + col)));
    draw_tile_label(picture, x, y, style, label);
}

}  // namespace glyvanta::dbtool
