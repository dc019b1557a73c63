// The web page's "Templates" panel: the database's bytes put in a file of the
// module's own, then read by eval, the sheet and remove as glyvanta-db reads
// a database.
#include "dbtool/templates_panel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dbtool/command.h"
#include "dbtool/database_reader.h"
#include "dbtool/eval.h"
#include "dbtool/remove.h"
#include "dbtool/sheet.h"
#include "platform/machine.h"

namespace glyvanta::dbtool {

namespace {

// The name the panel's reports give the database.
constexpr char shown_name[] = "DataBase.dat";

struct View {
    std::string json;
    SheetRecords records;
    std::vector<TileMark> marks;
    std::vector<SheetPage> pages;
    std::vector<std::uint8_t> pixels;
    std::string kept;
};

View& view() {
    static View the_view;
    return the_view;
}

// The bytes as a file that the readers of glyvanta-db open by name, removed again when done.
class BytesFile {
public:
    BytesFile(const unsigned char* bytes, std::size_t length) {
        namespace fs = std::filesystem;
        static unsigned made = 0;
        path_ = (fs::temp_directory_path() / ("glyvanta-templates-" + std::to_string(++made) + ".dat")).string();
        std::FILE* file = std::fopen(path_.c_str(), "wb");
        if (!file) throw Failure(system_error(path_));
        const bool written = length == 0 || std::fwrite(bytes, 1, length, file) == length;
        const int error = errno;
        if (std::fclose(file) != 0 || !written) throw Failure(system_error(path_, written ? errno : error));
    }
    ~BytesFile() { std::remove(path_.c_str()); }
    BytesFile(const BytesFile&) = delete;
    BytesFile& operator=(const BytesFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::string view_of(const unsigned char* bytes, std::size_t length) {
    View& v = view();
    v.records = SheetRecords{};
    v.pixels.clear();
    const BytesFile file(bytes, length);
    {
        Database database(file.path());
        database.read([&](std::uint64_t, const TemplateRecord& record) {
            v.records.add(record);
            return true;
        });
    }
    const Evaluation evaluation = evaluate_file(file.path(), 1);
    v.marks = eval_marks(evaluation);
    v.pages = lay_out_sheet(v.records);

    std::ostringstream text, json;
    print_evaluation(evaluation, shown_name, false, text);
    print_evaluation(evaluation, shown_name, true, json);
    const std::string report = text.str();
    std::string out = "{\"first_line\": " + json_string(report.substr(0, report.find('\n'))) +
                      ", \"eval\": " + json.str() + ", \"tile\": [" + std::to_string(sheet_tile_width) + ", " +
                      std::to_string(sheet_tile_height) + "], \"pages\": [";
    for (std::size_t p = 0; p < v.pages.size(); ++p) {
        const SheetPage& page = v.pages[p];
        out += std::string(p ? ", " : "") + "{\"width\": " + std::to_string(page.width) +
               ", \"height\": " + std::to_string(page.height) + ", \"tiles\": [";
        for (std::size_t t = 0; t < page.tiles.size(); ++t) {
            const TilePlace& tile = page.tiles[t];
            out += std::string(t ? ", " : "") + "[" + std::to_string(tile.record + 1) + ", " +
                   std::to_string(static_cast<unsigned char>(v.records.character(tile.record))) + ", " +
                   std::to_string(tile.x) + ", " + std::to_string(tile.y) + "]";
        }
        out += "]}";
    }
    return out + "]}";
}

}  // namespace

}  // namespace glyvanta::dbtool

using namespace glyvanta::dbtool;

extern "C" const char* glyvanta_templates_view(const unsigned char* bytes, std::size_t length) {
    View& v = view();
    try {
        v.json = view_of(bytes, length);
    } catch (const std::exception& failure) {
        v.pages.clear();
        v.json = "{\"error\": " + json_string(failure.what()) + "}";
    }
    return v.json.c_str();
}

extern "C" const unsigned char* glyvanta_templates_page(std::size_t page) {
    View& v = view();
    if (page >= v.pages.size()) return nullptr;
    const std::vector<std::uint8_t> indices = draw_sheet_page(v.records, v.pages[page], v.marks);
    v.pixels.resize(indices.size() * 4);
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const glyvanta::platform::Rgb colour = glyvanta::platform::vga_palette[indices[k] & 15];
        v.pixels[4 * k] = colour.r;
        v.pixels[4 * k + 1] = colour.g;
        v.pixels[4 * k + 2] = colour.b;
        v.pixels[4 * k + 3] = 255;
    }
    return v.pixels.data();
}

extern "C" const unsigned char* glyvanta_templates_without(const unsigned char* bytes, std::size_t length,
                                                           std::uint32_t record) {
    View& v = view();
    v.kept.clear();
    std::FILE* file = std::tmpfile();
    std::vector<RecordSpan> spans;
    const bool read = file && (length == 0 || std::fwrite(bytes, 1, length, file) == length) &&
                      std::fflush(file) == 0 && record_spans(file, spans);
    if (file) std::fclose(file);
    if (!read || record == 0 || record > spans.size()) return nullptr;
    v.kept = without_records(std::string(reinterpret_cast<const char*>(bytes), length), spans, {record});
    // A database of that one record leaves no bytes: a pointer all the same.
    return reinterpret_cast<const unsigned char*>(v.kept.data());
}

extern "C" std::size_t glyvanta_templates_length() { return view().kept.size(); }
