#include "platform/dos/resolve.h"

#include "platform/ascii.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/dos/dir_block.h"
#include "platform/dos/errno_map.h"
#include "platform/dos/error.h"
#include "platform/dos/kept_status.h"
#include "platform/dos/path.h"
#include "platform/network/drive_table.h"

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

search_anchor* anchors = nullptr;

// The path cleaned last and its cleaning (dos_path_clean_kept). A cleaning
// depends on the path's text alone, so nothing that happens on the host or
// in the settings can make it wrong: it is dropped only when a path of
// another text is cleaned, which takes its place.
// The operations of this file read `clean` in place while they run (none
// of them cleans another path meanwhile); everything else gets a copy.
struct kept_cleaning {
    bool known = false;
    std::string path;
    dos_clean_path clean;

    // `clean` becomes the cleaning of `wanted`; 0 or the error of
    // dos_path_clean.
    [[nodiscard]] int take(std::string_view wanted);
};
kept_cleaning last_cleaning;

int kept_cleaning::take(std::string_view wanted) {
    if (known && wanted.size() > path.size() && !path.empty() && is_separator(path.back()) &&
        wanted.starts_with(path)) {
        // A name below the directory cleaned last (the file a search found
        // there): one component more, when it is a plain name.
        const std::string_view name = wanted.substr(path.size());
        const bool plain =
            name != "." && name != ".." && std::none_of(name.begin(), name.end(), [](char c) {
                return is_separator(c) || c == ':' || c == '\0';
            });
        if (plain) {
            clean.components.emplace_back(name);
            path.assign(wanted);
            return dos_ok;
        }
    }
    if (!known || wanted != path) {
        known = false;
        if (int err = dos_path_clean(wanted, clean)) return err;
        path.assign(wanted);
        known = true;
    }
    return dos_ok;
}

// Opens directory `name` in `at` for reading its entries (O_RDONLY and
// `flags`). A DOS directory search writes nothing, so the reading does not
// set the directory's access time where the host lets the user ask that (of
// a directory the user owns, or any when the user may act for every owner);
// elsewhere the host sets it as for any reader. -1 and errno on failure.
int open_for_reading(int at, const char* name, int flags) {
    int fd;
    do
        fd = ::openat(at, name, flags | O_RDONLY | O_NOATIME);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != EPERM) return fd;
    do
        fd = ::openat(at, name, flags | O_RDONLY);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens directory `name` in `at` for reading, or only as a place to look up
// names when it may be searched but not read. -1 and errno on failure.
int open_directory(int at, const char* name, bool follow, bool& readable) {
    const int base = O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    int fd = open_for_reading(at, name, base);
    readable = fd >= 0;
    if (fd < 0 && errno == EACCES) fd = ::openat(at, name, base | O_PATH);
    return fd;
}

void take_directory(host_dir& dir, int fd, bool readable, bool is_root) {
    dir.owned = unique_fd(fd);
    dir.fd = fd;
    dir.lender = nullptr;
    dir.readable = readable;
    dir.is_root = is_root;
}

// The DOS error of a directory that could not be opened or entered: a lost
// or failing server as such, one that may not be searched 5, anything else
// (missing, not a directory, a link where none may be) 3.
int dir_error(int err) {
    if (int critical = dos_server_error(err, host_call::walk)) return critical;
    return err == EACCES ? dos_err_access_denied : dos_err_path_not_found;
}

// The lowest (in byte order) of the names in `dir` equal to `name` without
// regard to ASCII case, into `best`; empty when there is none or the
// directory cannot be read. The directory's own handle is read when it is
// still at its start, and that of an ended search after rewinding it. 0, or
// the critical error of a server that failed while the names were read
// (dos_server_error): that is no missing name.
[[nodiscard]] int find_nocase(host_dir& dir, std::string_view name, std::string& best) {
    best.clear();
    unique_fd reopened;
    int fd = dir.fd;
    if (dir.readable) {
        dir.readable = false;
    } else if (!(dir.lender && dir.lender->ended && ::lseek(fd, 0, SEEK_SET) == 0)) {
        reopened = unique_fd(open_for_reading(dir.fd, ".", O_DIRECTORY | O_CLOEXEC));
        if (!reopened) return dos_server_error(errno, host_call::read);
        fd = reopened.get();
    }
    dir_block block;
    bool more = true;
    while (more) {
        if (int err = dir_block_read(fd, block, more)) {
            best.clear();
            return dos_server_error(err, host_call::read);
        }
        dir_item item;
        while (dir_block_next(block, item)) {
            if (item.name == "." || item.name == "..") continue;
            if (names_equal_nocase(item.name, name) && (best.empty() || item.name < best))
                best = std::string(item.name);
        }
    }
    return dos_ok;
}

// Enters subdirectory `name` of `dir`: the exact spelling when it exists,
// else the lowest case-insensitive match. `follow`: a link to a directory
// counts as one.
[[nodiscard]] int enter(host_dir& dir, std::string_view name, bool follow) {
    std::string spelled(name);
    bool readable = false;
    int fd = open_directory(dir.fd, spelled.c_str(), follow, readable);
    if (fd < 0 && errno == ENOENT) {
        if (int err = find_nocase(dir, name, spelled)) return err;
        if (spelled.empty()) return dos_err_path_not_found;
        fd = open_directory(dir.fd, spelled.c_str(), follow, readable);
    }
    if (fd < 0) return dir_error(errno);
    take_directory(dir, fd, readable, false);
    if (dir.path_from || dir.path.empty() || dir.path.back() != '/') dir.path += '/';
    dir.path += spelled;
    return dos_ok;
}

// What the root of `clean` stands for now: the volume's directory or the
// drive's target as the settings give them ("\n" when unknown; empty for a
// host path). An anchor lends its handle only to paths whose root still
// stands for what it did when the search began.
std::string root_target(const dos_clean_path& clean) {
    std::optional<std::string> target = dos_root_row_of(clean.kind).target(clean.root_name);
    return target ? std::move(*target) : std::string("\n");
}

// Whether the anchor's directory is `clean`'s first `count` components or
// lies above them, on the same root.
bool anchor_covers(const search_anchor& anchor, const dos_clean_path& clean, std::size_t count,
                   const std::string& root) {
    const dos_clean_path& where = anchor.where;
    if (anchor.root != root || where.kind != clean.kind || where.components.size() > count)
        return false;
    // From the innermost component out: paths of one walk differ there first.
    for (std::size_t i = where.components.size(); i-- > 0;)
        if (where.components[i] != clean.components[i]) return false;
    return names_equal_nocase(where.root_name, clean.root_name);
}

// The anchor of the deepest directory that covers the first `count`
// components of `clean`; of two at the same depth, the one registered last.
search_anchor* innermost_anchor(const dos_clean_path& clean, std::size_t count,
                                const std::string& root) {
    search_anchor* best = nullptr;
    std::size_t best_depth = 0;
    for (search_anchor* a = anchors; a; a = a->next) {
        const std::size_t depth = a->where.components.size();
        if (depth > count || (best && depth <= best_depth)) continue;
        if (!anchor_covers(*a, clean, count, root)) continue;
        best = a;
        best_depth = depth;
        if (depth == count) break; // none lies deeper
    }
    return best;
}

// Whether `name` in directory `dir` leads to the file `dev` and `ino` (not
// following a link). Which file a name leads to is told by the name's
// lookup; the file's other attributes need not be fresh for it. So they are
// taken as the host has them: a network client asks its server again for
// the attributes of a directory it has just listed (the listing touched its
// access time), a round trip that tells nothing of which directory it is.
bool leads_to(int dir, const char* name, dev_t dev, ino_t ino) {
    struct statx sx;
    if (::statx(dir, name, AT_SYMLINK_NOFOLLOW | AT_STATX_DONT_SYNC, STATX_INO, &sx) != 0)
        return false;
    return makedev(sx.stx_dev_major, sx.stx_dev_minor) == dev && sx.stx_ino == ino;
}

// Whether an anchor may be lent: a search in progress always; an ended
// one when its name in the directory of the anchor just above it (lent in
// turn) still leads to its own device and inode.
bool still_there(search_anchor& anchor) {
    if (!anchor.ended) return true;
    const std::size_t depth = anchor.where.components.size();
    if (depth == 0) return false;
    search_anchor* above = innermost_anchor(anchor.where, depth - 1, anchor.root);
    if (!above || above->where.components.size() != depth - 1 || !still_there(*above)) return false;
    if (anchor.parent_id == above->id && dir_stamp_holds(above->fd.get(), above->stamp))
        return true;
    struct stat st;
    if (!anchor.identified) {
        if (::fstat(anchor.fd.get(), &st) != 0) return false;
        anchor.dev = st.st_dev;
        anchor.ino = st.st_ino;
        anchor.identified = true;
    }
    // Its name ends its host path.
    const char* name = anchor.host_path.c_str() + anchor.host_path.rfind('/') + 1;
    return leads_to(above->fd.get(), name, anchor.dev, anchor.ino);
}

// The innermost anchor that may be lent; an ended one that fails the check
// is let go.
search_anchor* lendable_anchor(const dos_clean_path& clean, std::size_t count,
                               const std::string& root) {
    for (;;) {
        search_anchor* anchor = innermost_anchor(clean, count, root);
        if (!anchor || still_there(*anchor)) return anchor;
        anchor_unregister(*anchor);
    }
}

// The last component of a path in `where.dir`: its spelling and status.
[[nodiscard]] int look_up_last(host_resolution& where, std::string_view name, last_look look) {
    where.name = std::string(name);
    if (look == last_look::none) return dos_ok;
    const std::uint64_t handle = where.dir.lender ? where.dir.lender->handle : 0;
    bool link = false;
    const char* spelling = where.name.c_str();
    if (entry_status_kept(where.dir.fd, handle, spelling, where.st, where.birth, link) != 0) {
        if (errno == EACCES) return dos_err_access_denied;
        if (errno == ENOTDIR) return dos_err_path_not_found;
        if (int err = dos_server_error(errno, host_call::lookup)) return err;
        if (look == last_look::own_spelling) return dos_ok;
        // The search that lent the directory may know that no spelling is there.
        if (where.dir.lender && anchor_lacks_name(*where.dir.lender, name)) return dos_ok;
        std::string spelled;
        if (int err = find_nocase(where.dir, name, spelled)) return err;
        if (spelled.empty()) return dos_ok;
        where.name = std::move(spelled);
        if (host_status(where.dir.fd, where.name.c_str(), 0, where.st, where.birth) != 0)
            return dos_server_error(errno, host_call::lookup);
    }
    where.exists = true;
    where.is_dir = S_ISDIR(where.st.st_mode);
    return dos_ok;
}

} // namespace

int host_walk_dirs(host_dir& dir, const std::vector<std::string>& components, std::size_t from,
                   std::size_t count, bool follow) {
    for (std::size_t i = from; i < count; ++i)
        if (int err = enter(dir, components[i], follow)) return err;
    return dos_ok;
}

int host_open_root(host_dir& dir, const std::string& path, bool is_root) {
    bool readable = false;
    int fd = open_directory(AT_FDCWD, path.c_str(), true, readable);
    if (fd < 0) {
        const int critical = dos_server_error(errno, host_call::walk);
        return critical ? critical : dos_err_path_not_found;
    }
    take_directory(dir, fd, readable, is_root);
    dir.path_from = nullptr;
    dir.path = path;
    return dos_ok;
}

int dos_open_root(const dos_clean_path& clean, host_dir& dir, bool allow_drive) {
    return dos_root_row_of(clean.kind).open(clean.root_name, dir, allow_drive);
}

void anchor_register(search_anchor& anchor) {
    anchor_unregister(anchor);
    anchor.prev = nullptr;
    anchor.next = anchors;
    if (anchors) anchors->prev = &anchor;
    anchors = &anchor;
}

bool anchor_lacks_name(const search_anchor& anchor, std::string_view name) {
    return anchor.names_whole && !anchor.names.may_hold(name) &&
           dir_stamp_holds(anchor.fd.get(), anchor.stamp);
}

void anchor_unregister(search_anchor& anchor) {
    if (anchor.prev)
        anchor.prev->next = anchor.next;
    else if (anchors == &anchor)
        anchors = anchor.next;
    else
        return;
    if (anchor.next) anchor.next->prev = anchor.prev;
    anchor.prev = anchor.next = nullptr;
}

int host_status(int dir, const char* name, int flags, struct stat& st, file_birth& birth) {
    struct statx sx;
    if (::statx(dir, name, flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return -1;
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_rdev = makedev(sx.stx_rdev_major, sx.stx_rdev_minor);
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blksize = static_cast<blksize_t>(sx.stx_blksize);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    birth.known = (sx.stx_mask & STATX_BTIME) != 0;
    birth.seconds = birth.known ? sx.stx_btime.tv_sec : 0;
    birth.nanoseconds = birth.known ? sx.stx_btime.tv_nsec : 0;
    return 0;
}

int entry_status_kept(int dir, std::uint64_t handle, const char* name, struct stat& st,
                      file_birth& birth, bool& link) {
    link = false;
    if (kept_status_get(handle, name, st, birth)) return 0;
    const std::int64_t read_at = kept_status_clock();
    if (host_status(dir, name, AT_SYMLINK_NOFOLLOW, st, birth) != 0) return -1;
    link = S_ISLNK(st.st_mode);
    if (!link) {
        kept_status_put(handle, name, st, birth, read_at);
        return 0;
    }
    return host_status(dir, name, 0, st, birth);
}

bool host_is_directory(const std::string& host_path) {
    struct stat st;
    return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string host_join(const std::string& dir, std::string_view name) {
    std::string joined = dir;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

void host_dir::full_path_into(std::string& out) const {
    if (!path_from) {
        out.assign(path);
        return;
    }
    const std::string& base = path_from->host_path;
    out.assign(base);
    // A root's path may end in "/" ("/" itself, or a volume set so).
    if (!base.empty() && base.back() == '/' && !path.empty())
        out.append(path, 1);
    else
        out.append(path);
}

std::string host_dir::full_path() const {
    std::string out;
    full_path_into(out);
    return out;
}

std::string host_resolution::path() const {
    return name.empty() ? dir.full_path() : host_join(dir.full_path(), name);
}

int dos_path_clean(std::string_view path, dos_clean_path& out) {
    out.components.clear();
    if (path.find('\0') != std::string_view::npos) return dos_err_path_not_found;
    const dos_root root = dos_root_of(path);
    const dos_root_row& row = dos_root_row_of(root.kind);
    if (!row.colon_in_names && root.rest.find(':') != std::string_view::npos)
        return dos_err_path_not_found;
    out.kind = root.kind;
    out.root_name.assign(root.name);
    if (row.name_in_capitals) out.root_name = ascii_upper_text(out.root_name);

    // A path has at most one more component than separators.
    const std::string_view rest = root.rest;
    out.components.reserve(
        static_cast<std::size_t>(std::count_if(rest.begin(), rest.end(), is_separator)) + 1);
    std::size_t pos = 0;
    while (pos <= rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !is_separator(rest[end]))
            ++end;
        const std::string_view part = rest.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            // Above a root there is nothing: ".." stays there. Only a
            // relative host path may climb above its starting point, as the
            // host allows.
            if (!out.components.empty() && out.components.back() != "..")
                out.components.pop_back();
            else if (!row.is_root)
                out.components.emplace_back("..");
            continue;
        }
        out.components.emplace_back(part);
    }
    return dos_ok;
}

int dos_path_clean_kept(std::string_view path, dos_clean_path& out) {
    if (int err = last_cleaning.take(path)) return err;
    out = last_cleaning.clean;
    return dos_ok;
}

int dos_open_dir(const dos_clean_path& clean, std::size_t count, host_dir& out) {
    out = host_dir{};
    std::string root = anchors ? root_target(clean) : std::string();
    if (search_anchor* anchor = lendable_anchor(clean, count, root)) {
        out.fd = anchor->fd.get();
        out.root = std::move(root);
        out.lender = anchor;
        out.path_from = anchor;
        const std::size_t from = anchor->where.components.size();
        out.is_root = anchor->is_root && from == count;
        const std::uint64_t parent = from == count       ? anchor->parent_id
                                     : from + 1 == count ? anchor->id
                                                         : 0;
        if (int err = host_walk_dirs(out, clean.components, from, count, false)) return err;
        out.parent_id = parent;
        return dos_ok;
    }
    if (int err = dos_open_root(clean, out, true)) return err;
    out.root = anchors ? std::move(root) : root_target(clean);
    return host_walk_dirs(out, clean.components, 0, count, true);
}

bool dos_open_spelled(std::string_view path, int flags, unique_fd& out) {
    if (!anchors || last_cleaning.take(path) != dos_ok) return false;
    const dos_clean_path& clean = last_cleaning.clean;
    if (clean.components.empty()) return false;
    const std::size_t count = clean.components.size() - 1;
    search_anchor* anchor = lendable_anchor(clean, count, root_target(clean));
    if (!anchor) return false;
    std::string below;
    for (std::size_t i = anchor->where.components.size(); i < clean.components.size(); ++i) {
        if (!below.empty()) below += '/';
        below += clean.components[i];
    }
    // The kernel walks the names as given and refuses a link anywhere on the
    // way, as the lookup below a lent handle does for directories (a link
    // as the last name, which the lookup follows, is left to it).
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    long fd;
    do
        fd = ::syscall(SYS_openat2, anchor->fd.get(), below.c_str(), &how, sizeof how);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    out = unique_fd(static_cast<int>(fd));
    return true;
}

int dos_dir_for_reading(host_dir& dir, unique_fd& out, bool& rewind) {
    rewind = false;
    if (dir.owned && dir.readable) {
        out = std::move(dir.owned);
    } else if (dir.lender && dir.lender->ended) {
        out = std::move(dir.lender->fd);
        anchor_unregister(*dir.lender);
        rewind = true;
    } else {
        out = unique_fd(open_for_reading(dir.fd, ".", O_DIRECTORY | O_CLOEXEC));
        if (!out) return dos_error_from_errno(errno, host_call::walk);
    }
    dir.lender = nullptr;
    dir.readable = false;
    dir.fd = out.get();
    return dos_ok;
}

int dos_resolve(std::string_view path, host_resolution& out, last_look look) {
    out = host_resolution{};
    if (int err = last_cleaning.take(path)) return err;
    const dos_clean_path& clean = last_cleaning.clean;

    if (clean.components.empty()) {
        if (int err = dos_open_dir(clean, 0, out.dir)) return err;
        if (::fstat(out.dir.fd, &out.st) != 0) return dir_error(errno);
        out.exists = out.is_dir = true;
        out.is_root = out.dir.is_root;
        return dos_ok;
    }
    if (int err = dos_open_dir(clean, clean.components.size() - 1, out.dir)) return err;
    out.is_root = out.dir.is_root;
    return look_up_last(out, clean.components.back(), look);
}

int dos_host_path(std::string_view dos_path, std::string& host_path) {
    host_resolution where;
    if (int err = dos_resolve(dos_path, where)) return err;
    if (!where.exists) return dos_err_file_not_found;
    host_path = where.path();
    return dos_ok;
}

int dos_drive_host_dir(char letter, std::string& host_dir_path) {
    if (!drive_table_lookup(letter)) return dos_err_invalid_drive;
    dos_clean_path clean;
    clean.kind = dos_root_kind::drive;
    clean.root_name = std::string(1, ascii_upper(letter));
    host_dir dir;
    if (int err = dos_open_dir(clean, 0, dir)) return err;
    host_dir_path = dir.full_path();
    return dos_ok;
}
