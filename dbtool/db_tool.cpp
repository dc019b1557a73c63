// The commands of glyvanta-db.  The database is read exactly as recognition
// reads it: a pass that counts the records, then a pass that reads that many.
#include "dbtool/db_tool.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <ostream>
#include <stdexcept>

#include "common/state.h"
#include "dbtool/screenshot.h"
#include "dbtool/sheet.h"
#include "platform/exchange.h"
#include "platform/platform.h"
#include "recog/core.h"
#include "recog/database.h"
#include "recog/database_check.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

// ---- command line ------------------------------------------------------------

// A failure reported as one line on the error stream.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Invocation {
    std::vector<std::string> operands;  // the command's own operands, FILE excluded
    std::string file = database_file;
    std::string png;  // show --png OUT
};

struct Command {
    const char* name;
    const char* usage;
    const char* summary;
    const char* help;
    std::size_t operands;  // required before FILE
    bool png_option;
    int (*run)(const Invocation&, std::ostream& out, std::ostream& err);
};

std::string format(const char* pattern, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

std::string system_error(const std::string& file, int error = errno) { return file + ": " + std::strerror(error); }

// A record's character as the user reads it: itself when printable, its code otherwise.
std::string shown_character(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) return std::string(1, c);
    return format("0x%02X", byte);
}

// ---- output ------------------------------------------------------------------

// Standard output could not be written (a full disk, a closed pipe).
struct OutputFailure {
    int error;
};

// After a write to the output: stops the command when the output failed.
void check_output(std::ostream& out) {
    if (!out) throw OutputFailure{errno};
}

// ---- the database as recognition reads it --------------------------------------

// A database that cannot be read twice (a pipe) is refused before any read.
std::FILE* open_database(const std::string& file) {
    std::FILE* stream = open_for_reading(file.c_str());
    if (stream) return stream;
    if (errno == ESPIPE)
        throw Failure(file + ": a pipe or another stream that cannot be read again from its start; "
                             "glyvanta-db reads a database as recognition does, twice: give it the file itself");
    throw Failure(system_error(file));
}

// Closes the stream; throws when reading it failed (reading a folder, say).
void close_after_reading(std::FILE*& stream, const std::string& file, bool failed) {
    const int error = errno;
    close_stream(stream);
    if (failed) throw Failure(system_error(file, error));
}

// The database opened and its records counted by recognition's counting
// pass; read() is then the reading pass over the same stream from its start.
class Database {
public:
    explicit Database(const std::string& file) : file_(file), stream_(open_database(file)) {
        count_ = count_records(stream_);
        if (std::ferror(stream_) || std::fseek(stream_, 0, SEEK_SET) != 0) close_after_reading(stream_, file_, true);
    }
    ~Database() { close_stream(stream_); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    std::uint64_t count() const { return count_; }

    // Calls `visit(number, record)` for the records, numbered from 1, until
    // it returns false.
    template <typename Visit>
    void read(Visit visit) {
        read_records(stream_, count_, visit);
        if (std::ferror(stream_)) close_after_reading(stream_, file_, true);
    }

private:
    std::string file_;
    std::FILE* stream_ = nullptr;
    std::uint64_t count_ = 0;
};

struct CellCounts {
    int ink = 0;
    int background = 0;
    int unreached = 0;
    int other = 0;
};

CellCounts count_cells(const TemplateRecord& record) {
    CellCounts counts;
    for (std::size_t k = 0; k < cell_count; ++k) {
        const char cell = record.cells()[k];
        if (cell == '1') ++counts.ink;
        else if (cell == '0') ++counts.background;
        else if (cell == 0) ++counts.unreached;
        else ++counts.other;
    }
    return counts;
}

std::string records_phrase(std::uint64_t n) { return n == 1 ? "1 record" : std::to_string(n) + " records"; }

// ---- list, show, stats ------------------------------------------------------------

int run_list(const Invocation& call, std::ostream& out, std::ostream&) {
    Database database(call.file);
    out << call.file << ": " << records_phrase(database.count()) << '\n';
    if (database.count() > 0) out << "record  character    ink  background  unreached  other      offset\n";
    check_output(out);
    database.read([&](std::uint64_t n, const TemplateRecord& record) {
        const CellCounts c = count_cells(record);
        out << format("%6llu  %-9s  %5d  %10d  %9d  %5d  %10llu\n", static_cast<unsigned long long>(n),
                      shown_character(record.character()).c_str(), c.ink, c.background, c.unreached, c.other,
                      static_cast<unsigned long long>(record.begin));
        check_output(out);
        return true;
    });
    return status_ok;
}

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

}  // namespace

std::int16_t cell_colour(char cell) {
    if (cell == '1') return ink_colour;
    if (cell == '0') return area_colour;
    if (cell == 0) return 15;
    return message_colour;
}

void write_whole(const std::string& path, const std::function<bool(const std::string& part)>& write) {
    std::FILE* part = nullptr;
    std::string part_name;
    for (unsigned n = 1; !part; ++n) {
        part_name = path + format(".part%u", n);
        // Created exclusively, so no file of another is overwritten.
        part = std::fopen(part_name.c_str(), "wbx");
        if (!part && (errno != EEXIST || n == 1000)) throw Failure(system_error(path));
    }
    std::fclose(part);
    std::error_code error;
    if (write(part_name)) {
        std::filesystem::rename(part_name, path, error);
        if (!error) return;
    } else {
        error = std::error_code(errno, std::generic_category());
    }
    std::error_code ignored;
    std::filesystem::remove(part_name, ignored);
    throw Failure(path + ": " + error.message());
}

namespace {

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
    write_whole(path, [](const std::string& part) { return platform::write_png(part.c_str(), 0, 0, png_size, png_size); });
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
    if (!call.png.empty()) {
        write_grid_png(record, call.png);
        return status_ok;
    }
    out << format("record %llu of %llu: character %s at offset %llu\n", static_cast<unsigned long long>(n),
                  static_cast<unsigned long long>(database.count()),
                  shown_character(record.character()).c_str(), static_cast<unsigned long long>(record.begin));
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

int run_stats(const Invocation& call, std::ostream& out, std::ostream&) {
    std::map<unsigned char, std::uint64_t> per_character;
    Database database(call.file);
    const std::uint64_t count = database.count();
    database.read([&](std::uint64_t, const TemplateRecord& record) {
        ++per_character[static_cast<unsigned char>(record.character())];
        return true;
    });
    out << call.file << ": " << records_phrase(count);
    if (count == 0) {
        out << '\n';
        return status_ok;
    }
    out << " of " << per_character.size() << (per_character.size() == 1 ? " character\n" : " characters\n");
    out << "character  records\n";
    for (const auto& [character, records] : per_character)
        out << format("%-9s  %7llu\n", shown_character(static_cast<char>(character)).c_str(),
                      static_cast<unsigned long long>(records));
    return status_ok;
}

// ---- check ----------------------------------------------------------------------------

int run_check(const Invocation& call, std::ostream& out, std::ostream&) {
    std::FILE* stream = open_database(call.file);
    DatabaseCheck result;
    const bool read = check_database(stream, result, [&](const DatabaseFinding& finding) {
        // Each finding shows at once, also while a file that never ends is read on.
        out << format("offset %llu: ", static_cast<unsigned long long>(finding.offset)) << finding.text << std::endl;
        check_output(out);
    });
    close_after_reading(stream, call.file, !read);
    if (result.findings == 0) {
        out << call.file << ": " << records_phrase(result.records) << ", as teaching writes them\n";
        return status_ok;
    }
    out << call.file << ": " << result.findings << (result.findings == 1 ? " finding\n" : " findings\n");
    return status_findings;
}

// ---- rank -------------------------------------------------------------------------------

constexpr std::size_t ranked = 5;

struct Score {
    std::uint64_t record;
    char character;
    std::uint64_t offset;
    std::int16_t score;
};

// The draw area of the screenshot captured as Recognize does, into a glyph
// matrix of zero bytes as the program's first capture after its start finds it.
void capture_draw_area(const std::string& screenshot, std::ostream& err) {
    platform::reset();
    reset_globals();
    const ScreenshotLoad load = load_screenshot(screenshot);
    if (!load.error.empty()) throw Failure(load.error);
    if (load.unmatched > 0)
    {
        const bool one = load.unmatched == 1;
        err << "glyvanta-db: warning: " << load.unmatched << (one ? " pixel of " : " pixels of ") << screenshot
            << (one ? " shows no colour of the palette; it counts" : " show no colour of the palette; they count")
            << " as neither ink nor background\n";
    }
    if (!capture_area(draw_scan()))
        throw Failure(screenshot + ": nothing drawn in the draw area (Recognize says \"" + nothing_found_text + "\")");
}

int run_rank(const Invocation& call, std::ostream& out, std::ostream& err) {
    const std::string& screenshot = call.operands[0];
    Database database(call.file);
    capture_draw_area(screenshot, err);
    if (database.count() == 0) throw Failure(call.file + ": holds no record (Recognize says \"" + database_empty_text + "\")");
    // The best so far, best first; a record ranks above those of its score
    // that came before it only when it scores more.
    std::vector<Score> scores;
    database.read([&](std::uint64_t n, const TemplateRecord& record) {
        std::memcpy(arr1, record.cells(), cell_count);
        const Score score{n, record.character(), record.begin, match_matrix()};
        const auto place = std::upper_bound(scores.begin(), scores.end(), score,
                                            [](const Score& a, const Score& b) { return a.score > b.score; });
        if (place != scores.end() || scores.size() < ranked) {
            scores.insert(place, score);
            if (scores.size() > ranked) scores.pop_back();
        }
        return true;
    });

    out << format("drawing in the draw area: columns %d to %d, rows %d to %d\n", minx, maxx, miny, maxy);
    out << "rank  record  character  score      offset\n";
    for (std::size_t k = 0; k < scores.size(); ++k)
        out << format("%4zu  %6llu  %-9s  %5d  %10llu\n", k + 1, static_cast<unsigned long long>(scores[k].record),
                      shown_character(scores[k].character).c_str(), scores[k].score,
                      static_cast<unsigned long long>(scores[k].offset));
    const Score& best = scores.front();
    if (best.score >= recognition_threshold)
        out << "Recognize shows \"" << recognized_text << shown_character(best.character) << "\" and \""
            << percentage_text << best.score << "\"\n";
    else
        out << "Recognize shows \"" << unrecognised_text << "\": the best score, " << best.score
            << ", is below " << recognition_threshold << "\n";
    return status_ok;
}

// ---- sheet -------------------------------------------------------------------------------

int run_sheet(const Invocation& call, std::ostream& out, std::ostream&) {
    if (call.png.empty()) throw Failure("sheet: --png OUT is needed, the PNG file to draw the sheet into");
    Database database(call.file);
    if (database.count() == 0) throw Failure(call.file + ": holds no record; the sheet would be empty");
    SheetRecords records;
    database.read([&](std::uint64_t, const TemplateRecord& record) {
        records.add(record);
        return true;
    });
    const std::vector<SheetPage> pages = lay_out_sheet(records);
    const std::vector<std::string> names = write_sheet(records, {}, call.png, call.file);
    for (std::size_t k = 0; k < names.size(); ++k) out << names[k] << ": " << records_phrase(pages[k].tiles.size()) << '\n';
    return status_ok;
}

// ---- the commands and their help --------------------------------------------------------

const Command commands[] = {
    {"list", "list [FILE]", "one line per record: its character, cells and offset",
     "Lists the records as recognition sees them, in file order: the record's\n"
     "number, its character, how many of its 625 cells are ink (\"1\"),\n"
     "background (\"0\"), unreached (the zero byte, cells no capture reached) or\n"
     "anything else, and the byte offset in the file where it begins.\n",
     0, false, run_list},
    {"show", "show N [--png OUT] [FILE]", "record N as a 25 x 25 grid",
     "Shows record N (counted from 1, as list numbers them) as a 25 x 25 grid:\n"
     "\"#\" ink, \".\" background, a blank for an unreached cell, \"?\" for any other byte.\n"
     "\n"
     "  --png OUT   draw the grid enlarged into the PNG file OUT instead: ink dark\n"
     "              grey, background light grey, unreached white, other bytes red.\n"
     "              A file OUT already there is replaced only by a complete picture.\n",
     1, true, run_show},
    {"stats", "stats [FILE]", "records per character",
     "Counts the records of each character, in a table ordered by character.\n", 0, false, run_stats},
    {"check", "check [FILE]", "everything that differs from what teaching writes",
     "Reports, each with its byte offset, everything that makes the file differ\n"
     "from what teaching writes: a record that is not 629 bytes, a line end other\n"
     "than CR LF, a CR inside a record, a byte 0x1A with data behind it (recognition\n"
     "never sees that data), a byte 0xFF (it ends the record count early), a last\n"
     "record cut short, a cell other than \"0\", \"1\" or the zero byte, a separator\n"
     "other than \"=\", and a record character that is not a letter or a digit.\n"
     "\n"
     "Findings are printed in file order as they are found.\n"
     "\n"
     "Exit status: 0 when the file is clean, 1 with findings, 2 when it cannot be read.\n",
     0, false, run_check},
    {"rank", "rank SCREENSHOT.png [FILE]", "the five records nearest a drawing",
     "Takes a 640 x 480 screenshot of the workbench (as PrtSc saves it), captures\n"
     "its draw area exactly as Recognize does, starting from a glyph matrix of zero\n"
     "bytes as the program's first capture after its start does, and prints the\n"
     "five best records with their scores, best first; equal scores in file order.\n"
     "A later capture in the program also keeps the cells that earlier captures\n"
     "reached and this one does not, which a screenshot cannot show.\n",
     1, false, run_rank},
    {"sheet", "sheet --png OUT [FILE]", "every record as a tile of one picture",
     "Draws every record into the PNG file OUT as a tile: its 25 x 25 grid (ink dark\n"
     "grey, background light grey, unreached white, other bytes red) with its\n"
     "character and record number under it.  The characters stand in the order of\n"
     "their codes, each beginning a row of tiles, its records in file order.\n"
     "\n"
     "More than 2,000 records, or more rows than 4096 pixels hold, fill pages of at\n"
     "most 4096 x 4096 pixels: OUT-1.png, OUT-2.png, ... (OUT without its \".png\").\n"
     "Each picture replaces a file of its name only once complete.  The pictures\n"
     "written are listed, with their records.\n",
     0, true, run_sheet},
};

void print_tool_help(std::ostream& out) {
    out << "Usage: glyvanta-db COMMAND [ARGUMENTS] [FILE]\n"
           "\n"
           "Shows what GLYVANTA has learned: the template records in FILE (DataBase.dat\n"
           "in the current directory when none is given), read by the program's own rules,\n"
           "twice as recognition reads it: a pipe is refused.  Nothing is ever written to\n"
           "the file.\n"
           "\n"
           "Commands:\n";
    for (const Command& command : commands) out << format("  %-28s %s\n", command.usage, command.summary);
    out << "\n"
           "\"glyvanta-db COMMAND --help\" tells more about a command.\n"
           "Exit status: 0 on success, 1 when check has findings, 2 on an error (of the\n"
           "output too), with one line on standard error.\n";
}

void print_command_help(const Command& command, std::ostream& out) {
    out << "Usage: glyvanta-db " << command.usage << "\n\n"
        << command.help << "\nFILE is the database, DataBase.dat in the current directory when none is given.\n";
}

bool is_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }

const Command* find_command(const std::string& name) {
    for (const Command& command : commands)
        if (name == command.name) return &command;
    return nullptr;
}

Invocation parse(const Command& command, const std::vector<std::string>& args) {
    Invocation call;
    std::vector<std::string> operands;
    for (std::size_t k = 1; k < args.size(); ++k) {
        const std::string& arg = args[k];
        if (command.png_option && arg == "--png") {
            if (k + 1 == args.size())
                throw Failure(std::string(command.name) + ": --png needs the name of the PNG file to write");
            call.png = args[++k];
        } else if (command.png_option && arg.rfind("--png=", 0) == 0) {
            call.png = arg.substr(6);
        } else if (arg.size() > 1 && arg[0] == '-' && arg.find_first_not_of("0123456789", 1) != std::string::npos) {
            throw Failure(std::string(command.name) + ": unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() < command.operands)
        throw Failure(std::string(command.name) + ": missing operand; usage: glyvanta-db " + command.usage);
    if (operands.size() > command.operands + 1)
        throw Failure(std::string(command.name) + ": too many arguments; usage: glyvanta-db " + command.usage);
    if (operands.size() == command.operands + 1) {
        call.file = operands.back();
        operands.pop_back();
    }
    std::error_code error;
    if (command.png_option && !call.png.empty() && std::filesystem::equivalent(call.png, call.file, error))
        throw Failure(std::string(command.name) + ": the PNG file would overwrite the database " + call.file);
    call.operands = operands;
    return call;
}

// The command that `args` name, or the help they ask for.
int run_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (is_help(args[0]) || args[0] == "help") {
        const Command* command = args.size() > 1 ? find_command(args[1]) : nullptr;
        if (command) print_command_help(*command, out);
        else print_tool_help(out);
        return status_ok;
    }
    const Command* command = find_command(args[0]);
    if (!command) {
        err << "glyvanta-db: unknown command \"" << args[0] << "\"; \"glyvanta-db --help\" lists the commands\n";
        return status_error;
    }
    if (std::any_of(args.begin() + 1, args.end(), is_help)) {
        print_command_help(*command, out);
        return status_ok;
    }
    return command->run(parse(*command, args), out, err);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "glyvanta-db: no command given; \"glyvanta-db --help\" lists the commands\n";
        return status_error;
    }
    try {
        const int status = run_command(args, out, err);
        out.flush();
        check_output(out);
        return status;
    } catch (const Failure& failure) {
        err << "glyvanta-db: " << failure.what() << '\n';
    } catch (const OutputFailure& failure) {
        err << "glyvanta-db: cannot write the output: "
            << (failure.error != 0 ? std::strerror(failure.error) : "an error of the output stream") << '\n';
    } catch (const std::bad_alloc&) {
        err << "glyvanta-db: out of memory\n";
    } catch (const std::exception& failure) {
        err << "glyvanta-db: " << failure.what() << '\n';
    }
    return status_error;
}

}  // namespace glyvanta::dbtool
