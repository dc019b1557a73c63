// glyvanta-db list: one line per record, with its cells and offset.
#include "dbtool/commands.h"
#include "dbtool/database_reader.h"

namespace glyvanta::dbtool {

namespace {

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
        if (cell == '1')
            ++counts.ink;
        else if (cell == '0')
            ++counts.background;
        else if (cell == 0)
            ++counts.unreached;
        else
            ++counts.other;
    }
    return counts;
}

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

}  // namespace

extern const Command list_command{
    .name = "list",
    .usage = "list [FILE]",
    .summary = "one line per record: its character, cells and offset",
    .help =
        "Lists the records as recognition sees them, in file order: the record's\n"
        "number, its character, how many of its 625 cells are ink (\"1\"),\n"
        "background (\"0\"), unreached (the zero byte, cells no capture reached) or\n"
        "anything else, and the byte offset in the file where it begins.\n",
    .run = run_list,
};

}  // namespace glyvanta::dbtool
