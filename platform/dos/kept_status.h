// The status of an entry read last, kept for a moment (platform-internal).
//
// A walk looks at one entry several times in a row: its directory's listing
// reads it, then the search for its name, the open that takes its length and
// the delete look at it again, all within microseconds. So the status read
// last is kept, with the number of the directory handle it was read through
// and the entry's name, and the next look at the same entry through the same
// handle takes it instead of asking the host again:
//   - for `status_kept_for` after it was read, no longer: a change that
//     another program makes is seen at most that late (a network client's
//     attribute cache, kept to a millisecond);
//   - until this program changes anything on the host (a create, an open for
//     writing, a write, a delete): its own changes are seen at once;
//   - only the status of an entry that is no symbolic link (a link's target
//     is looked up anew each time).
// A handle's number is given when a directory is opened for a search and
// goes with the handle when a later search takes it over, so a number is
// never that of another directory.
#pragma once

#include "platform/internal.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/dos/resolve.h"

inline constexpr std::chrono::microseconds status_kept_for{1000};

// A new directory handle number, never 0 (0: a handle that keeps nothing).
std::uint64_t kept_status_new_handle();

// The moment a status is read, to be given to kept_status_put with it.
std::int64_t kept_status_clock();

// Keeps the status `st` of `name` in handle `handle`, read at `read_at`
// (kept_status_clock, taken before the host was asked). `st` must be the
// entry's own (read without following a link), of an entry that is no link.
void kept_status_put(std::uint64_t handle, std::string_view name, const struct stat& st,
                     const file_birth& birth, std::int64_t read_at);

// The kept status of `name` in handle `handle`, when it is still good.
bool kept_status_get(std::uint64_t handle, std::string_view name, struct stat& st,
                     file_birth& birth);

// This program is changing something on the host: nothing kept stands.
void kept_status_forget();

// For tests: statuses are kept for `how_long` instead of status_kept_for
// (which a zero or negative `how_long` restores), and nothing kept stands.
void kept_status_keep_for(std::chrono::microseconds how_long);
