// The drive table: the workstation's drive letter mappings, a text file of
// one "X: TARGET" line per drive, where TARGET is a NetWare path
// ("SYS:COURSES") or an absolute host directory ("/home/t1"). Blank lines and
// lines whose first non-blank character is "#" are comments. The file is
// changed under a lock (flock on the file's name + ".lock") by writing a new
// file and renaming it over the old one, so readers never see half a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct drive_mapping {
    char letter;        // 'A'..'Z'
    std::string target; // as written, surrounding blanks removed
};

// The path of the table: NW_DRIVES, else $XDG_STATE_HOME/nw/drives, with
// $XDG_STATE_HOME defaulting to ~/.local/state. Read at each call.
std::string drive_table_path();

// The mappings in letter order, one per letter (of several lines for one
// letter the last counts). A missing file is an empty table; a file that
// cannot be read, a directory, or one with a line that is neither a comment
// nor a valid mapping gives nullopt. Each call looks at the file: the
// table parsed last is given again only while the file's name, device,
// inode, size and modification time are those it was read with, and not
// when it had been changed less than two seconds before that read.
std::optional<std::vector<drive_mapping>> drive_table_read();

// The mapping of `letter` (either case) in the current table; nullopt when
// unmapped or when the table cannot be read.
std::optional<std::string> drive_table_lookup(char letter);

// Sets the target of `letter` (replacing its line, or adding one at the end)
// or, with nullopt, removes its lines. Every other line is kept byte for
// byte. Creates the table and its directory when missing. false when the
// letter or target is invalid (a target must be a NetWare path or an
// absolute host directory, on one line), or the table cannot be locked,
// read, parsed or written; the old table is then left as it was.
[[nodiscard]] bool drive_table_update(char letter, std::optional<std::string_view> target);
