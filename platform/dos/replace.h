// Replacing a file whole (platform-internal).
//
// A DOS create of a file makes, on this workstation, a new file beside the
// one named: the handle writes into the new file, and closing the handle
// renames it over the old one. So the old file stays whole until the new one
// is complete, a save that fails part way (a full disk) leaves the old file
// as it was, and two programs that write the same name at once leave the
// whole file of one of them. A character device (a printer port, /dev/null,
// /dev/full) is written as itself. The drive table is changed the same way.
#pragma once

#include "platform/internal.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "platform/dos/unique_fd.h"

// A new file beside the one it replaces, while its handle is open.
struct file_replacement {
    unique_fd dir;        // the directory of both files
    std::string name;     // the file replaced, as the host spells it
    std::string temp;     // the new file; empty when no replacement is pending
    bool spoiled = false; // a write into the new file failed or fell short

    bool pending() const { return !temp.empty(); }
};

// The name of a new file made beside `name`: `prefix`, `name`, ".new-" and
// six letters or digits. Saves use a leading dot (a hidden name for DOS
// programs); the drive table none.
inline constexpr std::string_view replacement_infix = ".new-";
inline constexpr std::size_t replacement_suffix_length = 6;

// Whether `entry` is a name `new_file_beside` makes for `name` with `prefix`.
bool is_replacement_name(std::string_view entry, std::string_view prefix, std::string_view name);

// Makes a new file with a fresh name of that form in directory `dir`, open
// for reading and writing, with mode `mode` (less the umask). `temp` gets its
// name. -1 and errno when it cannot be made.
[[nodiscard]] int new_file_beside(int dir, std::string_view prefix, std::string_view name,
                                  mode_t mode, std::string& temp);

// Starts the replacement of `name` in directory `dir`, whose status is
// `existing` (nullptr when there is no file of that name). The new file
// takes the old one's mode and, where the user may give them, its owner and
// group; a new name gets the mode a create gives. `file` gets the new file.
// 0, or -1 and errno.
[[nodiscard]] int replacement_begin(int dir, const std::string& name, const struct stat* existing,
                                    file_replacement& out, unique_fd& file);

// Ends the replacement whose new file `file` has been written: the data is
// flushed to the disk, the file closed and renamed over the old one. When
// the replacement is spoiled, or one of these steps fails, the new file is
// removed and the old one stays as it was; only a rename that failed after
// taking the old file away (rename_left_no_target) leaves the new file, the
// one copy left, where it is. 0, or the DOS error of the step
// that failed (a full disk is 14).
[[nodiscard]] int replacement_finish(file_replacement& r, unique_fd& file);

// Removes the new file of a replacement that will not be finished (a
// program ending with the handle still open).
void replacement_abandon(file_replacement& r);

// The rename step of every replacement (renameat). A file server refuses a
// rename over a file another program holds open for a moment (EBUSY,
// ETXTBSY): such a rename is tried again, with short sleeps, for up to
// `rename_settle_ms` in all. 0, or -1 and errno.
inline constexpr int rename_settle_ms = 2000;
[[nodiscard]] int rename_settling(int from_dir, const char* from, int to_dir, const char* to);

// After a rename over `name` in `dir` failed: whether `name` is gone. A
// file server that carries a rename out as the removal of the old file and
// then the rename (smbnetfs) can fail between the two; the new file then
// holds the only copy of what was there and is not to be removed.
[[nodiscard]] bool rename_left_no_target(int dir, const char* name);

// The host call that rename_settling makes; tests put a double of the
// server's refusals here.
extern int (*host_rename_call)(int from_dir, const char* from, int to_dir, const char* to);

// Follows `path` through symbolic links (at most 40, as the host does) to
// the file they lead to, which may be missing. false for a longer chain or
// a link that cannot be read.
[[nodiscard]] bool follow_links(const std::string& path, std::string& target);

struct host_resolution;

// Starts the replacement of the file a create resolved to (see
// replacement_begin). A name that is a link is followed to the file it
// leads to, which is replaced in its own directory, so the link stays. 0 or
// a DOS error as a create's.
[[nodiscard]] int replacement_begin_for(const host_resolution& where, file_replacement& out,
                                        unique_fd& file);
