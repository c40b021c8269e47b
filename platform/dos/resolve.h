// DOS path resolution in two stages (platform-internal).
//
// Stage 1, dos_path_clean, reads the DOS name alone: its volume or drive
// prefix, its components split at "\" and "/", "." dropped and ".." applied
// (never above the root of a volume, a drive or the host's "/"). Stage 2,
// dos_open_dir and dos_resolve, maps the cleaned name onto the host with
// directory handles: each component is looked up in the directory opened
// before it, exact spelling first, then without regard to ASCII case. Every
// file and search operation goes through these.
//
// A search in progress (find.h) lends its directory handle: a path that
// names the directory of a search in progress or goes below it starts from
// the handle of the innermost such search instead of the root, and below
// that handle no directory is entered through a symbolic link. So a walk
// that enters the subdirectories its searches list never leaves its tree,
// even when a directory is replaced by a link while it walks, and a name is
// looked up in one directory rather than from the root each time. Other
// paths are resolved from their root, following links as the host does.
#pragma once

#include "platform/internal.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dir_stamp.h"
#include "platform/dos/roots.h"
#include "platform/dos/unique_fd.h"

// Whether the host path names a directory (following links).
bool host_is_directory(const std::string& host_path);

struct dos_clean_path {
    dos_root_kind kind = dos_root_kind::host_relative;
    std::string root_name;               // volume name, or the drive letter in capitals
    std::vector<std::string> components; // a relative host path may begin with ".."
};

// Stage 1. 0, or 3 for a name the DOS file system cannot hold (a NUL byte,
// a ":" inside a volume or drive path).
[[nodiscard]] int dos_path_clean(std::string_view path, dos_clean_path& out);

// dos_path_clean with the result kept: a program names the same path in
// calls in a row (a search of a directory, then the open and the delete of
// the file it found there), so the path cleaned last and its result are kept
// and a call with the same path, or with one plain name more, takes them
// again. `out` is the caller's own copy.
[[nodiscard]] int dos_path_clean_kept(std::string_view path, dos_clean_path& out);

// The directory of a search, lent to path resolution while it is
// registered: from find first until a new search starts in its record or
// the record goes. The handle is the search's own; once the search has
// reported its last entry it is read no more, so the next search or name
// lookup in the same directory may rewind it and read it again (or take it
// over) instead of opening the directory anew. A search in progress is
// trusted to hold its directory, as a DOS search goes on in its directory;
// the handle of an ended search is lent only after checking that its name,
// looked up in the directory above it (itself lent by a search), still
// leads to the same device and inode, so a directory renamed or replaced
// since is never taken for it. Where the handle was found by its name in the
// directory of the search above, and that directory is unchanged since
// before (dir_stamp.h), the name cannot lead elsewhere and is not looked up.
struct search_anchor {
    dos_clean_path where;     // the directory as the search named it
    std::string root;         // what its volume or drive stood for then (see host_dir)
    unique_fd fd;             // its handle, open for reading
    std::uint64_t handle = 0; // the handle's number (kept_status.h)
    std::string host_path;    // where it was found on the host
    bool is_root = false;     // it is the root of a volume, a drive or the host
    bool ended = false;       // the search has reported its last entry
    bool identified = false;  // dev and ino below are known
    dev_t dev = 0;
    ino_t ino = 0;
    std::uint64_t id = 0;        // this search's own number, never used again
    std::uint64_t parent_id = 0; // the search whose directory the handle was found in by name
    dir_stamp stamp;             // the directory before its entries were read
    dir_name_set names;          // the names read, when `names_whole`: all of them
    bool names_whole = false;
    search_anchor* prev = nullptr;
    search_anchor* next = nullptr;
};

void anchor_register(search_anchor& anchor);

// Whether no spelling of `name` is in the anchor's directory, known without
// reading it: its search read every name, none with the key of `name`, and
// the directory is unchanged since before that reading (one status call).
bool anchor_lacks_name(const search_anchor& anchor, std::string_view name);
// Does nothing for an anchor that is not registered.
void anchor_unregister(search_anchor& anchor);

// An open host directory that a DOS path has reached.
struct host_dir {
    int fd = -1;                     // `owned`, or the handle of `lender`
    unique_fd owned;                 // empty when the handle is borrowed
    search_anchor* lender = nullptr; // the search whose handle `fd` is
    bool readable = false;           // `owned` is open for reading and not read yet
    // Its host path: that of `path_from`'s directory followed by `path`
    // ("/" and the names entered below it), or `path` alone. A walk enters
    // one name below a lent directory at a time, so the path is put together
    // only when it is asked for (full_path).
    const search_anchor* path_from = nullptr;
    std::string path;
    bool is_root = false; // the root of a volume, a drive or the host
    // The volume's directory or the drive's target as set when resolved
    // ("\n" for one unknown or unmapped, empty for a host path).
    std::string root;
    std::uint64_t parent_id = 0; // the search in whose directory `fd` was found by name, if any

    std::string full_path() const;
    void full_path_into(std::string& out) const; // the same, into `out`'s own memory
};

// Opens the directory that the first `count` components of `clean` name.
// 0; 3 when it is missing, not a directory, reached through a link below a
// search's directory, or the volume is unknown or the drive unmapped; 5
// when a directory on the way may not be searched.
[[nodiscard]] int dos_open_dir(const dos_clean_path& clean, std::size_t count, host_dir& out);

// The directory at the root of `clean`, opened by its kind's opener
// (roots.h) into `dir`. `allow_drive` false: a drive counts as missing.
[[nodiscard]] int dos_open_root(const dos_clean_path& clean, host_dir& dir, bool allow_drive);

// For the openers of roots.h: host directory `path` (followed through links)
// as `dir`, the root of its path when `is_root`. 0, 3 when it cannot be
// opened, or the critical error of a failing server.
[[nodiscard]] int host_open_root(host_dir& dir, const std::string& path, bool is_root);

// Enters `components[from..count)` below `dir` in turn, each found by its
// exact spelling or else without regard to case. `follow`: a link to a
// directory counts as one.
[[nodiscard]] int host_walk_dirs(host_dir& dir, const std::vector<std::string>& components,
                                 std::size_t from, std::size_t count, bool follow);

// A handle of `dir` for reading its entries: its own when unread, the
// handle of the ended search it was lent by (taken over: that search no
// longer lends it; `rewind` is set, as it must be moved back to the start
// before reading), else a new one. 0 or the DOS error of the open (5 for a
// directory that may be searched but not read).
[[nodiscard]] int dos_dir_for_reading(host_dir& dir, unique_fd& out, bool& rewind);

// When a file was made, as the host keeps it (not every file system does).
// A file made anew under the name of one removed may get its inode number;
// its birth time tells the two apart.
struct file_birth {
    bool known = false;
    long long seconds = 0;
    unsigned nanoseconds = 0;
    bool operator==(const file_birth&) const = default;
};

// The status of `name` in directory `dir` (following links; "" with
// AT_EMPTY_PATH in `flags`: of `dir` itself) with the file's birth time.
// 0, or -1 and errno.
int host_status(int dir, const char* name, int flags, struct stat& st, file_birth& birth);

// host_status of entry `name` of directory `dir`, read through the handle
// numbered `handle` (0: none), and whether the entry is a link (whose
// target's status it gives). An entry's own status is kept for the looks
// that follow (kept_status.h), and taken from there when it is still good.
int entry_status_kept(int dir, std::uint64_t handle, const char* name, struct stat& st,
                      file_birth& birth, bool& link);

// Opens the file that `path` names (with `flags`, not waiting) in one host
// call, where that is sure to give what dos_resolve would find: the path lies
// below a search's lent handle and the host spells every component below it
// exactly as the path does, none of them a link. True with `out` open; false,
// nothing opened, wherever that is not so (a spelling that differs, a link on
// the way, no search lending the path, an error): the caller resolves the
// path in full.
[[nodiscard]] bool dos_open_spelled(std::string_view path, int flags, unique_fd& out);

// Where a DOS path lands on the host.
struct host_resolution {
    host_dir dir;     // the directory holding the last component (for a root: the root)
    std::string name; // the last component as the host spells it, or as given when missing; empty
                      // for a root
    bool exists = false;  // the last component (or the root) exists
    bool is_dir = false;  // ... and is a directory
    bool is_root = false; // the directory `dir` is the root of a volume, drive or the host
    struct stat st {};    // the last component's status (following a link) when it exists
    file_birth birth;     // ... and when that file was made, where the host keeps it

    std::string path() const; // the directory's path + "/" + name, or its path for a root
};

// How stage 2 looks for the last component of a path: its exact spelling,
// then, where that is missing, any other spelling (as DOS matches a name);
// the exact spelling only; or not at all (the caller's own host call finds
// it, or makes it: `exists` is false and `name` as given).
enum class last_look : unsigned char { any_spelling, own_spelling, none };

// Stage 2 for a whole path: every directory on the way must exist (else 3,
// or 5 when one may not be searched); the last component may be missing
// (exists false). The unmapped-drive error is 3.
[[nodiscard]] int dos_resolve(std::string_view path, host_resolution& out,
                              last_look look = last_look::any_spelling);

// `dir` joined with `name` by one "/".
std::string host_join(const std::string& dir, std::string_view name);
