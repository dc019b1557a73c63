// A tile is a frame two pixels wide around the grid and, under it, the
// label's lines of 8 × 8 text, one pixel in from the frame.
#include "dbtool/tile.h"

#include <algorithm>

namespace glyvanta::dbtool {

namespace {

constexpr int frame_pixels = 2;
constexpr int grid_left = frame_pixels + 3;
constexpr int grid_top = frame_pixels + 1;
constexpr int line_height = 8;
constexpr std::uint8_t left_colour = 14;
constexpr std::uint8_t right_colour = 15;

int grid_pixels(TileStyle style) { return grid_size * style.cell_pixels; }
int label_top(TileStyle style) { return grid_top + grid_pixels(style) + 1; }

}  // namespace

Picture::Picture(int width, int height)
    : width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), tile_background) {}

void Picture::fill(int left, int top, int width, int height, std::uint8_t colour) {
    for (int y = top; y < top + height; ++y)
        std::fill_n(
            &pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(left)],
            width, colour);
}

void Picture::text(int left, int top, int clip_width, const std::string& text, std::uint8_t colour, int offset) {
    const platform::PictureView box{
        &pixels_[static_cast<std::size_t>(top) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(left)],
        std::min(clip_width, width_ - left), std::min(line_height, height_ - top), width_};
    platform::draw_text(box, offset, 0, text.c_str(), colour);
}

int label_width(TileStyle style) { return grid_pixels(style) + 4; }
int tile_width(TileStyle style) { return grid_left + grid_pixels(style) + 3 + frame_pixels; }
int tile_height(TileStyle style) { return label_top(style) + style.label_lines * line_height + frame_pixels; }
int grid_left_in_tile() { return grid_left; }
int grid_top_in_tile() { return grid_top; }

void draw_tile_frame(Picture& picture, int x, int y, TileStyle style, int frame) {
    if (frame < 0) return;
    const auto colour = static_cast<std::uint8_t>(frame);
    const int width = tile_width(style);
    const int height = tile_height(style);
    picture.fill(x, y, width, frame_pixels, colour);
    picture.fill(x, y + height - frame_pixels, width, frame_pixels, colour);
    picture.fill(x, y, frame_pixels, height, colour);
    picture.fill(x + width - frame_pixels, y, frame_pixels, height, colour);
}

void draw_tile_label(Picture& picture, int x, int y, TileStyle style, const std::vector<LabelLine>& label) {
    const int left = x + frame_pixels + 1;
    const int width = label_width(style);
    for (std::size_t k = 0; k < label.size() && k < static_cast<std::size_t>(style.label_lines); ++k) {
        const int top = y + label_top(style) + static_cast<int>(k) * line_height;
        const int right_width = platform::text_width(label[k].right.c_str());
        if (label[k].right.empty() || platform::text_width(label[k].left.c_str()) + 4 + right_width <= width)
            picture.text(left, top, width, label[k].left, left_colour);
        picture.text(left, top, width, label[k].right, right_colour, width - right_width);
    }
}

std::string label_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string(1, c);
    const char digits[] = "0123456789ABCDEF";
    return {digits[byte >> 4], digits[byte & 15]};
}

}  // namespace glyvanta::dbtool
