// Why a drawing won: the drawing captured from the screen as Recognize
// captures it, the records of a database nearest it, and the picture of its
// grid beside theirs, each cell coloured by how the two compare.  glyvanta-db
// rank prints and draws it; the page's "Why?" draws it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace glyvanta::dbtool {

class Database;

// The drawing in the draw area: its 625 cells and the box of its ink.
struct Drawing {
    std::string cells;
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// The drawing in the draw area of the platform's screen as it stands,
// captured as Recognize captures it, but into a glyph matrix of zero bytes,
// as the program's first capture after its start finds it.  The workbench's
// state (the glyph matrices, the box and its factors) is put back as it was.
// None when nothing is drawn there.
std::optional<Drawing> capture_drawing();

// A record and its score against a drawing.
struct RankedRecord {
    std::uint64_t record;  // from 1
    char character;
    std::uint64_t offset;  // of its first byte in the file
    std::int16_t score;    // as Recognize scores, 0 … 100
    std::string cells;
};

constexpr std::size_t ranked_records = 5;

// The `ranked_records` best records of `database` for the cells `drawing`,
// best first; a record ranks above those of its score that came before it
// only when it scores more (equal scores in file order).  The workbench's
// state is put back as it was.
std::vector<RankedRecord> rank_records(Database& database, const std::string& drawing);

// How a cell of the drawing and a record's compare, and the colour that the
// picture gives each.
enum class CellMatch : std::uint8_t {
    ink_in_both,           // dark grey
    background_in_both,    // light grey
    ink_in_drawing_only,   // light cyan
    ink_in_template_only,  // light red
    other_equal,           // white: both unreached (or the same other byte): counted equal
    other_differing,       // magenta: neither ink, and not equal
};
CellMatch compare_cell(char drawing, char record);
std::uint8_t match_colour(CellMatch match);

// The picture: the drawing's grid, then each record's, in the sheet's tile
// style (four pixels a cell), the drawing's cells in the sheet's colours, the
// records' by compare_cell; under each record its character, record number
// and score; a key to the colours under the tiles.
struct RankPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // colour indices, row-major
};
RankPicture draw_rank_picture(const std::string& drawing, const std::vector<RankedRecord>& best);

}  // namespace glyvanta::dbtool
