// Numbered backups: found by name beside the database, listed by the
// backups command.
#include "dbtool/backups.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "dbtool/commands.h"
#include "dbtool/whole_file.h"
#include "recog/database.h"

namespace glyvanta::dbtool {

namespace {

namespace fs = std::filesystem;

// The number of a backup called `name` of the file called `base`: N for
// "base.~N~", 0 for "base.bak"; false for any other name.
bool backup_number(const std::string& name, const std::string& base, std::uint64_t& number) {
    if (name == base + ".bak") {
        number = 0;
        return true;
    }
    const std::string head = base + ".~";
    if (name.size() <= head.size() + 1 || name.compare(0, head.size(), head) != 0 || name.back() != '~') return false;
    const char* first = name.data() + head.size();
    const char* last = name.data() + name.size() - 1;
    const auto [stop, error] = std::from_chars(first, last, number);
    return error == std::errc{} && stop == last && number > 0 && *first != '0';
}

fs::path named_beside(const fs::path& folder, const std::string& name) {
    return folder.empty() ? fs::path(name) : folder / name;
}

}  // namespace

std::vector<Backup> backups_of(const std::string& file) {
    const fs::path target = written_file(file);
    const fs::path folder = target.parent_path();
    const std::string base = target.filename().string();
    std::vector<Backup> backups;
    std::error_code error;
    fs::directory_iterator entry(folder.empty() ? fs::path(".") : folder, error);
    for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::uint64_t number = 0;
        if (backup_number(name, base, number)) backups.push_back({number, named_beside(folder, name).string()});
    }
    if (error) throw Failure(system_error(folder.empty() ? "." : folder.string(), error.value()));
    std::sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.number < b.number; });
    return backups;
}

std::string next_backup(const std::vector<Backup>& backups, const std::string& file) {
    const std::uint64_t last = backups.empty() ? 0 : backups.back().number;
    return written_file(file).string() + ".~" + std::to_string(last + 1) + "~";
}

namespace {

// The time a backup was made, as the time its file was last written, in UTC.
std::string made_at(const std::string& name) {
    std::error_code error;
    const auto written = fs::last_write_time(name, error);
    if (error) throw Failure(system_error(name, error.value()));
#if !defined(_LIBCPP_VERSION) || _LIBCPP_VERSION >= 170000
    const std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(written));
#else
    // libc++ before 17 has no conversion of the clocks: through their present.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::system_clock::now() +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(written - fs::file_time_type::clock::now()));
#endif
    char text[32] = "";
    if (const std::tm* utc = std::gmtime(&seconds)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
    return text;
}

// How many records recognition counts in the backup; throws Failure for one
// that is not a regular file or cannot be read.
std::string records_in(const std::string& name) {
    const fs::file_type type = status_of(name).type();
    if (type != fs::file_type::regular) return std::string("(") + file_kind(type) + ", not a regular file)";
    std::FILE* stream = std::fopen(name.c_str(), "rb");
    if (!stream) throw Failure(system_error(name));
    const std::uint64_t count = count_records(stream);
    const bool failed = std::ferror(stream);
    const int error = errno;
    std::fclose(stream);
    if (failed) throw Failure(system_error(name, error));
    return records_phrase(count);
}

int run_backups(const Invocation& call, std::ostream& out, std::ostream&) {
    const std::vector<Backup> backups = backups_of(call.file);
    if (backups.empty()) out << call.file << ": no backups\n";
    for (const Backup& backup : backups) {
        const std::string number = backup.number == 0 ? "bak" : std::to_string(backup.number);
        out << format("%5s  %-13s  %s  ", number.c_str(), records_in(backup.name).c_str(), made_at(backup.name).c_str())
            << backup.name << '\n';
        check_output(out);
    }
    return status_ok;
}

}  // namespace

extern const Command backups_command{
    .name = "backups",
    .usage = "backups [FILE]",
    .summary = "list the backups that remove and restore kept",
    .help =
        "Lists the backups of FILE, oldest first: their number, how many records\n"
        "recognition counts in them, when they were made (UTC) and their name.  remove\n"
        "and restore keep the file they replace as FILE.~1~, FILE.~2~, and so on, one\n"
        "past the highest number there, and never overwrite one; restore brings back\n"
        "the newest.  FILE.bak, the backup that GLYVANTA 1.1 kept, is listed as \"bak\",\n"
        "the oldest.  Backups lie beside the file that FILE's symbolic links lead to.\n",
    .run = run_backups,
};

}  // namespace glyvanta::dbtool
