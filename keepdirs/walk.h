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

// The processing of one directory for the job's operation; 0 or 1.
// `listed_a_file`: the walk's listing of the directory, run to its end just
// before, showed an entry without the directory bit; the add operation takes
// that listing for its search with mask 25h. `listed_filler`: the spelling
// of the filler file that listing showed (its name but for letter case, not
// a directory), empty when none, so the remove operation need not search
// for it.
[[nodiscard]] int process_directory(walk_job& job, const std::string& dir, bool listed_a_file,
                                    std::string_view listed_filler);
