// What every command of glyvanta-db is made of: its name and help, the
// options and operands it takes, the function that runs it, and the helpers
// its output shares with the others.  db_tool.cpp reads the command line;
// commands.cpp holds the table of commands, one file for each command.
#pragma once

#include <cstdio>
#include <map>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "recog/database.h"

namespace glyvanta::dbtool {

// A failure reported as one line on the error stream, with status 2.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Standard output could not be written (a full disk, a closed pipe).
struct OutputFailure {
    int error;
};

// After a write to the output: stops the command when the output failed.
void check_output(std::ostream& out);

// An option of a command: a flag (--json) or one followed by its value
// (--png OUT, or --png=OUT).
struct Option {
    const char* name;
    // What the value is, for the message when it is missing ("the name of the
    // PNG file to write"); null for a flag.
    const char* value = nullptr;
};

// A command line read for its command.
struct Invocation {
    std::vector<std::string> operands;  // the command's own operands, FILE excluded
    std::string file = database_file;
    std::map<std::string, std::string> options;  // each option given, with its value ("" for a flag)

    bool has(const std::string& option) const { return options.count(option) > 0; }
    // The option's value; empty when it was not given.
    std::string value(const std::string& option) const;
};

struct Command {
    const char* name;
    const char* usage;    // "show N [--png OUT] [FILE]"
    const char* summary;  // one line of the tool's help
    const char* help;     // the command's own help, ending in a line end
    // How many operands come before FILE.
    std::size_t operands = 0;
    std::span<const Option> options = {};
    // For a command whose operands repeat (N…): whether an argument is one of
    // them; the last argument is FILE when it is not.  Null for a fixed count.
    bool (*is_operand)(const std::string& argument) = nullptr;
    int (*run)(const Invocation& call, std::ostream& out, std::ostream& err) = nullptr;
};

// ---- text the commands share ----------------------------------------------------

template <typename... Values>
std::string format(const char* pattern, Values... values) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// "FILE: the system's message" for the error `error`, errno by default.
std::string system_error(const std::string& file);
std::string system_error(const std::string& file, int error);

// A record's character as the user reads it: itself when printable, its code otherwise.
std::string shown_character(char c);

// `text` as a JSON string, its bytes read as Latin-1.
std::string json_string(const std::string& text);

// Record numbers as remove takes them: ascending, runs as ranges ("7 12-15").
std::string numbers_and_ranges(const std::vector<std::uint32_t>& numbers);

// "1 record", "2 records".
std::string records_phrase(std::uint64_t n);

// The colour index of a cell in the pictures of the grid (show --png, sheet):
// ink and background in the colours the workbench paints them, unreached
// cells white, any other byte light red.
std::int16_t cell_colour(char cell);

}  // namespace glyvanta::dbtool
