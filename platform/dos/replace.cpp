/*
 * Writes a file's new content under a temporary name in the same directory and renames it over the
 * old name at the end. A replacement starts in replacement_begin, which replacement_begin_for
 * calls once it has settled which directory and name are meant; both fill a file_replacement and
 * hand the open new file to the caller. It ends in replacement_finish or replacement_abandon,
 * which clear `temp`, so a further call to either does nothing. The struct holds its own duplicate
 * of the directory handle, so the caller may close the one it passed in.
 */
#include "platform/dos/replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "platform/dos/errno_map.h"
#include "platform/dos/error.h"
#include "platform/dos/resolve.h"
#include "platform/host_clock.h"

int (*host_rename_call)(int, const char*, int, const char*) = ::renameat;

namespace {

constexpr std::string_view name_letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int max_link_depth = 40;
constexpr int max_name_tries = 100;

bool is_name_letter(char c) {
    return name_letters.find(c) != std::string_view::npos;
}

// Six letters or digits, from the kernel's random numbers (or, where none
// are to be had, the clock and the process id).
std::string fresh_suffix() {
    std::array<unsigned char, replacement_suffix_length> bytes{};
    // GRND_NONBLOCK makes the call fail instead of waiting while the kernel's pool is not ready; a
    // failure or a short count leads to the fallback.
    if (::getrandom(bytes.data(), bytes.size(), GRND_NONBLOCK) !=
        static_cast<ssize_t>(bytes.size())) {
        auto seed = static_cast<unsigned long long>(
                        std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    (static_cast<unsigned long long>(::getpid()) << 32);
        for (auto& b : bytes) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top byte is taken because the low bits of such a multiply-and-add sequence
            // repeat after short periods.
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string suffix;
    // 256 is 4 * 62 + 8, so the first eight letters come up slightly more often. That is harmless:
    // a clash is caught when the file is created.
    for (unsigned char b : bytes)
        suffix += name_letters[b % name_letters.size()];
    return suffix;
}

} // namespace

bool is_replacement_name(std::string_view entry, std::string_view prefix, std::string_view name) {
    const std::size_t stem = prefix.size() + name.size() + replacement_infix.size();
    // The exact length is checked first, so every substr below stays in range. For prefix "." and
    // name "A.TXT" the stem is 1 + 5 + 5 = 11, and only entries of 17 bytes go on.
    if (entry.size() != stem + replacement_suffix_length) return false;
    if (entry.substr(0, prefix.size()) != prefix ||
        entry.substr(prefix.size(), name.size()) != name ||
        entry.substr(prefix.size() + name.size(), replacement_infix.size()) != replacement_infix)
        return false;
    for (char c : entry.substr(stem))
        if (!is_name_letter(c)) return false;
    return true;
}

int new_file_beside(int dir, std::string_view prefix, std::string_view name, mode_t mode,
                    std::string& temp) {
    for (int tries = 0; tries < max_name_tries; ++tries) {
        temp = std::string(prefix) + std::string(name) + std::string(replacement_infix) +
               fresh_suffix();
        int fd;
        // O_EXCL refuses a name that is already there, even a dangling link, so no other file is
        // opened or truncated. Only that refusal (EEXIST) earns a new suffix; other errors go
        // straight back to the caller.
        do
            fd = ::openat(dir, temp.c_str(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        while (fd < 0 && errno == EINTR);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1; // errno is EEXIST
}

int replacement_begin(int dir, const std::string& name, const struct stat* existing,
                      file_replacement& out, unique_fd& file) {
    // Until it is complete the new file is the user's alone; then it takes
    // the old one's mode. A new name gets what a create gives (0666 less the
    // umask).
    const mode_t mode = existing ? 0600 : 0666;
    std::string temp;
    unique_fd made(new_file_beside(dir, ".", name, mode, temp));
    if (!made) return -1;
    if (existing) {
        // The owner and group stay the old file's where the user may give
        // them (root, or a group of the user's); elsewhere they are the
        // user's, as for any file the user writes anew.
        if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid())
            (void)!::fchown(made.get(), existing->st_uid, existing->st_gid);
        // The mode is set after the owner because a change of owner can clear the set-user-ID and
        // set-group-ID bits. fchmod also ignores the umask, so the old mode is taken over exactly.
        if (::fchmod(made.get(), existing->st_mode & 07777) != 0) {
            const int err = errno;
            ::unlinkat(dir, temp.c_str(), 0);
            errno = err;
            return -1;
        }
    }
    const int dir_copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (dir_copy < 0) {
        const int err = errno;
        ::unlinkat(dir, temp.c_str(), 0);
        errno = err;
        return -1;
    }
    // `out` and `file` are filled only after the last step that can fail, so a failed start leaves
    // both untouched.
    out.dir = unique_fd(dir_copy);
    out.name = name;
    out.temp = std::move(temp);
    out.spoiled = false;
    file = std::move(made);
    return 0;
}

int replacement_finish(file_replacement& r, unique_fd& file) {
    if (!r.pending()) return dos_ok;
    int err = dos_ok;
    // Keeps the first error only: a failing close after a failed flush does not hide the flush's
    // error.
    auto failed = [&](int host_errno) {
        if (err != dos_ok) return;
        err = host_disk_full(host_errno) ? dos_err_disk_full
                                         : dos_error_from_errno(host_errno, host_call::write);
    };
    // A file server or a delayed allocation may tell of a full disk only
    // when the data is flushed or the file closed. A file system that has
    // no flush of its own (some FUSE mounts) is taken at its word.
    if (!r.spoiled && ::fsync(file.get()) != 0 && errno != EINVAL && errno != ENOSYS &&
        errno != EOPNOTSUPP)
        failed(errno);
    if (file.reset() != 0) failed(errno);
    bool only_copy = false;
    // The rename comes after flush and close have succeeded, so the old name is not given to data
    // whose writing has already failed.
    if (!r.spoiled && err == dos_ok &&
        rename_settling(r.dir.get(), r.temp.c_str(), r.dir.get(), r.name.c_str()) != 0) {
        failed(errno);
        only_copy = rename_left_no_target(r.dir.get(), r.name.c_str());
    }
    if ((r.spoiled || err != dos_ok) && !only_copy) ::unlinkat(r.dir.get(), r.temp.c_str(), 0);
    r.temp.clear();
    (void)r.dir.reset();
    return err;
}

void replacement_abandon(file_replacement& r) {
    if (!r.pending()) return;
    ::unlinkat(r.dir.get(), r.temp.c_str(), 0);
    r.temp.clear();
    (void)r.dir.reset();
}

int rename_settling(int from_dir, const char* from, int to_dir, const char* to) {
    long waited = 0;
    long pause = 5;
    for (;;) {
        if (host_rename_call(from_dir, from, to_dir, to) == 0) return 0;
        // The limit is tested before each sleep. The pauses are 5, 10, 20, 40, 80 and then 100 ms,
        // so after 1955 ms one more is still allowed, which ends at 2055.
        if ((errno != EBUSY && errno != ETXTBSY) || waited >= rename_settle_ms) return -1;
        const int err = errno;
        sleep_ms(pause);
        waited += pause;
        pause = pause * 2 > 100 ? 100 : pause * 2;
        errno = err;
    }
}

bool rename_left_no_target(int dir, const char* name) {
    const int err = errno;
    struct stat st;
    // Only ENOENT proves the name gone; another lookup failure gives false. A link counts as
    // present even when it leads nowhere.
    const bool gone = ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
    errno = err;
    return gone;
}

bool follow_links(const std::string& path, std::string& target) {
    target = path;
    for (int depth = 0; depth <= max_link_depth; ++depth) {
        struct stat st;
        // A path that cannot be looked up ends the chain too, which is how a missing target is
        // accepted.
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::array<char, 4096> link{};
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        // readlink cuts a long target without telling, so a completely filled buffer is treated as
        // unreadable.
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return false;
        std::string next(link.data(), static_cast<std::size_t>(n));
        if (next.front() != '/') {
            // A relative target counts from the link's own directory: "/a/b/link" holding "../c"
            // becomes "/a/b/../c", whose ".." is left to the host.
            const auto slash = target.rfind('/');
            next = slash == std::string::npos ? next : target.substr(0, slash + 1) + next;
        }
        target = std::move(next);
    }
    errno = ELOOP;
    return false;
}

int replacement_begin_for(const host_resolution& where, file_replacement& out, unique_fd& file) {
    struct stat own;
    const bool is_link =
        ::fstatat(where.dir.fd, where.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(own.st_mode);
    // A new name is never made through a dangling link, which could point
    // anywhere.
    if (is_link && !where.exists) return dos_error_from_errno(ELOOP, host_call::create);
    // For a link, `where.st` describes the file it leads to, so the new file takes that file's
    // mode and owner, not the link's.
    const struct stat* existing = where.exists ? &where.st : nullptr;
    if (!is_link) {
        if (replacement_begin(where.dir.fd, where.name, existing, out, file) != 0)
            return dos_error_from_errno(errno, host_call::create);
        return dos_ok;
    }
    std::string target;
    if (!follow_links(where.path(), target)) return dos_error_from_errno(errno, host_call::create);
    const auto slash = target.rfind('/');
    // The slash stays in the directory part, so "/file" gives "/" and not an empty path.
    const std::string dir_path = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // O_PATH is enough for a handle that only anchors names, and it needs no read permission on
    // the directory.
    unique_fd dir(::open(dir_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir || replacement_begin(dir.get(), name, existing, out, file) != 0)
        return dos_error_from_errno(errno, host_call::create);
    return dos_ok;
}
