// The page's entry points into glyvanta-db's code, in a module of their own
// (glyvanta_templates.wasm) that the page's workers run: the check before a
// load (check_worker.js) and the Templates panel (templates_worker.js).  The
// page copies the bytes of a database into the module's memory and calls
// these with their address.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- the check before a load ---------------------------------------------------

// Whether `length` bytes may replace DataBase.dat (dbtool/load_check.h), as
// JSON: {"verdict": "fine" | "confirm" | "refuse", "reason", "records",
// "whole", "findings", "first": [...]}; a file that cannot be read is
// refused with the reason.  The text is the page's, to free with free().
char* glyvanta_check_load(const unsigned char* bytes, std::size_t length);

// ---- the Templates panel (dbtool/templates_panel.h) ----------------------------

// Reads the database `bytes` and compares again what changed since the last
// read; returns how many rows are still to be compared (all of them the
// first time): glyvanta_templates_rows here, or in other modules and then
// glyvanta_templates_take here.
std::size_t glyvanta_templates_read(const unsigned char* bytes, std::size_t length);
// The same for the database last read with the bytes `tail` appended (as a
// Teach appends), reading the tail alone; -1, and nothing read, when the
// last file did not end as teaching leaves it (TemplatesPanel::read_appended).
long glyvanta_templates_read_appended(const unsigned char* tail, std::size_t length);
// Compares rows `first` … `last` - 1; returns, for each, seven 32-bit numbers
// (dbtool::RowResult: its best score, its winner's record number, 0 for
// none, and its neighbourhood), valid until the next call.
const std::int32_t* glyvanta_templates_rows(std::size_t first, std::size_t last);
// Takes over `count` rows from `first` on, as another module's glyvanta_templates_rows gave them.
void glyvanta_templates_take(std::size_t first, const std::int32_t* rows, std::size_t count);
// The planes of the database read, for another module to compare rows of; their
// length is glyvanta_templates_length().
const unsigned char* glyvanta_templates_planes();
// Another module's planes as the records whose rows this one compares; 0
// when they are no planes.
int glyvanta_templates_take_planes(const unsigned char* image, std::size_t length);
// The view of the last read once every row is compared (TemplatesPanel::view), valid until the next read.
const char* glyvanta_templates_report();
// All three in one: read, compare every row here, report.
const char* glyvanta_templates_view(const unsigned char* bytes, std::size_t length);

// Page `page` of the view, width × height pixels of four bytes (red, green,
// blue, 255); null for no such page.
const unsigned char* glyvanta_templates_page(std::size_t page);
// Its tiles, as JSON (TemplatesPanel::page_tiles), valid until the next call.
const char* glyvanta_templates_page_tiles(std::size_t page);

// The database `bytes` without record `record` (from 1, as the view numbers
// it), as glyvanta-db remove writes it; its length is glyvanta_templates_length().
// Null when the bytes hold no such record.
const unsigned char* glyvanta_templates_without(const unsigned char* bytes, std::size_t length, std::uint32_t record);
std::size_t glyvanta_templates_length();

// "Why?" (dbtool::why_picture): the drawing on the program's screen `screen`
// (640 × 480 pixels of four bytes, as glyvanta_web_screenshot_pixels gives
// them) beside its five best records of the database `bytes`, as JSON:
// {"width", "height", "text": what it shows, for a screen reader} or
// {"error": why there is none}, valid until the next call.
const char* glyvanta_templates_why(const unsigned char* screen, const unsigned char* bytes, std::size_t length);
// The picture's pixels, four bytes each; null when there is none.
const unsigned char* glyvanta_templates_why_pixels();
}
