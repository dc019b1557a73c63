// Glyph capture: the bounding box of the ink in a scan rectangle of the
// screen, and its sampling onto the 25 × 25 glyph matrix.  The screen is the
// only picture of the drawing; both steps read it back pixel by pixel.
#include "platform/platform.h"
#include "recog/core.h"
#include "recog/state.h"

namespace glyvanta {

namespace {

constexpr std::uint16_t ink = ink_colour;
constexpr std::uint16_t background = area_colour;

bool ink_in_row(int row, int left, int right) {
    for (int col = left; col <= right; ++col)
        if (getpixel(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row)) == ink) return true;
    return false;
}

bool ink_in_column(int col, int top, int bottom) {
    for (int row = top; row <= bottom; ++row)
        if (getpixel(static_cast<std::int16_t>(col), static_cast<std::int16_t>(row)) == ink) return true;
    return false;
}

// The first line from `first` towards `last`, in steps of `step` (1 or -1),
// for which `inked` holds; 0 when there is none.
template <typename Inked>
std::int16_t first_inked(int first, int last, int step, Inked inked) {
    for (int line = first; step > 0 ? line <= last : line >= last; line += step)
        if (inked(line)) return static_cast<std::int16_t>(line);
    return 0;
}

}  // namespace

std::int16_t find_boundary(std::int16_t xx_min, std::int16_t xx_max, std::int16_t yy_min, std::int16_t yy_max) {
    auto row_inked = [&](int row) { return ink_in_row(row, xx_min, xx_max); };
    auto column_inked = [&](int col) { return ink_in_column(col, yy_min, yy_max); };
    miny = first_inked(yy_min, yy_max, 1, row_inked);
    maxy = first_inked(yy_max, yy_min, -1, row_inked);
    minx = first_inked(xx_min, xx_max, 1, column_inked);
    maxx = first_inked(xx_max, xx_min, -1, column_inked);
    char_wt = static_cast<float>(static_cast<std::int16_t>(maxx - minx));
    char_ht = static_cast<float>(static_cast<std::int16_t>(maxy - miny));
    return 0;
}

std::int16_t scale_char() {
    const auto cells_across = static_cast<float>(grid_size);
    sx = cells_across / char_wt;
    sy = cells_across / char_ht;
    // Only a box at least two pixels wide and high has finite scale factors.
    if (!(char_wt > 0.0f && char_ht > 0.0f)) return 0;
    bool first = true;
    int xx = 0;
    int yy = 0;
    // Only the cells the samples reach are written: the matrix is never
    // cleared, and the others keep what an earlier capture left there.
    // The three bottom rows of the box (maxy - 2 … maxy) are never sampled.
    for (int row_y = miny; row_y < maxy - 2; ++row_y) {
        for (int col_x = minx; col_x <= maxx; ++col_x) {
            const std::uint16_t color = getpixel(static_cast<std::int16_t>(col_x), static_cast<std::int16_t>(row_y));
            // The screen position, not the offset in the box, is scaled: the
            // grid's phase follows where the box stands.
            const float temp1 = static_cast<float>(col_x) * sx;
            const float temp2 = static_cast<float>(row_y) * sy;
            const int intx = static_cast<int>(temp1);
            const int inty = static_cast<int>(temp2);
            if (first) {
                xx = intx;
                yy = inty;
                first = false;
            }
            const int row = inty - yy;
            const int col = intx - xx;
            // The box's right edge and, for some tall boxes, its lowest
            // sampled row fall one cell past the grid: such samples are dropped.
            if (row < 0 || row >= grid_size || col < 0 || col >= grid_size) continue;
            if (color == ink) arr[row][col] = '1';
            if (color == background) arr[row][col] = '0';
        }
    }
    return 0;
}

bool capture_area(const Rect& scan) {
    find_boundary(scan.left, scan.right, scan.top, scan.bottom);
    if (char_ht <= 0 || char_wt <= 0) return false;
    scale_char();
    return true;
}

}  // namespace glyvanta
