// DOS path resolution in two stages (platform-internal).
//
// Stage 1, dos_path_clean, reads the DOS name alone: its volume or drive
// prefix, its components split at "\" and "/", "." dropped and ".." applied
// (never above the root of a volume, a drive or the host's "/"). Stage 2,
// dos_resolve, maps the cleaned name onto the host directory by directory,
// finding each component's real spelling (exact first, then without regard
// to ASCII case). Every file and search operation goes through these.
#pragma once

#include <dirent.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// An open host directory listing, closed with its owner.
struct dir_closer {
    void operator()(DIR* d) const { ::closedir(d); }
};
using dir_stream = std::unique_ptr<DIR, dir_closer>;

// Whether the host path names a directory (following links).
bool host_is_directory(const std::string& host_path);

enum class dos_root_kind : unsigned char { volume, drive, host_absolute, host_relative };

struct dos_clean_path {
    dos_root_kind kind = dos_root_kind::host_relative;
    std::string root_name;                // volume name, or the drive letter in capitals
    std::vector<std::string> components;  // a relative host path may begin with ".."
};

// Stage 1. 0, or 3 for a name the DOS file system cannot hold (a NUL byte,
// a ":" inside a volume or drive path).
[[nodiscard]] int dos_path_clean(std::string_view path, dos_clean_path& out);

// Where a DOS path lands on the host.
struct host_resolution {
    std::string dir;      // host directory holding the last component
    std::string name;     // the last component as the host spells it, or as given when missing; empty for a root
    bool exists = false;  // the last component (or the root) exists
    bool is_dir = false;  // ... and is a directory
    bool is_root = false; // the directory `dir` is the root of a volume, drive or the host

    std::string path() const;  // dir + "/" + name, or dir for a root
};

// Stage 2 for a whole path: every directory on the way must exist (else 3,
// or 5 when one may not be searched); the last component may be missing
// (exists false). The unmapped-drive error is 3.
[[nodiscard]] int dos_resolve(std::string_view path, host_resolution& out);

// Stage 2 for the directory part alone: resolves `clean` as a directory and
// gives its host path and whether it is a root. 3 when it is missing or not
// a directory.
[[nodiscard]] int dos_resolve_dir(const dos_clean_path& clean, std::string& host_dir,
                                  bool& is_root);

// What a found name is on the host: it exists (a dangling link does not) and
// whether it is a directory.
struct host_entry_type {
    bool exists = false;
    bool is_dir = false;
};

// Finds `name` in host directory `dir`: the exact spelling when it exists,
// else the lowest (in byte order) of the names equal to it without regard to
// ASCII case. 0 and `found` set (spelled filled when found, and `type` when
// given); 5 when the directory may not be searched; 3 when `dir` is not a
// directory.
[[nodiscard]] int host_lookup(const std::string& dir, std::string_view name, std::string& spelled,
                              bool& found, host_entry_type* type = nullptr);

// ASCII-only case-insensitive equality, as the file server compares names.
bool names_equal_nocase(std::string_view a, std::string_view b);

// `dir` joined with `name` by one "/".
std::string host_join(const std::string& dir, std::string_view name);
