// Files written whole: a new file beside the old one, synced, renamed into
// its place; the old one kept as a backup when asked.
#include "dbtool/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "dbtool/command.h"
#include "platform/data_file.h"

namespace glyvanta::dbtool {

namespace fs = std::filesystem;

namespace {

// A name beside `base` that no file has yet, made as an empty file (or, with
// `make` given, as what make(name) creates there, failing with EEXIST when
// the name is taken).
std::string fresh_name(const std::string& base, const std::function<bool(const std::string&)>& make) {
    for (unsigned n = 1; n <= 1000; ++n) {
        const std::string name = base + ".part" + std::to_string(n);
        if (make(name)) return name;
        if (errno != EEXIST) throw Failure(system_error(base, errno));
    }
    throw Failure(system_error(base, EEXIST));
}

bool make_empty(const std::string& name) {
    // Created exclusively, so no file of another is overwritten.
    std::FILE* file = std::fopen(name.c_str(), "wbx");
    if (!file) return false;
    std::fclose(file);
    return true;
}

// Brings the file `name` onto the disk.
bool sync_file(const std::string& name) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    const bool synced = platform::sync_data(file);
    const int error = errno;
    std::fclose(file);
    errno = error;
    return synced;
}

// A file made on the way, taken away again unless it is kept.
class MadeFile {
public:
    MadeFile() = default;
    explicit MadeFile(std::string name) : name_(std::move(name)) {}
    ~MadeFile() {
        if (name_.empty()) return;
        // Tried again: a file left behind would be a backup nobody made.
        for (int tries = 0; tries < 3; ++tries) {
            std::error_code error;
            fs::remove(name_, error);
            if (!error) return;
        }
    }
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    const std::string& name() const { return name_; }
    void made(std::string name) { name_ = std::move(name); }
    void kept() { name_.clear(); }

private:
    std::string name_;
};

// The errors of a file system that has no hard links for the file.
bool no_hard_links(const std::error_code& error) {
    return error == std::errc::operation_not_permitted || error == std::errc::operation_not_supported ||
           error == std::errc::too_many_links;
}

// A synced copy of `target` under the name `backup`, for a file system
// without hard links: made under a fresh name first, so that the backup is
// whole or not there.
void copy_as_backup(const std::string& target, const std::string& backup, MadeFile& made) {
    MadeFile copy(fresh_name(target, [&](const std::string& name) {
        std::error_code error;
        if (fs::copy_file(target, name, error)) return true;
        errno = error == std::errc::file_exists ? EEXIST : error.value();
        return false;
    }));
    if (!platform::copy_owner_and_mode(target.c_str(), copy.name().c_str()) || !sync_file(copy.name()))
        throw Failure(system_error(backup) + "; nothing changed");
    if (status_of(backup).type() != fs::file_type::not_found)
        throw Failure(backup + ": already there; nothing changed, try again");
    std::error_code error;
    fs::rename(copy.name(), backup, error);
    if (error) throw Failure(backup + ": " + error.message() + "; nothing changed");
    copy.kept();
    made.made(backup);
}

// The backup of `target` under the name `backup`, never in place of a file
// there: a second name of the file (a hard link), or where the file system
// has none a synced copy; its entry is brought onto the disk before the
// file's place is taken.
void make_backup(const std::string& target, const std::string& backup, MadeFile& made) {
    std::error_code error;
    fs::create_hard_link(target, backup, error);
    if (error == std::errc::file_exists) throw Failure(backup + ": already there; nothing changed, try again");
    if (!error)
        made.made(backup);
    else if (no_hard_links(error))
        copy_as_backup(target, backup, made);
    else
        throw Failure(backup + ": " + error.message() + "; nothing changed");
    if (!platform::sync_folder_of(target.c_str())) throw Failure(system_error(backup) + "; nothing changed");
}

}  // namespace

const char* file_kind(fs::file_type type) {
    switch (type) {
        case fs::file_type::regular: return "a regular file";
        case fs::file_type::directory: return "a folder";
        case fs::file_type::fifo: return "a FIFO";
        case fs::file_type::socket: return "a socket";
        case fs::file_type::block: return "a block device";
        case fs::file_type::character: return "a character device";
        case fs::file_type::symlink: return "a symbolic link";
        default: return "not a regular file";
    }
}

fs::file_status status_of(const std::string& path) {
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found) return status;
    if (error) throw Failure(system_error(path, error.value()));
    return status;
}

fs::path written_file(const fs::path& path) {
    fs::path file = path;
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(file, error);
        if (status.type() == fs::file_type::not_found) return file;
        if (error) throw Failure(system_error(file.string(), error.value()));
        if (!fs::is_symlink(status)) return file;
        const fs::path target = fs::read_symlink(file, error);
        if (error) throw Failure(system_error(file.string(), error.value()));
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    throw Failure(system_error(path.string(), ELOOP));
}

Replaced replace_whole(const std::string& path, const std::function<bool(const std::string& name)>& write,
                       const Replacement& how) {
    const std::string target = written_file(path).string();
    const fs::file_status status = status_of(target);
    const bool exists = status.type() != fs::file_type::not_found;
    if (status.type() == fs::file_type::character) {
        if (!write(target)) throw Failure(system_error(path, errno));
        return {};
    }
    if (exists && status.type() != fs::file_type::regular)
        throw Failure(path + ": " + file_kind(status.type()) +
                      ", not a regular file; glyvanta-db replaces only regular files");

    MadeFile part(fresh_name(target, make_empty));
    if (!write(part.name())) throw Failure(system_error(path, errno));
    // The new file keeps the owner, group and permissions of the file it replaces.
    if (exists && !platform::copy_owner_and_mode(target.c_str(), part.name().c_str()))
        throw Failure(path + ": the new file cannot keep the owner, group and permissions of the old (" +
                      std::strerror(errno) + "); nothing changed");
    if (!sync_file(part.name())) throw Failure(system_error(path, errno));
    if (how.before_rename) how.before_rename();
    MadeFile backup;
    if (exists && !how.backup.empty()) make_backup(target, how.backup, backup);
    std::error_code error;
    fs::rename(part.name(), target, error);
    if (error) throw Failure(path + ": " + error.message());
    part.kept();
    backup.kept();
    Replaced replaced;
    if (!platform::sync_folder_of(target.c_str())) replaced.folder_sync_error = errno != 0 ? errno : EIO;
    return replaced;
}

void write_whole(const std::string& path, const std::function<bool(const std::string& name)>& write,
                 const Replacement& how) {
    const Replaced replaced = replace_whole(path, write, how);
    if (replaced.folder_sync_error != 0) throw Failure(system_error(path, replaced.folder_sync_error));
}

}  // namespace glyvanta::dbtool
