// The roots a DOS path starts from (platform-internal): one classification
// by shape, and one table from each kind of root to how its directory is
// opened and what it stands for. Path resolution, directory search, the
// drive table and the NetWare calls all ask here what a path's root is.
//
// A new kind of root is a value of dos_root_kind, a row of the table and its
// opener and target (roots.cpp); where its shape is new, a line of
// dos_root_of.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>

struct host_dir; // resolve.h

enum class dos_root_kind : unsigned char { volume, drive, host_absolute, host_relative };

// A path's root as its shape gives it, before anything is looked up.
struct dos_root {
    dos_root_kind kind = dos_root_kind::host_relative;
    std::string_view name; // the volume's name or the drive letter, as written; "" for host paths
    std::string_view rest; // what follows the root's "NAME:" (all of a host path)
};

// "NAME:" with no separator before the colon is a drive when NAME is one
// ASCII letter, else a volume; any other path that begins with "\" or "/" is
// an absolute host path, anything else a relative one.
dos_root dos_root_of(std::string_view path);

// What a kind of root is and how it is reached.
struct dos_root_row {
    dos_root_kind kind;
    // Its directory is a root: ".." never climbs above it, and a search
    // there lists no "." or "..".
    bool is_root;
    // A ":" below it is an ordinary byte of a name (a host path); below a
    // volume or a drive it can only have ended the root's name.
    bool colon_in_names;
    // Its name is kept in capitals (a drive letter).
    bool name_in_capitals;
    // Whether a drive may be mapped to `target`, a path of this kind whose
    // root is `root`; null: no drive is mapped to one.
    bool (*drive_target)(const dos_root& root, std::string_view target);
    // Opens the directory at the root named `name` (its cleaned name) into
    // `dir`. `allow_drive` false: a drive's target is being opened, and a
    // drive there counts as missing. 0 or a DOS error (3 when the root
    // stands for nothing).
    int (*open)(std::string_view name, host_dir& dir, bool allow_drive);
    // What the root stands for now: the volume's directory or the drive's
    // target as the settings give them, empty for a host path; nullopt when
    // the volume is unknown or the drive unmapped.
    std::optional<std::string> (*target)(std::string_view name);
};

const dos_root_row& dos_root_row_of(dos_root_kind kind);

// Whether a drive may be mapped to `target`, written as the drive table
// holds it: printable, on one line, and of a kind whose row takes it (a
// volume path "VOL:DIR" whose volume's name has two characters or more, or
// an absolute host directory written from "/").
bool dos_drive_target_valid(std::string_view target);
