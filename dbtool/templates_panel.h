// The web page's "Templates" panel, worked out by glyvanta-db's own code:
// eval's report, the sheet's pages and remove's bytes, for a database open
// as a stream.  After a change (a record taught, removed or brought back)
// the panel compares again only what changed (dbtool/eval_update.h); the
// first view compares every pair, which several panels may share out by rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbtool/eval.h"
#include "dbtool/sheet.h"

namespace glyvanta::dbtool {

// What one row's comparison found, as another panel takes it over: the best
// score and the winner's record number from 1 (0: nothing to compare), and
// its neighbourhood (Neighbourhood's fields, the nearest other character as
// its code, whether it looks out of place as 0 or 1).
struct RowResult {
    std::int32_t score;
    std::int32_t winner;
    std::int32_t own;
    std::int32_t other;
    std::int32_t last;
    std::int32_t nearest_other;
    std::int32_t out_of_place;
};

class TemplatesPanel {
public:
    // Reads the database open in `stream` (seekable, at its start), which the
    // panel closes, and compares again what changed since the last read.
    // Returns how many rows are still to be compared (rows() or take_rows(),
    // then view()): none after a small change, every one the first time or
    // after a large one.  A database that cannot be read leaves an error
    // view and no rows.
    std::size_t read(std::FILE* stream);
    // The same for the database last read with the bytes of `tail` (open,
    // at its start; the panel closes it) appended, as a Teach appends: only
    // the records of the tail are read.  Nothing, and nothing read, when the
    // last read's file did not end as teaching leaves it (each record whole,
    // its line end the only CR, no byte 0x1A or 0xFF, nothing behind the last
    // record), where what the tail adds depends on what stands before it:
    // read() the whole file then.
    std::optional<std::size_t> read_appended(std::FILE* tail);
    // Compares rows `first` … `last` - 1 with every record, and returns what they found.
    const std::vector<RowResult>& rows(std::size_t first, std::size_t last);
    // Rows `first` … first + results.size() - 1 as another panel's rows() found them.
    void take_rows(std::size_t first, const std::vector<RowResult>& results);
    // The planes of the records last read (TemplatePlanes::image), for
    // another panel that compares a share of the rows.
    std::string planes_image() const { return templates_.image(); }
    // The records of another panel's planes_image() as the ones to compare,
    // every row still to compare, for rows() alone; false when `image` is no image.
    bool take_planes(std::string_view image);

    // The view of what was read, once every row is compared, as one JSON object:
    //   {"first_line": eval's first line, "eval": glyvanta-db eval --json's object,
    //    "tile": [width, height], "pages": [{"width", "height", "records"}, ...]}
    // or {"error": why it could not be read}.
    const std::string& view();
    // The tiles of page `page` of the view: [[record from 1, character code, x, y], ...].
    std::string page_tiles(std::size_t page) const;

    // Page `page` of the view, its width × height pixels of four bytes (red,
    // green, blue, 255) in the program's palette, each tile framed by eval's
    // answer and the suspects; null for no such page.
    const std::uint8_t* page(std::size_t page);

private:
    // Reads the stream's records after `fresh` and `records` (nothing, or the
    // last read's, for a tail), then take_read.
    std::size_t read_onto(std::FILE* stream, TemplatePlanes fresh, SheetRecords records);
    // The records read, their evaluation and whether the file read ends as teaching leaves it.
    std::size_t take_read(TemplatePlanes fresh, SheetRecords records, const Evaluation& left_out, bool clean);

    std::string error_;
    bool viewed_ = false;  // the last read's rows were all compared and viewed
    bool clean_ = false;   // the last file read ends as teaching leaves it (read_appended)
    TemplatePlanes templates_;
    Evaluation evaluation_;
    SheetRecords records_;
    std::vector<TileMark> marks_;
    std::vector<SheetPage> pages_;
    std::vector<RowResult> rows_;
    std::string json_;
    std::vector<std::uint8_t> pixels_;
};

// "Why?": the drawing in the draw area of the screen `screen` (640 × 480
// pixels of four bytes, red, green, blue and any, as the page's screenshot
// gives it), captured as glyvanta-db rank captures a screenshot, beside the
// five best records of the database open in `stream` (closed here), in the
// picture of rank --png.
struct WhyPicture {
    std::string error;  // why there is no picture ("nothing drawn ..."); empty when there is one
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // four bytes a pixel, as TemplatesPanel::page's
    // What the picture shows, for a screen reader: each record with its
    // character and score ("L, record 1: 98 %"), best first.
    std::string text;
};
WhyPicture why_picture(std::FILE* stream, const std::uint8_t* screen);
// The picture's size and text as JSON, {"width", "height", "text"}, or {"error"}.
std::string why_json(const WhyPicture& why);

// The database `bytes`, whose records `stream` (the same bytes, at its start)
// reads, without record `record` (from 1, as the view numbers it), as
// glyvanta-db remove writes it, into `kept`.  False when the bytes hold no
// such record or cannot be read.
bool templates_without(std::FILE* stream, const std::string& bytes, std::uint32_t record, std::string& kept);

}  // namespace glyvanta::dbtool
