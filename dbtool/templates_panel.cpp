// The web page's "Templates" panel: the database read once for eval, the
// sheet and remove, as glyvanta-db reads a database.
#include "dbtool/templates_panel.h"

#include <cstring>
#include <exception>
#include <sstream>

#include "dbtool/command.h"
#include "dbtool/database_reader.h"
#include "dbtool/eval_update.h"
#include "dbtool/rank_picture.h"
#include "dbtool/remove.h"
#include "dbtool/screenshot.h"
#include "platform/machine.h"
#include "recog/recog.h"

namespace glyvanta::dbtool {

namespace {

// The name the panel's reports give the database.
constexpr char shown_name[] = "DataBase.dat";

// Each page's size and how many tiles it holds.
std::string pages_json(const std::vector<SheetPage>& pages) {
    std::string out;
    for (std::size_t p = 0; p < pages.size(); ++p)
        out += std::string(p ? ", " : "") + "{\"width\": " + std::to_string(pages[p].width) +
               ", \"height\": " + std::to_string(pages[p].height) +
               ", \"records\": " + std::to_string(pages[p].tiles.size()) + "}";
    return out;
}

// Colour indices as four bytes a pixel in the program's palette.
void to_rgba(const std::vector<std::uint8_t>& indices, std::vector<std::uint8_t>& pixels) {
    pixels.resize(indices.size() * 4);
    for (std::size_t k = 0; k < indices.size(); ++k) {
        const platform::Rgb colour = platform::vga_palette[indices[k] & 15];
        pixels[4 * k] = colour.r;
        pixels[4 * k + 1] = colour.g;
        pixels[4 * k + 2] = colour.b;
        pixels[4 * k + 3] = 255;
    }
}

}  // namespace

namespace {

// Whether a file ends as teaching leaves it: each record whole and right
// after the one before, its line end the only CR in it, no byte 0x1A or
// 0xFF in it, and nothing behind the last record.  Then what is appended to
// the file is read as it would be alone.
class CleanEnd {
public:
    void see(const TemplateRecord& record) {
        clean_ = clean_ && record.characters == record_text_length && record.begin == end_ &&
                 record.end - record.begin == record_length &&
                 !std::memchr(record.text, static_cast<char>(count_end), record_text_length);
        end_ = record.end;
    }
    // Records left out end it otherwise: a 0x1A stops the reader, a 0xFF the count.
    bool ends(std::FILE* stream) const {
        return clean_ && std::fseek(stream, 0, SEEK_END) == 0 && std::ftell(stream) == static_cast<long>(end_);
    }

private:
    bool clean_ = true;
    std::uint64_t end_ = 0;
};

}  // namespace

std::size_t TemplatesPanel::read(std::FILE* stream) { return read_onto(stream, TemplatePlanes{}, SheetRecords{}); }

std::optional<std::size_t> TemplatesPanel::read_appended(std::FILE* tail) {
    if (clean_ && viewed_ && error_.empty() && tail) return read_onto(tail, templates_, records_);
    if (tail) std::fclose(tail);
    return std::nullopt;
}

std::size_t TemplatesPanel::read_onto(std::FILE* stream, TemplatePlanes fresh, SheetRecords records) {
    error_.clear();
    json_.clear();
    Evaluation left_out;
    CleanEnd end;
    bool clean = false;
    try {
        if (!stream) throw Failure(system_error(shown_name));
        Database database(stream, shown_name);
        read_templates(database, fresh, left_out, [&](const TemplateRecord& record) {
            records.add(record);
            end.see(record);
        });
        clean = end.ends(database.stream());
    } catch (const std::exception& failure) {
        error_ = failure.what();
        templates_ = TemplatePlanes{};
        evaluation_ = Evaluation{};
        clean_ = false;
        return 0;
    }
    return take_read(std::move(fresh), std::move(records), left_out, clean);
}

std::size_t TemplatesPanel::take_read(TemplatePlanes fresh, SheetRecords records, const Evaluation& left_out,
                                      bool clean) {
    // A read whose rows were never all compared leaves nothing to compare with.
    if (!viewed_) evaluation_ = Evaluation{};
    viewed_ = false;
    std::optional<Evaluation> again = evaluate_again(templates_, evaluation_, fresh);
    std::size_t pending = 0;
    if (!again) {
        again.emplace();
        again->records.resize(fresh.size());
        again->neighbourhoods.resize(fresh.size());
        pending = fresh.size();
    }
    evaluation_ = std::move(*again);
    evaluation_.behind_end_of_data = left_out.behind_end_of_data;
    evaluation_.past_count = left_out.past_count;
    templates_ = std::move(fresh);
    records_ = std::move(records);
    clean_ = clean;
    return pending;
}

const std::vector<RowResult>& TemplatesPanel::rows(std::size_t first, std::size_t last) {
    rows_.clear();
    last = std::min(last, templates_.size());
    if (first >= last) return rows_;
    evaluate_rows(templates_, first, last, evaluation_, 1);
    for (std::size_t k = first; k < last; ++k) {
        const RecordEvaluation& record = evaluation_.records[k];
        const Neighbourhood& near = evaluation_.neighbourhoods[k];
        const RowResult row{record.score,
                            static_cast<std::int32_t>(record.winner),
                            near.own,
                            near.other,
                            near.last,
                            static_cast<unsigned char>(near.nearest_other),
                            near.out_of_place ? 1 : 0};
        rows_.push_back(row);
    }
    return rows_;
}

void TemplatesPanel::take_rows(std::size_t first, const std::vector<RowResult>& results) {
    evaluation_.neighbourhoods.resize(templates_.size());
    for (std::size_t r = 0; r < results.size() && first + r < templates_.size(); ++r) {
        const RowResult& row = results[r];
        RecordEvaluation& record = evaluation_.records[first + r];
        record = RecordEvaluation{templates_.character(first + r)};
        if (row.winner > 0)
            record_winner(templates_, static_cast<std::int16_t>(row.score), static_cast<std::size_t>(row.winner - 1),
                          record);
        Neighbourhood& near = evaluation_.neighbourhoods[first + r];
        near.own = static_cast<std::int16_t>(row.own);
        near.other = static_cast<std::int16_t>(row.other);
        near.last = static_cast<std::int16_t>(row.last);
        near.out_of_place = row.out_of_place != 0;
        near.nearest_other = static_cast<char>(row.nearest_other);
    }
}

bool TemplatesPanel::take_planes(std::string_view image) {
    std::optional<TemplatePlanes> planes = TemplatePlanes::from_image(image);
    if (!planes) return false;
    *this = TemplatesPanel{};
    templates_ = std::move(*planes);
    evaluation_.records.resize(templates_.size());
    evaluation_.neighbourhoods.resize(templates_.size());
    return true;
}

const std::string& TemplatesPanel::view() {
    if (!json_.empty()) return json_;
    pages_.clear();
    if (!error_.empty()) return json_ = "{\"error\": " + json_string(error_) + "}";
    viewed_ = true;
    count_answers(evaluation_);
    marks_ = eval_marks(evaluation_);
    pages_ = lay_out_sheet(records_);
    std::ostringstream json;
    print_evaluation(evaluation_, shown_name, true, json);
    json_ = "{\"first_line\": " + json_string(evaluation_first_line(evaluation_)) + ", \"eval\": " + json.str() +
            ", \"tile\": [" + std::to_string(sheet_tile_width) + ", " + std::to_string(sheet_tile_height) +
            "], \"pages\": [" + pages_json(pages_) + "]}";
    return json_;
}

std::string TemplatesPanel::page_tiles(std::size_t page) const {
    if (page >= pages_.size()) return "[]";
    std::string out = "[";
    for (const TilePlace& tile : pages_[page].tiles)
        out += std::string(out.size() > 1 ? ", " : "") + "[" + std::to_string(tile.record + 1) + ", " +
               std::to_string(static_cast<unsigned char>(records_.character(tile.record))) + ", " +
               std::to_string(tile.x) + ", " + std::to_string(tile.y) + "]";
    return out + "]";
}

const std::uint8_t* TemplatesPanel::page(std::size_t page) {
    if (page >= pages_.size()) return nullptr;
    to_rgba(draw_sheet_page(records_, pages_[page], marks_), pixels_);
    return pixels_.data();
}

WhyPicture why_picture(std::FILE* stream, const std::uint8_t* screen) {
    WhyPicture why;
    try {
        if (!stream) throw Failure(system_error(shown_name));
        Database database(stream, shown_name);
        load_screenshot_pixels(screen, 4);
        const std::optional<Drawing> drawing = capture_drawing();
        if (!drawing)
            throw Failure(std::string("nothing drawn in the draw area (Recognize says \"") + nothing_found_text +
                          "\")");
        if (database.count() == 0)
            throw Failure(std::string("DataBase.dat holds no record (Recognize says \"") + database_empty_text + "\")");
        const std::vector<RankedRecord> best = rank_records(database, drawing->cells);
        const RankPicture picture = draw_rank_picture(drawing->cells, best);
        why.width = picture.width;
        why.height = picture.height;
        to_rgba(picture.pixels, why.pixels);
        for (const RankedRecord& record : best)
            why.text += std::string(why.text.empty() ? "" : "; ") + shown_character(record.character) + ", record " +
                        std::to_string(record.record) + ": " + std::to_string(record.score) + " %";
    } catch (const std::exception& failure) {
        why = WhyPicture{};
        why.error = failure.what();
    }
    return why;
}

std::string why_json(const WhyPicture& why) {
    if (!why.error.empty()) return "{\"error\": " + json_string(why.error) + "}";
    return "{\"width\": " + std::to_string(why.width) + ", \"height\": " + std::to_string(why.height) +
           ", \"text\": " + json_string(why.text) + "}";
}

bool templates_without(std::FILE* stream, const std::string& bytes, std::uint32_t record, std::string& kept) {
    std::vector<RecordSpan> spans;
    const bool read = record_spans(stream, spans);
    std::fclose(stream);
    if (!read || record == 0 || record > spans.size()) return false;
    kept = without_records(bytes, spans, {record});
    return true;
}

}  // namespace glyvanta::dbtool
