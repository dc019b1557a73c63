// remove and restore: the database rewritten whole, under the lock that
// teaching's appends take, the old file kept as the backup.
#include "dbtool/remove.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "dbtool/commands.h"
#include "dbtool/whole_file.h"
#include "dbtool/command.h"
#include "platform/data_file.h"
#include "recog/database.h"

namespace glyvanta::dbtool {

namespace {

namespace fs = std::filesystem;

// The database file, open, locked as teaching locks it for an append, and
// read whole; the lock is kept until the object goes.
class LockedDatabase {
public:
    // `doing` names the command in the refusals ("remove", "restore").
    LockedDatabase(const std::string& file, const char* doing) : file_(file), doing_(doing) {
        std::error_code error;
        const fs::file_status status = fs::status(file, error);
        if (!fs::exists(status)) throw Failure(system_error(file, ENOENT));
        if (status.type() != fs::file_type::regular)
            throw Failure(file + ": " + file_kind(status.type()) + ", not a regular file; " + doing +
                          " rewrites only a database file");
        stream_ = std::fopen(file.c_str(), "rb");
        if (!stream_) throw Failure(system_error(file, errno));
        if (!platform::lock_exclusive(stream_, append_lock_wait_ms))
            throw Failure(file + ": another program kept it locked for " + std::to_string(append_lock_wait_ms / 1000) +
                          " s (teaching or storing in it); " + "nothing changed, try again");
        char block[64 * 1024];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, stream_)) > 0;) bytes_.append(block, n);
        if (std::ferror(stream_)) throw Failure(system_error(file, errno));
    }
    ~LockedDatabase() {
        if (stream_) std::fclose(stream_);
    }
    LockedDatabase(const LockedDatabase&) = delete;
    LockedDatabase& operator=(const LockedDatabase&) = delete;

    const std::string& bytes() const { return bytes_; }

    // The records as recognition counts and reads them: where each begins and ends.
    std::vector<RecordSpan> records() {
        std::vector<RecordSpan> spans;
        if (!record_spans(stream_, spans)) throw Failure(system_error(file_, errno));
        return spans;
    }

    // Refuses to go on when the file is not as it was read: another program
    // that does not take the lock wrote to it, or it was renamed or removed.
    void check_unchanged() const {
        std::uint64_t length = 0;
        if (!platform::file_length(stream_, length) || length != bytes_.size() ||
            !platform::names_file_of(file_.c_str(), stream_))
            throw Failure(file_ + ": changed while " + doing_ + " worked (another program wrote to it); " +
                          "nothing changed");
    }

private:
    std::string file_;
    const char* doing_;
    std::FILE* stream_ = nullptr;
    std::string bytes_;
};

// `bytes` into a new file `name`.
bool write_bytes(const std::string& name, const std::string& bytes) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0) written = false;
    return written;
}

void replace_with(const std::string& file, const std::string& bytes, const LockedDatabase* locked,
                  const std::function<void()>& meanwhile = {}) {
    Replacement how;
    how.keep_backup = true;
    if (locked)
        how.before_rename = [locked, &meanwhile] {
            if (meanwhile) meanwhile();
            locked->check_unchanged();
        };
    write_whole(
        file, [&](const std::string& name) { return write_bytes(name, bytes); }, how);
}

// A number of a record, as list shows it.
bool parse_number(std::string_view text, std::uint64_t& n) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, n);
    return !text.empty() && error == std::errc{} && stop == end && n > 0;
}

// "7" or "12-15": the first and last record numbers.
bool parse_range(const std::string& text, std::uint64_t& first, std::uint64_t& last) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return parse_number(text, first) && parse_number(text, last);
    const std::string_view view(text);
    return parse_number(view.substr(0, dash), first) && parse_number(view.substr(dash + 1), last) && first <= last;
}

// "7, 12 to 15"
std::string numbers_phrase(const std::set<std::uint64_t>& numbers) {
    std::string text;
    for (auto k = numbers.begin(); k != numbers.end();) {
        const std::uint64_t first = *k;
        std::uint64_t last = first;
        for (++k; k != numbers.end() && *k == last + 1; ++k) last = *k;
        if (!text.empty()) text += ", ";
        text += std::to_string(first);
        if (last > first) text += (last == first + 1 ? ", " : " to ") + std::to_string(last);
    }
    return text;
}

}  // namespace

bool record_spans(std::FILE* stream, std::vector<RecordSpan>& spans) {
    spans.clear();
    if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
    const std::uint64_t count = count_records(stream);
    if (std::fseek(stream, 0, SEEK_SET) != 0) return false;
    read_records(stream, count, [&](std::uint64_t, const TemplateRecord& record) {
        spans.push_back({record.begin, record.end});
        return true;
    });
    return !std::ferror(stream);
}

std::string without_records(const std::string& bytes, const std::vector<RecordSpan>& records,
                            const std::set<std::uint64_t>& numbers) {
    std::string kept;
    kept.reserve(bytes.size());
    std::uint64_t from = 0;
    for (const std::uint64_t n : numbers) {
        if (n == 0 || n > records.size()) continue;
        const RecordSpan& record = records[n - 1];
        kept.append(bytes, from, record.begin - from);
        from = record.end;
    }
    kept.append(bytes, from);
    return kept;
}

int remove_records(const std::vector<std::string>& operands, const std::string& default_file, std::ostream& out,
                   const std::function<void()>& meanwhile) {
    std::vector<std::string> ranges = operands;
    std::string file = default_file;
    // The last operand is the database unless it is made of digits and dashes.
    if (!ranges.empty() && ranges.back().find_first_not_of("0123456789-") != std::string::npos) {
        file = ranges.back();
        ranges.pop_back();
    }
    if (ranges.empty()) throw Failure("remove: which records? usage: glyvanta-db remove N... [FILE], such as 7 12-15");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> wanted;
    for (const std::string& range : ranges) {
        std::uint64_t first = 0, last = 0;
        if (!parse_range(range, first, last))
            throw Failure("remove: " + range + " is not a record number or a range such as 12-15");
        wanted.emplace_back(first, last);
    }

    LockedDatabase database(file, "remove");
    const auto records = database.records();
    std::set<std::uint64_t> numbers;
    for (const auto& [from, to] : wanted) {
        if (to > records.size()) {
            const std::string number = std::to_string(std::max<std::uint64_t>(from, records.size() + 1));
            if (records.empty()) throw Failure("no record " + number + ": " + file + " holds no record");
            throw Failure("no record " + number + ": " + file + " holds records 1 to " +
                          std::to_string(records.size()) + "; nothing removed");
        }
        for (std::uint64_t n = from; n <= to; ++n) numbers.insert(n);
    }

    const std::string kept = without_records(database.bytes(), records, numbers);
    replace_with(file, kept, &database, meanwhile);
    out << file << ": removed " << (numbers.size() == 1 ? "record " : "records ") << numbers_phrase(numbers) << "; "
        << records_phrase(records.size() - numbers.size()) << " left; the file as it was is "
        << written_file(file).string() << ".bak\n";
    return 0;
}

int restore_backup(const std::string& file, std::ostream& out) {
    const std::string backup = written_file(file).string() + ".bak";
    std::error_code error;
    const fs::file_status status = fs::status(backup, error);
    if (!fs::exists(status)) throw Failure(backup + ": no backup to restore from (" + std::strerror(ENOENT) + ")");
    if (status.type() != fs::file_type::regular)
        throw Failure(backup + ": " + file_kind(status.type()) + ", not a regular file; nothing restored");
    std::string bytes;
    {
        std::FILE* in = std::fopen(backup.c_str(), "rb");
        if (!in) throw Failure(system_error(backup, errno));
        char block[64 * 1024];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, in)) > 0;) bytes.append(block, n);
        const bool failed = std::ferror(in);
        const int read_error = errno;
        std::fclose(in);
        if (failed) throw Failure(system_error(backup, read_error));
    }
    if (fs::exists(fs::status(file, error))) {
        LockedDatabase database(file, "restore");
        replace_with(file, bytes, &database);
        out << file << ": restored from " << backup << "; the file it replaced is now " << backup << "\n";
    } else {
        replace_with(file, bytes, nullptr);
        out << file << ": restored from " << backup << "\n";
    }
    return 0;
}

namespace {

// A record number or a range of them ("7", "12-15"): the digits and dashes
// that remove takes before FILE.
bool is_record_number_or_range(const std::string& argument) {
    return !argument.empty() && argument.find_first_not_of("0123456789-") == std::string::npos;
}

int run_remove(const Invocation& call, std::ostream& out, std::ostream&) {
    return remove_records(call.operands, call.file, out);
}

int run_restore(const Invocation& call, std::ostream& out, std::ostream&) { return restore_backup(call.file, out); }

}  // namespace

extern const Command remove_command{
    .name = "remove",
    .usage = "remove N... [FILE]",
    .summary = "take records back out of the database",
    .help =
        "Writes the database without records N... (numbered as list numbers them;\n"
        "ranges such as 12-15 too, e.g. \"remove 7 12-15\"): every other byte stays as it\n"
        "was and in order.  The new file is written beside FILE, synced to the disk and\n"
        "renamed into its place, so FILE is always either the old or the new file; the\n"
        "old file is kept as FILE.bak, in place of an older backup.  While it works it\n"
        "holds the lock that GLYVANTA's Teach and Store take, and waits at most 2 s for it.\n"
        "\n"
        "Refused, with nothing changed: a FILE that is not a regular file, a number\n"
        "beyond the last record, and a FILE that another program changed meanwhile.\n",
    // At least one N: remove_records says so when none is given.
    .is_operand = is_record_number_or_range,
    .run = run_remove,
};

extern const Command restore_command{
    .name = "restore",
    .usage = "restore [FILE]",
    .summary = "bring FILE.bak back in FILE's place",
    .help =
        "Puts the backup FILE.bak, which remove left, back in FILE's place, in the same\n"
        "way as remove writes: whole, synced, renamed into place, under the lock.  FILE\n"
        "as it was becomes FILE.bak, so a second restore undoes the first.\n",
    .run = run_restore,
};

}  // namespace glyvanta::dbtool
