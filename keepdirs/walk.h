// The directory walk of keepdirs and the add and remove processing of each
// directory, on the DOS directory search and file services.
//
// The walk goes depth first through the subdirectories (entries of
// attribute exactly 10h whose name does not begin with "."), each level with
// its own search record. Add processes only directories without
// subdirectories: one whose search with mask 25h finds nothing gets the
// filler file. Remove processes every directory after its subdirectories,
// the start directory last, and deletes the filler file only when it opens
// and its length is 0. Every built path is limited to 64 characters. The
// first error ends the walk; what was created or removed before it stays.
#pragma once

#include "keepdirs/console.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::size_t max_path_length = 64;

inline constexpr std::uint8_t mask_walk = 0x10;  // ordinary entries and directories
inline constexpr std::uint8_t mask_files = 0x25; // ordinary, read-only, system, archive
inline constexpr std::uint8_t attr_subdirectory = 0x10;

// The state of one run, all zero at start. walk_error only goes from 0 to 1.
struct run_state {
    std::int32_t directories_processed = 0;
    std::int32_t filler_files = 0;
    int walk_error = 0;
};

struct walk_job {
    keepdirs_operation operation = keepdirs_operation::add;
    std::string filler_name;
    keepdirs_console* console = nullptr;
    run_state state;
    std::string scratch; // the search pattern or filler path of the call at hand
};

// Walks `dir` and everything below it; returns the walk error (0 or 1).
[[nodiscard]] int walk_directory(walk_job& job, const std::string& dir);

// What the walk's listing of a directory (mask 10h), run to its end, showed
// of the entries without the directory bit: the very entries that a search
// with mask 25h finds (an entry without the directory bit has neither the
// hidden nor the system bit, and both searches pass over every hidden or
// system entry). So the listing answers the operations' own searches.
struct listing_seen {
    bool a_file = false;        // it showed such an entry
    std::string filler_spelled; // the remove operation: the filler's name among them, but for
                                // letter case (the first such spelling listed)
    bool search_needed = false; // a name that may be the filler's in another form (or the
                                // filler's name is a pattern): without a spelling above, the
                                // search must run

    // Takes listed entry `name` (no directory) for the remove operation.
    void take(std::string_view name, std::string_view filler);
};

// The processing of one directory for the job's operation, with what its
// listing showed; 0 or 1.
[[nodiscard]] int process_directory(walk_job& job, const std::string& dir,
                                    const listing_seen& seen);
