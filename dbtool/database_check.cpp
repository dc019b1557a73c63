// The check of a DataBase.dat: its records as the program's reader sees them,
// held against where their characters stood in the file.
#include "dbtool/database_check.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "recog/database.h"

namespace glyvanta::dbtool {

namespace {

constexpr std::uint64_t nowhere = UINT64_MAX;

bool is_cell(unsigned char c) { return c == '0' || c == '1' || c == 0; }

// What a byte does to recognition's count of "=", when it is `expected` there.
std::string miscount(unsigned char byte, unsigned char expected) {
    if (byte == '=' && expected != '=') return "; recognition counts one record more";
    if (byte != '=' && expected == '=') return "; recognition counts one record fewer";
    return "";
}

std::string record_name(std::uint64_t number) { return "record " + std::to_string(number); }

// The records behind a byte 0x1A in words, none as "no record" (glyvanta-db's
// counts of a file say "0 records").
std::string hidden_records_phrase(std::uint64_t n) {
    return n == 0 ? std::string("no record") : n == 1 ? std::string("1 record") : std::to_string(n) + " records";
}

// Moves a seekable stream to byte `offset`.
bool seek_to(std::FILE* stream, std::uint64_t offset) {
    return offset <= static_cast<std::uint64_t>(LONG_MAX) &&
           std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0;
}

// One pass over the file, record after record.  A record's characters are
// where `offsets_` says; every other byte from the end of the record before
// it to its own end is a CR, which the reader dropped.
class Checker {
public:
    Checker(std::FILE* stream, DatabaseCheck& result, const std::function<void(const DatabaseFinding&)>& report)
        : stream_(stream), result_(result), report_(report) {}

    bool run() {
        TextReader in(stream_);
        std::uint64_t start = 0;
        bool in_step = true;
        while (!in.at_end()) {
            read_record(in, record_, offsets_);
            ++result_.records;
            if (!look_for_count_end()) return false;
            const bool was_in_step = in_step;
            broken_ = false;
            in_step = check_record(start, in_step);
            if (was_in_step && !broken_) ++result_.whole;
            start = record_.end;
        }
        if (std::ferror(stream_)) return false;
        // CRs after the last record, which the reader drops.
        const std::uint64_t data_end = in.offset();
        for (std::uint64_t at = start; at < data_end; ++at)
            report(at, "a CR behind the last record (the reader drops it)");
        return check_hidden_data(data_end);
    }

private:
    unsigned char byte(std::size_t k) const { return static_cast<unsigned char>(record_.text[k]); }

    void report(std::uint64_t offset, std::string text) {
        ++result_.findings;
        report_(DatabaseFinding{offset, std::move(text)});
    }
    // A finding of the record; the byte that ends the count has a finding of its own.
    void add(std::uint64_t offset, std::string text) {
        if (offset != count_end_at_) report(offset, std::move(text));
    }
    // A finding that leaves the record no template: its character, separator,
    // a cell or its line end is not what teaching writes.
    void broken(std::uint64_t offset, std::string text) {
        broken_ = true;
        add(offset, std::move(text));
    }

    // The first byte 0xFF of the file, which ends recognition's count: once
    // found, its finding is worded with what recognition counts and how many
    // records lie behind it.
    bool look_for_count_end() {
        if (count_end_at_ != nowhere) return true;
        for (std::size_t k = 0; k < record_.characters; ++k) {
            if (byte(k) != count_end) continue;
            count_end_at_ = offsets_[k];
            std::uint64_t counted = 0;
            std::uint64_t behind = 0;
            if (!count_from_start(counted) || !records_behind(record_.end, behind)) return false;
            const std::uint64_t records = result_.records + behind;
            count_end_text_ = "byte 0xFF ends the record count: recognition counts " + std::to_string(counted) +
                              " of " + std::to_string(records) + " records";
            const std::uint64_t first_lost = counted + 1;
            if (first_lost == records)
                count_end_text_ += " and never compares record " + std::to_string(first_lost);
            else if (first_lost < records)
                count_end_text_ += " and never compares records " + std::to_string(first_lost) + " to " +
                                   std::to_string(records);
            return true;
        }
        return true;
    }

    // The records recognition's counting pass counts; the stream goes back
    // where it was.
    bool count_from_start(std::uint64_t& counted) {
        const long resume = std::ftell(stream_);
        if (resume < 0 || !seek_to(stream_, 0)) return false;
        counted = count_records(stream_);
        return !std::ferror(stream_) && std::fseek(stream_, resume, SEEK_SET) == 0;
    }

    // The records a reader finds from byte `offset` to the end of the data;
    // the stream goes back where it was.
    bool records_behind(std::uint64_t offset, std::uint64_t& records) {
        const long resume = std::ftell(stream_);
        if (resume < 0 || !seek_to(stream_, offset)) return false;
        TextReader in(stream_, offset);
        TemplateRecord record;
        while (!in.at_end()) {
            read_record(in, record);
            ++records;
        }
        return !std::ferror(stream_) && std::fseek(stream_, resume, SEEK_SET) == 0;
    }

    // The findings of the record read last, which began at `start`, in file
    // order.  Out of step, only the byte that ends the count is reported.
    // Returns false when the record's line end is out of place: the reader
    // then takes every record behind it out of step.
    bool check_record(std::uint64_t start, bool in_step) {
        const std::size_t got = record_.characters;
        if (!in_step) {
            for (std::size_t k = 0; k < got; ++k)
                if (offsets_[k] == count_end_at_) report(count_end_at_, count_end_text_);
            return false;
        }
        const std::uint64_t length = record_.end - start;
        const std::string name = record_name(result_.records);
        if (got < record_text_length) {
            broken_ = true;
            add(start,
                name + " is cut short: " + std::to_string(length) + " of " + std::to_string(record_length) + " bytes");
        } else if (length != record_length)
            add(start, name + " is " + std::to_string(length) + " bytes long, not " + std::to_string(record_length));

        const bool full = got == record_text_length;
        const std::size_t last = record_text_length - 1;
        const bool ends_in_lf = full && byte(last) == line_feed;
        // The CR of a CR LF: the byte before the line feed, when no character stood there.
        const std::uint64_t line_end_cr = ends_in_lf && offsets_[last] > offsets_[last - 1] + 1 ? offsets_[last] - 1
                                                                                                : nowhere;
        std::uint64_t at = start;
        for (std::size_t k = 0; k < got; ++k) {
            report_crs(at, offsets_[k], name, line_end_cr);
            at = offsets_[k] + 1;
            if (offsets_[k] == count_end_at_) {
                report(count_end_at_, count_end_text_);
                continue;
            }
            check_character(k, name);
        }
        report_crs(at, record_.end, name, line_end_cr);
        return !full || ends_in_lf;
    }

    // Every byte from `from` to `to` is a CR inside the record.
    void report_crs(std::uint64_t from, std::uint64_t to, const std::string& name, std::uint64_t line_end_cr) {
        for (std::uint64_t at = from; at < to; ++at)
            if (at != line_end_cr) add(at, name + ": a CR inside the record (the reader drops it)");
    }

    // Character k of a record: the taught character, the separator, a cell or the line end.
    void check_character(std::size_t k, const std::string& name) {
        const unsigned char c = byte(k);
        const std::uint64_t at = offsets_[k];
        if (k == 0) {
            if (!is_letter_or_digit(c))
                broken(at,
                       name + ": its character " + describe_byte(c) + " is not a letter or a digit" + miscount(c, 0));
        } else if (k == 1) {
            if (c != '=')
                broken(at, name + ": its separator is " + describe_byte(c) + ", not \"=\"" + miscount(c, '='));
        } else if (k < 2 + cell_count) {
            if (is_cell(c)) return;
            const std::size_t cell = k - 2;
            broken(at, name + ", row " + std::to_string(cell / grid_size + 1) + " column " +
                           std::to_string(cell % grid_size + 1) + ": cell " + describe_byte(c) +
                           " is not \"0\", \"1\" or the zero byte" + miscount(c, 0));
        } else if (c != line_feed) {
            broken(at, name + ": its line end is " + describe_byte(c) +
                           ", not CR LF; every record behind it is read out of step");
        } else if (offsets_[k - 1] + 1 == at) {
            add(at, name + ": its line end is LF alone, not CR LF");
        }
    }

    // A byte 0x1A at `data_end` with bytes behind it, which recognition never sees.
    bool check_hidden_data(std::uint64_t data_end) {
        HiddenData hidden;
        if (!read_hidden_data(stream_, data_end, hidden)) return false;
        if (hidden.bytes > 0)
            report(data_end, "byte 0x1A ends the data: recognition never sees the " + std::to_string(hidden.bytes) +
                                 " bytes behind it, with " + hidden_records_phrase(hidden.records));
        return true;
    }

    std::FILE* stream_;
    DatabaseCheck& result_;
    const std::function<void(const DatabaseFinding&)>& report_;
    TemplateRecord record_;
    std::uint64_t offsets_[record_text_length] = {};
    std::uint64_t count_end_at_ = nowhere;
    std::string count_end_text_;
    // Whether the record read last is no template (see broken).
    bool broken_ = false;
};

}  // namespace

bool read_hidden_data(std::FILE* stream, std::uint64_t data_end, HiddenData& hidden) {
    hidden = HiddenData{};
    if (!seek_to(stream, data_end)) return false;
    unsigned char chunk[32 * 1024];
    bool first = true;
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, stream);
        std::size_t k = 0;
        if (first && got > 0) {
            if (chunk[0] != end_of_text) return true;
            first = false;
            k = 1;
        }
        hidden.bytes += got - k;
        for (; k < got; ++k) hidden.records += chunk[k] == '=';
        if (got < sizeof chunk) break;
    }
    return !std::ferror(stream);
}

std::string describe_byte(unsigned char byte) {
    char text[16];
    if (byte > 0x20 && byte < 0x7F && byte != '"')
        std::snprintf(text, sizeof text, "\"%c\"", byte);
    else
        std::snprintf(text, sizeof text, "0x%02X", byte);
    return text;
}

bool check_database(std::FILE* stream, DatabaseCheck& result,
                    const std::function<void(const DatabaseFinding&)>& report) {
    result = DatabaseCheck{};
    Checker checker(stream, result, report);
    return checker.run();
}

}  // namespace glyvanta::dbtool
