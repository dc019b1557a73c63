// remove and restore: the database rewritten whole, under the lock that
// teaching's appends take, the file it replaces kept as a numbered backup.
#include "dbtool/remove.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "dbtool/backups.h"
#include "dbtool/command.h"
#include "dbtool/commands.h"
#include "dbtool/whole_file.h"
#include "platform/data_file.h"
#include "recog/database.h"

namespace glyvanta::dbtool {

namespace {

namespace fs = std::filesystem;

// The database file, open and locked as teaching locks it for an append; the
// lock is kept until the object goes.  Nothing of it is held in memory.
class LockedDatabase {
public:
    // `doing` names the command in the refusals ("remove", "restore").
    LockedDatabase(const std::string& file, const char* doing) : file_(file), doing_(doing) {
        const fs::file_type type = status_of(file).type();
        if (type == fs::file_type::not_found) throw Failure(system_error(file, ENOENT));
        if (type != fs::file_type::regular)
            throw Failure(file + ": " + file_kind(type) + ", not a regular file; " + doing +
                          " rewrites only a database file");
        stream_ = std::fopen(file.c_str(), "rb");
        if (!stream_) throw Failure(system_error(file, errno));
        if (!platform::lock_exclusive(stream_, append_lock_wait_ms)) {
            if (errno != EWOULDBLOCK) throw Failure(system_error(file) + "; nothing changed");
            throw Failure(file + ": another program kept it locked for " + std::to_string(append_lock_wait_ms / 1000) +
                          " s (teaching or storing in it); " + "nothing changed, try again");
        }
        if (!platform::file_length(stream_, length_)) throw Failure(system_error(file));
    }
    ~LockedDatabase() {
        if (stream_) std::fclose(stream_);
    }
    LockedDatabase(const LockedDatabase&) = delete;
    LockedDatabase& operator=(const LockedDatabase&) = delete;

    std::FILE* stream() const { return stream_; }
    std::uint64_t length() const { return length_; }
    const std::string& file() const { return file_; }

    // Refuses to go on when the file is not as it was read: another program
    // that does not take the lock wrote to it, or it was renamed or removed.
    void check_unchanged() const {
        std::uint64_t length = 0;
        if (!platform::file_length(stream_, length)) throw Failure(system_error(file_) + "; nothing changed");
        if (length != length_ || !platform::names_file_of(file_.c_str(), stream_))
            throw Failure(file_ + ": changed while " + doing_ + " worked (another program wrote to it); " +
                          "nothing changed");
    }

private:
    std::string file_;
    const char* doing_;
    std::FILE* stream_ = nullptr;
    std::uint64_t length_ = 0;
};

// The first `length` bytes of `from` but the spans `cuts` (in file order,
// apart) into the new file `name`, a block at a time.
bool copy_without(std::FILE* from, std::uint64_t length, const std::vector<RecordSpan>& cuts, const std::string& name) {
    if (std::fseek(from, 0, SEEK_SET) != 0) return false;
    std::FILE* to = std::fopen(name.c_str(), "wb");
    if (!to) return false;
    char block[64 * 1024];
    bool copied = true;
    std::uint64_t at = 0;
    auto cut = cuts.begin();
    while (copied && at < length) {
        if (cut != cuts.end() && at == cut->end) ++cut;
        // The bytes up to the next cut are kept, those of the cut read past.
        const bool kept = cut == cuts.end() || at < cut->begin;
        const std::uint64_t stop = cut == cuts.end() ? length : kept ? cut->begin : cut->end;
        const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, stop - at));
        const std::size_t got = platform::read_fully(from, block, size);
        if (got != size && !std::ferror(from)) errno = EIO;  // the file ended early: it changed meanwhile
        copied = got == size && (!kept || platform::write_fully(to, block, size));
        at += size;
    }
    const int error = errno;
    if (std::fclose(to) != 0) return false;
    errno = error;
    return copied;
}

// Reports the change made on `out`.  What fails after the change (the report
// itself, the folder's sync) is a ChangedButFailed with the change in it.
void report_change(std::ostream& out, const std::string& change, const Replaced& replaced) {
    errno = 0;
    out << change << '\n' << std::flush;
    std::string failed;
    if (!out)
        failed = std::string("the report could not be written (") +
                 (errno != 0 ? std::strerror(errno) : "an error of the output stream") + ")";
    if (replaced.folder_sync_error != 0)
        failed += std::string(failed.empty() ? "" : " and ") + "its folder could not be synced to the disk (" +
                  std::strerror(replaced.folder_sync_error) + ")";
    if (!failed.empty()) throw ChangedButFailed(change + "; but " + failed);
}

// A range of record numbers, from 1, as list numbers them.
struct Range {
    std::uint64_t first;
    std::uint64_t last;
};

// A number of a record, as list shows it.
bool parse_number(std::string_view text, std::uint64_t& n) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, n);
    return !text.empty() && error == std::errc{} && stop == end && n > 0;
}

// "7" or "12-15".
bool parse_range(const std::string& text, Range& range) {
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) return parse_number(text, range.first) && parse_number(text, range.last);
    const std::string_view view(text);
    return parse_number(view.substr(0, dash), range.first) && parse_number(view.substr(dash + 1), range.last) &&
           range.first <= range.last;
}

// The ranges `operands` name, in order, those that overlap or touch made one.
std::vector<Range> wanted_ranges(const std::vector<std::string>& operands) {
    std::vector<Range> ranges;
    for (const std::string& operand : operands) {
        Range range{};
        if (!parse_range(operand, range))
            throw Failure("remove: " + operand + " is not a record number or a range such as 12-15");
        ranges.push_back(range);
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    std::vector<Range> merged;
    for (const Range& range : ranges)
        if (!merged.empty() && range.first <= merged.back().last + 1)
            merged.back().last = std::max(merged.back().last, range.last);
        else
            merged.push_back(range);
    return merged;
}

// "7, 12 to 15"
std::string numbers_phrase(const std::vector<Range>& ranges) {
    std::string text;
    for (const auto& [first, last] : ranges) {
        if (!text.empty()) text += ", ";
        text += std::to_string(first);
        if (last > first) text += (last == first + 1 ? ", " : " to ") + std::to_string(last);
    }
    return text;
}

std::uint64_t how_many(const std::vector<Range>& ranges) {
    std::uint64_t n = 0;
    for (const auto& [first, last] : ranges) n += last - first + 1;
    return n;
}

// The spans of the file that the records `ranges` take, touching spans made
// one; refuses a number past the records that recognition counts, and one
// that names no bytes (a cell holding "=" counts a record more than there is).
// `count` is how many records recognition counts.
std::vector<RecordSpan> spans_of(LockedDatabase& database, const std::vector<Range>& ranges, std::uint64_t& count) {
    std::FILE* stream = database.stream();
    const std::string& file = database.file();
    if (std::fseek(stream, 0, SEEK_SET) != 0) throw Failure(system_error(file));
    count = count_records(stream);
    if (std::ferror(stream) || std::fseek(stream, 0, SEEK_SET) != 0) throw Failure(system_error(file));
    if (!ranges.empty() && ranges.back().last > count) {
        const std::string number = std::to_string(std::max<std::uint64_t>(ranges.back().first, count + 1));
        if (count == 0) throw Failure("no record " + number + ": " + file + " holds no record");
        throw Failure("no record " + number + ": " + file + " holds records 1 to " + std::to_string(count) +
                      "; nothing removed");
    }
    std::vector<RecordSpan> spans;
    std::uint64_t with_bytes = 0;
    auto range = ranges.begin();
    std::uint64_t phantom = 0;
    read_records(stream, count, [&](std::uint64_t n, const TemplateRecord& record) {
        if (record.end > record.begin) with_bytes = n;
        while (range != ranges.end() && n > range->last) ++range;
        if (range == ranges.end()) return false;
        if (n < range->first) return true;
        if (record.end == record.begin) {
            phantom = n;
            return false;
        }
        if (!spans.empty() && spans.back().end == record.begin)
            spans.back().end = record.end;
        else
            spans.push_back({record.begin, record.end});
        return true;
    });
    if (std::ferror(stream)) throw Failure(system_error(file));
    if (phantom != 0)
        throw Failure("no record " + std::to_string(phantom) + ": " + file + " ends after record " +
                      std::to_string(with_bytes) + ", although recognition counts " + std::to_string(count) +
                      " (one for each \"=\", and a cell holds \"=\"); nothing removed");
    return spans;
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

int remove_records(const std::vector<std::string>& ranges, const std::string& file, std::ostream& out,
                   const std::function<void()>& meanwhile) {
    if (ranges.empty()) throw Failure("remove: which records? usage: glyvanta-db remove N... [FILE], such as 7 12-15");
    const std::vector<Range> wanted = wanted_ranges(ranges);
    LockedDatabase database(file, "remove");
    std::uint64_t count = 0;
    const std::vector<RecordSpan> cuts = spans_of(database, wanted, count);
    const std::string backup = next_backup(backups_of(file), file);
    Replacement how{backup, [&] {
                        if (meanwhile) meanwhile();
                        database.check_unchanged();
                    }};
    // The report is made before the change, so that nothing but its writing is left to fail after it.
    const std::uint64_t removed = how_many(wanted);
    const std::string change = file + ": removed " + (removed == 1 ? "record " : "records ") + numbers_phrase(wanted) +
                               "; " + records_phrase(count - removed) + " left; the file as it was is " + backup;
    const Replaced replaced = replace_whole(
        file, [&](const std::string& name) { return copy_without(database.stream(), database.length(), cuts, name); },
        how);
    report_change(out, change, replaced);
    return status_ok;
}

int restore_backup(const std::string& file, std::ostream& out) {
    // The file is locked before its backups are looked at: a remove at the
    // same time comes wholly before or after.
    std::optional<LockedDatabase> database;
    if (status_of(file).type() != fs::file_type::not_found) database.emplace(file, "restore");
    const std::vector<Backup> backups = backups_of(file);
    if (backups.empty())
        throw Failure(file + ": no backup to restore from (no " + written_file(file).string() + ".~N~ and no " +
                      written_file(file).string() + ".bak)");
    const std::string& newest = backups.back().name;
    const fs::file_type type = status_of(newest).type();
    if (type != fs::file_type::regular)
        throw Failure(newest + ": " + file_kind(type) + ", not a regular file; nothing restored");
    std::FILE* in = std::fopen(newest.c_str(), "rb");
    if (!in) throw Failure(system_error(newest));
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closing(in, std::fclose);
    std::uint64_t length = 0;
    if (!platform::file_length(in, length)) throw Failure(system_error(newest));
    Replacement how;
    if (database) {
        how.backup = next_backup(backups, file);
        how.before_rename = [&] { database->check_unchanged(); };
    }
    const std::string change = file + ": restored from " + newest +
                               (database ? "; the file it replaced is now " + how.backup : std::string());
    const Replaced replaced = replace_whole(
        file, [&](const std::string& name) { return copy_without(in, length, {}, name); }, how);
    report_change(out, change, replaced);
    return status_ok;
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

const std::string lock_wait = std::to_string(append_lock_wait_ms / 1000) + " s";

const std::string remove_help =
    "Writes the database without records N... (numbered as list numbers them;\n"
    "ranges such as 12-15 too, e.g. \"remove 7 12-15\"): every other byte stays as it\n"
    "was and in order.  The new file is written beside FILE, synced to the disk and\n"
    "renamed into its place, so FILE is always either the old or the new file, with\n"
    "its owner, group and permissions.  The old file is kept as a numbered backup,\n"
    "FILE.~1~, FILE.~2~, ... (one past the highest there; none is ever overwritten),\n"
    "and named in the report; \"glyvanta-db backups\" lists them.  While it works it\n"
    "holds the lock that GLYVANTA's Teach and Store take, and waits at most " +
    lock_wait +
    " for it.\n"
    "After \"--\", the argument is FILE even when it is made of digits.\n"
    "\n"
    "Refused with status 2, nothing changed: a FILE that is not a regular file, a\n"
    "number beyond the last record or one that names no bytes (a cell holding \"=\"\n"
    "makes recognition count a record more than there is), a FILE that another\n"
    "program changed meanwhile, and a new file that could not keep FILE's owner.\n"
    "Status 1: the file was changed, but the report or the folder's sync failed;\n"
    "the line on standard error says what changed.\n";

}  // namespace

extern const Command remove_command{
    .name = "remove",
    .usage = "remove N... [FILE]",
    .summary = "take records back out of the database",
    .help = remove_help.c_str(),
    // At least one N: remove_records says so when none is given.
    .is_operand = is_record_number_or_range,
    .run = run_remove,
    .changes_the_file = true,
};

extern const Command restore_command{
    .name = "restore",
    .usage = "restore [FILE]",
    .summary = "bring the newest backup back in FILE's place",
    .help =
        "Puts the newest backup of FILE (the highest FILE.~N~, else the FILE.bak of\n"
        "GLYVANTA 1.1) back in FILE's place, in the same way as remove writes: whole,\n"
        "synced, renamed into place, under the lock.  The backup stays, and FILE as it\n"
        "was becomes a new numbered backup, the newest, so a second restore undoes the\n"
        "first.  The exit statuses are remove's.\n",
    .run = run_restore,
    .changes_the_file = true,
};

}  // namespace glyvanta::dbtool
