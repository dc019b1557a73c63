// The data files' locks, lengths, reservations and syncs: POSIX calls on the
// stream's descriptor, and a small fallback for Windows.
#include "platform/data_file.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "platform/host.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace glyvanta::platform {

std::size_t read_fully(std::FILE* stream, void* to, std::size_t size) {
    std::size_t got = 0;
    for (;;) {
        got += std::fread(static_cast<char*>(to) + got, 1, size - got, stream);
        if (got == size || !std::ferror(stream) || errno != EINTR) return got;
        std::clearerr(stream);
    }
}

bool write_fully(std::FILE* stream, const void* from, std::size_t size) {
    std::size_t put = 0;
    for (;;) {
        put += std::fwrite(static_cast<const char*>(from) + put, 1, size - put, stream);
        if (put == size) return true;
        if (!std::ferror(stream) || errno != EINTR) return false;
        std::clearerr(stream);
    }
}

#if defined(_WIN32)

// Windows: no advisory locks shared with other programs here, no reservation;
// the length and the cut-back on the descriptor, _commit for the sync.
bool lock_exclusive(std::FILE*, std::uint32_t) { return true; }
void unlock(std::FILE*) {}

bool file_length(std::FILE* stream, std::uint64_t& length) {
    const long long n = _filelengthi64(_fileno(stream));
    if (n < 0) return false;
    length = static_cast<std::uint64_t>(n);
    return true;
}

bool cut_back(std::FILE* stream, std::uint64_t length) {
    return _chsize_s(_fileno(stream), static_cast<long long>(length)) == 0;
}

Reservation reserve(std::FILE*, std::uint64_t, std::uint64_t) { return Reservation::not_supported; }

bool sync_data(std::FILE* stream) { return _commit(_fileno(stream)) == 0; }

bool sync_folder_of(const char*) { return true; }

bool names_file_of(const char*, std::FILE*) { return true; }

bool copy_owner_and_mode(const char*, const char*) { return true; }

#else

namespace {

// How long a wait for the lock rests between two tries.
constexpr std::uint32_t lock_retry_ms = 5;

void rest(std::uint32_t ms) {
    if (host_installed())
        host().pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The folder that holds the file `name` leads to, through its symbolic links.
std::string folder_of(const char* name) {
    std::error_code error;
    std::filesystem::path file = std::filesystem::canonical(name, error);
    if (error) file = name;
    const std::filesystem::path parent = file.parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// The errors of a file system that keeps no locks.  (ENOTSUP and
// EOPNOTSUPP are one number on some systems, two on others.)
bool locks_not_supported(int error) {
    if (error == ENOTSUP) return true;
    if (error == EOPNOTSUPP) return true;
    return error == ENOSYS || error == ENOLCK;
}

// The system call `call` until a signal no longer interrupts it.
template <typename Call>
int uninterrupted(Call call) {
    int result;
    do result = call();
    while (result != 0 && errno == EINTR);
    return result;
}

}  // namespace

bool lock_exclusive(std::FILE* stream, std::uint32_t max_wait_ms) {
    const int fd = fileno(stream);
    for (std::uint32_t waited = 0;; waited += lock_retry_ms) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        // A file system that keeps no locks: the append goes on unlocked.
        // Any other error is a failure of its own.
        if (locks_not_supported(errno)) return true;
        if (errno != EWOULDBLOCK) return false;
        if (waited >= max_wait_ms) {
            errno = EWOULDBLOCK;
            return false;
        }
        rest(lock_retry_ms);
    }
}

void unlock(std::FILE* stream) { flock(fileno(stream), LOCK_UN); }

bool file_length(std::FILE* stream, std::uint64_t& length) {
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0) return false;
    length = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool cut_back(std::FILE* stream, std::uint64_t length) {
    return uninterrupted([&] { return ftruncate(fileno(stream), static_cast<off_t>(length)); }) == 0;
}

Reservation reserve(std::FILE* stream, std::uint64_t end, std::uint64_t length) {
    // A write past the file size limit would stop short, whatever the disk holds.
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && end + length > limit.rlim_cur)
        return Reservation::no_room;
#if defined(__linux__)
    // The room is reserved beyond the end and the length stays: a crash
    // before the write leaves the file as it was, not with a run of zero
    // bytes.  (posix_fallocate would lengthen the file at once.)
    const int result = uninterrupted([&] {
        return fallocate(fileno(stream), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(end), static_cast<off_t>(length));
    });
    if (result == 0) return Reservation::reserved;
    if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return Reservation::no_room;
    return Reservation::not_supported;
#else
    (void)stream;
    return Reservation::not_supported;
#endif
}

namespace {

// A sync that the file or folder has no use for is no failure.
bool synced(int result) { return result == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS; }

}  // namespace

bool sync_data(std::FILE* stream) {
#if defined(__APPLE__)
    return synced(uninterrupted([&] { return fsync(fileno(stream)); }));
#else
    return synced(uninterrupted([&] { return fdatasync(fileno(stream)); }));
#endif
}

bool sync_folder_of(const char* name) {
    const int fd = open(folder_of(name).c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that may not be opened to read cannot be synced either.
    if (fd < 0) return errno == EACCES || errno == EPERM;
    const bool ok = synced(uninterrupted([&] { return fsync(fd); }));
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

bool copy_owner_and_mode(const char* model, const char* copy) {
    struct stat from {
    }, to{};
    if (stat(model, &from) != 0 || stat(copy, &to) != 0) return false;
    if ((from.st_uid != to.st_uid || from.st_gid != to.st_gid) && chown(copy, from.st_uid, from.st_gid) != 0)
        return false;
    return chmod(copy, from.st_mode & 07777) == 0;
}

bool names_file_of(const char* name, std::FILE* stream) {
    struct stat named {
    }, open_file{};
    if (fstat(fileno(stream), &open_file) != 0) return true;
    if (stat(name, &named) != 0) return false;
    return named.st_dev == open_file.st_dev && named.st_ino == open_file.st_ino;
}

#endif

}  // namespace glyvanta::platform
