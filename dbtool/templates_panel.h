// The web page's "Templates" panel, worked out by glyvanta-db's own code:
// eval's report, the sheet's pages and remove's bytes, for a database given
// as bytes.  The page calls the C functions below from a module of its own.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// The panel's view of the database `bytes`, as one JSON object:
//   {"first_line": eval's first line, "eval": glyvanta-db eval --json's object,
//    "tile": [width, height], "pages": [{"width", "height",
//    "tiles": [[record from 1, character code, x, y], ...]}, ...]}
// or {"error": why it could not be read}.  The pages stay for glyvanta_templates_page.
const char* glyvanta_templates_view(const unsigned char* bytes, std::size_t length);

// Page `page` of the last view, width × height pixels of four bytes (red,
// green, blue, 255) in the program's palette, each tile framed by eval's
// answer; null for no such page.
const unsigned char* glyvanta_templates_page(std::size_t page);

// The database `bytes` without record `record` (from 1, as the view numbers
// it), as glyvanta-db remove writes it; its length is glyvanta_templates_length().
// Null when the bytes hold no such record.
const unsigned char* glyvanta_templates_without(const unsigned char* bytes, std::size_t length, std::uint32_t record);
std::size_t glyvanta_templates_length();
}
