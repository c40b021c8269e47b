// What a directory's change time proves about its entries (platform-internal).
//
// Every entry made, removed or renamed in a directory sets the directory's
// change time (ctime), and no program can set it back. So when a
// directory's ctime is the same as it was at an earlier moment, its names
// are the same as they were then, and each name still leads to the entry it
// led to. A stamp records the ctime at a moment; it proves anything only
// when the change could not have fallen into the same tick of the file
// system's clock as the ctime seen: the ctime must then have been older
// than the coarsest clock a file system keeps (two seconds) and more. And
// only where the file system is one known to keep ctime for directories
// (ext2/3/4, XFS, Btrfs, F2FS, tmpfs): a network or user-space file system
// may report times that do not move.
//
// A name set holds the keys of the names a search listed (dos_name_key,
// wildcard.h: names that one pattern without wildcards matches have the same
// key), so that a later search for one name in the same, unchanged directory
// knows that no other spelling of it is there.
#pragma once

#include "platform/internal.h"

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <string_view>

struct dir_stamp {
    bool proves = false; // the ctime below was old enough on a file system that keeps it
    struct timespec ctime {};
};

// The stamp of the directory open as `fd`, whose status `st` was just read.
dir_stamp dir_stamp_of(int fd, const struct stat& st);

// Whether the directory open as `fd` is unchanged since `stamp` was taken.
bool dir_stamp_holds(int fd, const dir_stamp& stamp);

// Whether a read of the directory open as `fd` (on device `dev`) that left
// room in its block for one more entry has reached the directory's end. The
// same file systems as above fill a reader's block for as long as entries
// remain, so the read that would only say "no more" is not needed there.
bool dir_reads_whole(int fd, dev_t dev);

// For tests of a tree made a moment ago: stamps are taken as if the clock
// were `seconds` ahead, so that the tree's change times count as settled.
void dir_stamp_clock_ahead(std::int64_t seconds);

// A fixed-size set of name keys: it may report a key that was never added,
// never the other way round.
struct dir_name_set {
    std::array<std::uint64_t, 16> bits{};
    void add(std::string_view name);
    bool may_hold(std::string_view name) const;
};
