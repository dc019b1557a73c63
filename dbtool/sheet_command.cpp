// glyvanta-db sheet: the sheet's pages drawn (dbtool/sheet.cpp) and written
// as PNG files, each whole.
#include <filesystem>

#include "dbtool/commands.h"
#include "dbtool/database_reader.h"
#include "dbtool/eval.h"
#include "dbtool/sheet.h"
#include "dbtool/whole_file.h"
#include "platform/exchange.h"

namespace glyvanta::dbtool {

std::vector<std::string> write_sheet(const SheetRecords& records, const std::vector<TileMark>& marks,
                                     const std::string& out, const std::vector<std::string>& kept) {
    const std::vector<SheetPage> pages = lay_out_sheet(records);
    const std::vector<std::string> names = sheet_page_names(out, pages.size());
    for (const std::string& name : names)
        for (const std::string& database : kept) {
            std::error_code error;
            if (std::filesystem::equivalent(name, database, error))
                throw Failure("sheet: the PNG file " + name + " would overwrite the database " + database);
        }
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const std::vector<std::uint8_t> pixels = draw_sheet_page(records, pages[k], marks);
        write_whole(names[k], [&](const std::string& part) {
            return platform::write_png(part.c_str(), pixels.data(), pages[k].width, pages[k].height);
        });
    }
    return names;
}

namespace {

int run_sheet(const Invocation& call, std::ostream& out, std::ostream&) {
    if (!call.has("--png")) throw Failure("sheet: --png OUT is needed, the PNG file to draw the sheet into");
    Database database(call.file);
    if (database.count() == 0) throw Failure(call.file + ": holds no record; the sheet would be empty");
    SheetRecords records;
    TemplatePlanes planes;
    const bool eval = call.has("--eval");
    database.read([&](std::uint64_t, const TemplateRecord& record) {
        records.add(record);
        if (eval) planes.add(record.character(), record.cells());
        return true;
    });
    const std::vector<TileMark> marks = eval ? eval_marks(evaluate(planes)) : std::vector<TileMark>{};
    const std::vector<SheetPage> pages = lay_out_sheet(records);
    const std::vector<std::string> names = write_sheet(records, marks, call.value("--png"), {call.file});
    for (std::size_t k = 0; k < names.size(); ++k) out << names[k] << ": " << page_listing(records, pages[k]) << '\n';
    return status_ok;
}

constexpr Option sheet_options[] = {{"--png", "the name of the PNG file to write"}, {"--eval"}};

}  // namespace

extern const Command sheet_command{
    .name = "sheet",
    .usage = "sheet --png OUT [--eval] [FILE]",
    .summary = "every record as a tile of one picture",
    .help =
        "Draws every record into the PNG file OUT as a tile: its 25 x 25 grid (ink dark\n"
        "grey, background light grey, unreached white, other bytes red) with its\n"
        "character and record number under it.  The characters stand in the order of\n"
        "their codes, each beginning a row of tiles, its records in file order.\n"
        "\n"
        "  --eval   frame each tile by what eval finds: red for the suspects (the\n"
        "           records eval's remove line names), green for a record recognised\n"
        "           as its own character, yellow for one that is not.\n"
        "\n"
        "More than 2,000 records, or more rows than 4096 pixels hold, fill pages of at\n"
        "most 4096 x 4096 pixels: OUT-1.png, OUT-2.png, ... (OUT without its \".png\").\n"
        "Each picture replaces a file of its name only once complete.  The pictures\n"
        "written are listed, each with its count of records and their numbers.\n",
    .options = sheet_options,
    .run = run_sheet,
};

}  // namespace glyvanta::dbtool
