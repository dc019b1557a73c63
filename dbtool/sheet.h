// The sheet of glyvanta-db: every template record as a tile of one picture,
// its 25 × 25 grid with its character and record number, one row of tiles per
// character; a database too large for one picture fills pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dbtool/eval.h"
#include "recog/database.h"

namespace glyvanta::dbtool {

// The records that the sheet shows, in file order, their cells kept as what
// the picture tells apart (ink, background, unreached, any other byte), in
// two bits a cell.
class SheetRecords {
public:
    // `number` is what the record's label shows; 0 for its place in the
    // sheet's records, from 1.
    void add(const TemplateRecord& record, std::size_t number = 0);
    std::size_t size() const { return characters_.size(); }
    char character(std::size_t record) const { return characters_[record]; }
    std::size_t number(std::size_t record) const { return numbers_.empty() ? record + 1 : numbers_[record]; }
    // A cell of a record as the byte the picture colours it as: '1', '0',
    // the zero byte, or 'x' for any other byte.
    char cell(std::size_t record, std::size_t k) const;

private:
    std::vector<char> characters_;
    std::vector<std::uint8_t> cells_;
    std::vector<std::size_t> numbers_;  // empty while every record shows its place
};

// How a tile is framed: not at all, or by what eval finds for its record.
enum class TileMark : std::uint8_t {
    none,
    recognised,      // light green: eval recognises it as its own character
    not_recognised,  // yellow: it does not, but is no suspect
    suspect,         // light red: one of the suspects (dbtool/mislabelled.h)
};

// The marks of every record by eval's evaluation of them.
std::vector<TileMark> eval_marks(const Evaluation& evaluation);

// The limits of one page.
constexpr std::size_t sheet_page_records = 2000;
constexpr int sheet_page_side = 4096;

// A tile's size in pixels.
extern const int sheet_tile_width;
extern const int sheet_tile_height;

// A tile's place: the record (counted from 0) and its top-left corner.
struct TilePlace {
    std::size_t record;
    int x;
    int y;
};

struct SheetPage {
    int width = 0;
    int height = 0;
    std::vector<TilePlace> tiles;
};

// The pages of the sheet: the characters in the order of their codes, each
// starting a row of its own and going on in further rows when it has more
// tiles than a row holds, its records in file order; a page ends before it
// would hold more than sheet_page_records records or be higher than
// sheet_page_side.
std::vector<SheetPage> lay_out_sheet(const SheetRecords& records);

// The page's picture, colour indices row-major.  `marks` is empty (no
// frames), or holds every record's mark.
std::vector<std::uint8_t> draw_sheet_page(const SheetRecords& records, const SheetPage& page,
                                          const std::vector<TileMark>& marks);

// A page as the sheet lists it: "N records: 1-3 7", the numbers the tiles
// show, ascending.
std::string page_listing(const SheetRecords& records, const SheetPage& page);

// Where the pages go: `out` itself for a single page, otherwise OUT-1.png,
// OUT-2.png, ... (OUT without its ".png").
std::vector<std::string> sheet_page_names(const std::string& out, std::size_t pages);

// Draws and writes every page, each as a whole file (write_whole), and
// returns their names; refuses, before it writes any, a page that would
// overwrite one of the databases `kept`.
std::vector<std::string> write_sheet(const SheetRecords& records, const std::vector<TileMark>& marks,
                                     const std::string& out, const std::vector<std::string>& kept);

}  // namespace glyvanta::dbtool
