// The check of a DataBase.dat: its records as the program's reader sees them,
// held against the bytes they were read from.
#include "recog/database_check.h"

#include <algorithm>
#include <string_view>

#include "recog/database.h"

namespace glyvanta {

namespace {

// A chunk that comes back short means the end of the file or an error, and ferror tells which. A
// file that exactly fills its last chunk takes one more read, of 0 bytes.
bool read_all(std::FILE* stream, std::vector<unsigned char>& bytes) {
    unsigned char chunk[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (got < sizeof chunk) return !std::ferror(stream);
    }
}

// The zero byte passes too, because scale_char leaves the cells its samples never reach as they
// were.
bool is_cell(unsigned char c) { return c == '0' || c == '1' || c == 0; }

// What a byte does to recognition's count of "=", when it is `expected` there.
std::string miscount(unsigned char byte, unsigned char expected) {
    // Callers pass 0 as `expected` for any place where "=" does not belong, so a cell holding "="
    // reports one record more.
    if (byte == '=' && expected != '=') return "; recognition counts one record more";
    if (byte != '=' && expected == '=') return "; recognition counts one record fewer";
    return "";
}

std::string record_name(std::uint64_t number) { return "record " + std::to_string(number); }

// The findings of one record: the bytes from `start` (the end of the record
// before it) to record.end, of which the reader kept the non-CR ones.
class RecordCheck {
public:
    RecordCheck(const std::vector<unsigned char>& bytes, std::uint64_t first_count_end, DatabaseCheck& result)
        : bytes_(bytes), first_count_end_(first_count_end), result_(result) {}

    // Returns false when the record's line end is out of place: the reader
    // then takes every record behind it out of step.
    bool check(std::uint64_t number, std::uint64_t start, const TemplateRecord& record) {
        kept_.clear();
        // `start` is used rather than record.begin because at_end has already consumed any CRs in
        // front of the record; this way they count towards its length and are reported.
        for (std::uint64_t at = start; at < record.end; ++at)
            if (bytes_[at] != carriage_return) kept_.push_back(at);
        const std::uint64_t length = record.end - start;
        const std::size_t got = kept_.size();
        const std::string name = record_name(number);
        if (got < record_text_length)
            add(start, name + " is cut short: " + std::to_string(length) + " of " + std::to_string(record_length) +
                           " bytes");
        else if (length != record_length)
            add(start, name + " is " + std::to_string(length) + " bytes long, not " + std::to_string(record_length));

        if (got > 0 && !is_letter_or_digit(byte(0)))
            add(kept_[0], name + ": its character " + describe_byte(byte(0)) + " is not a letter or a digit" +
                              miscount(byte(0), 0));
        if (got > 1 && byte(1) != '=')
            add(kept_[1], name + ": its separator is " + describe_byte(byte(1)) + ", not \"=\"" + miscount(byte(1), '='));
        // The bound `got` keeps a cut-short record from being read past its last byte. Character
        // 32 is cell 30, reported as row 2 column 6.
        for (std::size_t k = 2; k < got && k < 2 + cell_count; ++k) {
            if (is_cell(byte(k))) continue;
            const std::size_t cell = k - 2;
            add(kept_[k], name + ", row " + std::to_string(cell / grid_size + 1) + " column " + std::to_string(cell % grid_size + 1) +
                              ": cell " + describe_byte(byte(k)) + " is not \"0\", \"1\" or the zero byte" +
                              miscount(byte(k), 0));
        }
        const bool full = got == record_text_length;
        const std::uint64_t end_at = full ? kept_.back() : record.end;
        const bool ends_in_lf = full && byte(record_text_length - 1) == line_feed;
        const bool ends_in_cr_lf = ends_in_lf && end_at > 0 && bytes_[end_at - 1] == carriage_return;
        // Only the CR directly before the closing LF is exempt. In an intact first record that is
        // offset 627, with the LF at 628 and record.end at 629.
        for (std::uint64_t at = start; at < record.end; ++at)
            if (bytes_[at] == carriage_return && !(ends_in_cr_lf && at + 1 == end_at))
                add(at, name + ": a CR inside the record (the reader drops it)");
        // Only the end of the data leaves a record short, so no later record can fall out of step.
        if (!full) return true;

        if (!ends_in_lf) {
            add(end_at, name + ": its line end is " + describe_byte(byte(record_text_length - 1)) +
                            ", not CR LF; every record behind it is read out of step");
            return false;
        }
        // The reader drops the CR anyway, so a missing one leaves the next record in step and
        // checking goes on.
        if (!ends_in_cr_lf)
            add(end_at, name + ": its line end is LF alone, not CR LF");
        return true;
    }

private:
    unsigned char byte(std::size_t k) const { return bytes_[kept_[k]]; }
    void add(std::uint64_t offset, std::string text) {
        // The byte that ends the count has a finding of its own.
        if (offset == first_count_end_) return;
        result_.findings.push_back({offset, std::move(text)});
    }

    const std::vector<unsigned char>& bytes_;
    // Equals the end of the data when there is no 0xFF; no byte of a record has that offset, so
    // nothing is suppressed then.
    std::uint64_t first_count_end_;
    DatabaseCheck& result_;
    // File offset of each character the reader kept: kept_[k] belongs to record.text[k].
    std::vector<std::uint64_t> kept_;
};

}  // namespace

std::string describe_byte(unsigned char byte) {
    char text[16];
    // A space or a quote mark would be hard to read inside quotes, so both are shown in hex.
    if (byte > 0x20 && byte < 0x7F && byte != '"')
        std::snprintf(text, sizeof text, "\"%c\"", byte);
    else
        std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

// Returns false only when reading fails; a damaged file returns true with its findings. The stream
// must be seekable and stand at its start, since indexes into `bytes` serve as file offsets.
bool check_database(std::FILE* stream, DatabaseCheck& result) {
    result = DatabaseCheck{};
    std::vector<unsigned char> bytes;
    if (!read_all(stream, bytes)) return false;

    const std::uint64_t size = bytes.size();
    const auto stop = std::find(bytes.begin(), bytes.end(), end_of_text);
    const auto data_end = static_cast<std::uint64_t>(stop - bytes.begin());
    // Searched only up to `stop`, since the reader never gets past a 0x1A.
    const auto ff = std::find(bytes.begin(), stop, count_end);
    const auto first_count_end = static_cast<std::uint64_t>(ff - bytes.begin());

    std::rewind(stream);
    {
        TextReader counting(stream);
        result.counted = count_records(counting);
    }

    // Each TextReader reads ahead into its own buffer and counts offsets from 0, so each pass
    // needs the stream back at its start.
    std::rewind(stream);
    {
        TextReader reading(stream);
        TemplateRecord record;
        RecordCheck record_check(bytes, first_count_end, result);
        std::uint64_t start = 0;
        bool in_step = true;
        // Runs to the end of the data, not for result.counted records, so records that recognition
        // misses are checked too. at_end skips CRs, so trailing ones do not make an extra record.
        while (!reading.at_end()) {
            read_record(reading, record);
            ++result.records;
            // Once out of step, later records are still counted but no longer checked, as each
            // would only repeat the same shift.
            if (in_step) in_step = record_check.check(result.records, start, record);
            start = record.end;
        }
        // CRs after the last record, which the reader drops.
        for (std::uint64_t at = start; at < data_end; ++at)
            result.findings.push_back({at, "a CR behind the last record (the reader drops it)"});
    }
    // A read error ends the reading pass just as the end of the file does; only the stream's flag
    // tells them apart.
    if (std::ferror(stream)) return false;

    if (ff != stop) {
        std::string text = "byte 0xFF ends the record count: recognition counts " + std::to_string(result.counted) +
                           " of " + std::to_string(result.records) + " records";
        // With five sound records, a 0xFF among the cells of record 3 comes after its "=", so 3
        // are counted and 4 to 5 are lost. As record 3's first character it leaves 2 counted and
        // loses 3 to 5. In the last record's cells it loses none.
        const std::uint64_t first_lost = result.counted + 1;
        if (first_lost == result.records)
            text += " and never compares record " + std::to_string(first_lost);
        else if (first_lost < result.records)
            text += " and never compares records " + std::to_string(first_lost) + " to " +
                    std::to_string(result.records);
        result.findings.push_back({first_count_end, text});
    }
    // Without a 0x1A data_end equals size, and a 0x1A as the very last byte hides nothing; neither
    // gives a finding.
    if (data_end + 1 < size) {
        // Records are counted by their "=", as recognition counts them.
        const auto hidden = static_cast<std::uint64_t>(std::count(stop + 1, bytes.end(), '='));
        result.findings.push_back({data_end, "byte 0x1A ends the data: recognition never sees the " +
                                                 std::to_string(size - data_end - 1) + " bytes behind it, with " +
                                                 (hidden == 0   ? std::string("no record")
                                                  : hidden == 1 ? std::string("1 record")
                                                                : std::to_string(hidden) + " records")});
    }
    // The 0xFF and 0x1A findings were added last and must move to their offsets. Findings at one
    // offset keep their order, such as a record's length before its character.
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const DatabaseFinding& a, const DatabaseFinding& b) { return a.offset < b.offset; });
    return true;
}

}  // namespace glyvanta
