// glyvanta-db show N: one record as a 25 x 25 grid, in text or as a PNG picture.
#include <charconv>

#include "recog/state.h"
#include "dbtool/commands.h"
#include "dbtool/database_reader.h"
#include "dbtool/whole_file.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

std::uint64_t record_number(const std::string& text, std::uint64_t count, const std::string& file) {
    std::uint64_t n = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, n);
    if (text.empty() || error != std::errc{} || stop != end || n == 0 || n > count) {
        if (count == 0) throw Failure("no record " + text + ": " + file + " holds no record");
        throw Failure("no record " + text + ": " + file + " holds records 1 to " + std::to_string(count));
    }
    return n;
}

constexpr int png_cell = 18;
constexpr int png_size = grid_size * png_cell + 1;

// The grid drawn on the graphics surface, one square per cell between black
// lines, and written out through the palette.
void write_grid_png(const TemplateRecord& record, const std::string& path) {
    platform::reset();
    for (int row = 0; row < grid_size; ++row)
        for (int col = 0; col < grid_size; ++col) {
            setfillstyle(SOLID_FILL, cell_colour(record.cells()[row * grid_size + col]));
            const int left = col * png_cell + 1;
            const int top = row * png_cell + 1;
            bar(static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                static_cast<std::int16_t>(left + png_cell - 2), static_cast<std::int16_t>(top + png_cell - 2));
        }
    write_whole(path,
                [](const std::string& part) { return platform::write_png(part.c_str(), 0, 0, png_size, png_size); });
}

char grid_mark(char cell) {
    if (cell == '1') return '#';
    if (cell == '0') return '.';
    if (cell == 0) return ' ';
    return '?';
}

int run_show(const Invocation& call, std::ostream& out, std::ostream&) {
    Database database(call.file);
    const std::uint64_t n = record_number(call.operands[0], database.count(), call.file);
    TemplateRecord record;
    database.read([&](std::uint64_t number, const TemplateRecord& read) {
        record = read;
        return number < n;
    });
    if (call.has("--png")) {
        write_grid_png(record, call.value("--png"));
        return status_ok;
    }
    out << format("record %llu of %llu: character %s at offset %llu\n", static_cast<unsigned long long>(n),
                  static_cast<unsigned long long>(database.count()), shown_character(record.character()).c_str(),
                  static_cast<unsigned long long>(record.begin));
    const std::string rule = "    +" + std::string(grid_size, '-') + "+\n";
    out << rule;
    for (int row = 0; row < grid_size; ++row) {
        std::string line = format("%3d |", row + 1);
        for (int col = 0; col < grid_size; ++col) line += grid_mark(record.cells()[row * grid_size + col]);
        out << line << "|\n";
    }
    out << rule;
    return status_ok;
}

constexpr Option show_options[] = {{"--png", "the name of the PNG file to write"}};

}  // namespace

extern const Command show_command{
    .name = "show",
    .usage = "show N [--png OUT] [FILE]",
    .summary = "record N as a 25 x 25 grid",
    .help =
        "Shows record N (counted from 1, as list numbers them) as a 25 x 25 grid:\n"
        "\"#\" ink, \".\" background, a blank for an unreached cell, \"?\" for any other byte.\n"
        "\n"
        "  --png OUT   draw the grid enlarged into the PNG file OUT instead: ink dark\n"
        "              grey, background light grey, unreached white, other bytes red.\n"
        "              A file OUT already there is replaced only by a complete picture;\n"
        "              a symbolic link is written through, a device such as /dev/null\n"
        "              straight into, and a FIFO or a folder is refused.\n",
    .operands = 1,
    .options = show_options,
    .run = run_show,
};

}  // namespace glyvanta::dbtool
