// The Templates panel's module: glyvanta-db's eval, sheet and remove for the
// page's workers, over one panel that keeps the last database read.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dbtool/templates_panel.h"
#include "hosts/web/bytes_stream.h"
#include "hosts/web/tool_exports.h"

namespace {

using glyvanta::dbtool::RowResult;
using glyvanta::dbtool::TemplatesPanel;

// The 32-bit numbers of one row's result.
constexpr std::size_t row_words = 7;

// The module's one state, for the page's calls: the panel, the bytes last
// given (glyvanta_templates_without's database, glyvanta_templates_planes'
// image), the tiles of the page asked for last, and the last "Why?" picture.
struct PanelModule {
    TemplatesPanel panel;
    std::string given;
    std::string tiles;
    glyvanta::dbtool::WhyPicture why;
    std::string why_json;
};
PanelModule the_module;

}  // namespace

extern "C" {

std::size_t glyvanta_templates_read(const unsigned char* bytes, std::size_t length) {
    std::FILE* stream = glyvanta::web::bytes_stream(bytes, length);
    return the_module.panel.read(stream);
}

long glyvanta_templates_read_appended(const unsigned char* tail, std::size_t length) {
    const std::optional<std::size_t> pending = the_module.panel.read_appended(
        glyvanta::web::bytes_stream(tail, length));
    return pending ? static_cast<long>(*pending) : -1;
}

const std::int32_t* glyvanta_templates_rows(std::size_t first, std::size_t last) {
    static_assert(sizeof(RowResult) == row_words * sizeof(std::int32_t));
    return reinterpret_cast<const std::int32_t*>(the_module.panel.rows(first, last).data());
}

void glyvanta_templates_take(std::size_t first, const std::int32_t* rows, std::size_t count) {
    std::vector<RowResult> results(count);
    std::memcpy(results.data(), rows, count * sizeof(RowResult));
    the_module.panel.take_rows(first, results);
}

const unsigned char* glyvanta_templates_planes() {
    the_module.given = the_module.panel.planes_image();
    return reinterpret_cast<const unsigned char*>(the_module.given.data());
}

int glyvanta_templates_take_planes(const unsigned char* image, std::size_t length) {
    return the_module.panel.take_planes(std::string_view(reinterpret_cast<const char*>(image), length)) ? 1 : 0;
}

const char* glyvanta_templates_report() { return the_module.panel.view().c_str(); }

const char* glyvanta_templates_view(const unsigned char* bytes, std::size_t length) {
    const std::size_t pending = glyvanta_templates_read(bytes, length);
    if (pending > 0) the_module.panel.rows(0, pending);
    return glyvanta_templates_report();
}

const unsigned char* glyvanta_templates_page(std::size_t page) { return the_module.panel.page(page); }

const char* glyvanta_templates_page_tiles(std::size_t page) {
    the_module.tiles = the_module.panel.page_tiles(page);
    return the_module.tiles.c_str();
}

const unsigned char* glyvanta_templates_without(const unsigned char* bytes, std::size_t length, std::uint32_t record) {
    the_module.given.clear();
    std::FILE* stream = glyvanta::web::bytes_stream(bytes, length);
    if (!stream ||
        !glyvanta::dbtool::templates_without(stream, std::string(reinterpret_cast<const char*>(bytes), length), record,
                                             the_module.given))
        return nullptr;
    // A database of that one record leaves no bytes: a pointer all the same.
    return reinterpret_cast<const unsigned char*>(the_module.given.data());
}

std::size_t glyvanta_templates_length() { return the_module.given.size(); }

const char* glyvanta_templates_why(const unsigned char* screen, const unsigned char* bytes, std::size_t length) {
    the_module.why = glyvanta::dbtool::why_picture(glyvanta::web::bytes_stream(bytes, length), screen);
    the_module.why_json = glyvanta::dbtool::why_json(the_module.why);
    return the_module.why_json.c_str();
}

const unsigned char* glyvanta_templates_why_pixels() {
    return the_module.why.pixels.empty() ? nullptr : the_module.why.pixels.data();
}
}
