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
    std::fclose(file);
    return synced;
}

// A second name for the file `target`, beside its backup: a hard link where
// the file system has them, else a synced copy.
std::string backup_part(const std::string& target) {
    return fresh_name(target + ".bak", [&](const std::string& name) {
        std::error_code error;
        fs::create_hard_link(target, name, error);
        if (!error) return true;
        if (error == std::errc::file_exists) {
            errno = EEXIST;
            return false;
        }
        if (!fs::copy_file(target, name, error) || !sync_file(name)) {
            if (error == std::errc::file_exists)
                errno = EEXIST;
            else
                errno = error ? error.value() : EIO;
            return false;
        }
        return true;
    });
}

// Removes the new file again unless it has taken its place.
class PartFile {
public:
    explicit PartFile(std::string name) : name_(std::move(name)) {}
    ~PartFile() {
        if (name_.empty()) return;
        std::error_code ignored;
        fs::remove(name_, ignored);
    }
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    const std::string& name() const { return name_; }
    void placed() { name_.clear(); }

private:
    std::string name_;
};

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

fs::path written_file(const fs::path& path) {
    fs::path file = path;
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(file, error))) return file;
        const fs::path target = fs::read_symlink(file, error);
        if (error) return file;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    throw Failure(system_error(path.string(), ELOOP));
}

void write_whole(const std::string& path, const std::function<bool(const std::string& name)>& write,
                 const Replacement& how) {
    const std::string target = written_file(path).string();
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    const bool exists = fs::exists(status);
    if (status.type() == fs::file_type::character) {
        if (!write(target)) throw Failure(system_error(path, errno));
        return;
    }
    if (exists && status.type() != fs::file_type::regular)
        throw Failure(path + ": " + file_kind(status.type()) +
                      ", not a regular file; glyvanta-db replaces only regular files");

    PartFile part(fresh_name(target, make_empty));
    // The new file keeps the modes of the file it replaces.
    if (exists) fs::permissions(part.name(), status.permissions(), error);
    if (!write(part.name())) throw Failure(system_error(path, errno));
    if (!sync_file(part.name())) throw Failure(system_error(path, errno));
    if (how.before_rename) how.before_rename();
    if (how.keep_backup && exists) {
        const std::string backup = backup_part(target);
        fs::rename(backup, target + ".bak", error);
        if (error) {
            std::error_code ignored;
            fs::remove(backup, ignored);
            throw Failure(target + ".bak: " + error.message());
        }
    }
    fs::rename(part.name(), target, error);
    if (error) throw Failure(path + ": " + error.message());
    part.placed();
    if (!platform::sync_folder_of(target.c_str())) throw Failure(system_error(path, errno));
}

}  // namespace glyvanta::dbtool
