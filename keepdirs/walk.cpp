#include "keepdirs/walk.h"

#include "keepdirs/copy_error_box.h"
#include "platform/ascii.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"

#include <algorithm>

namespace {

constexpr std::string_view msg_too_long = "error: path is too long\n";
constexpr std::string_view msg_remove_failed =
    "error: failed in the process of removing the file\n";
constexpr std::string_view msg_search_failed =
    "error: failed in the process of searching the directory\n";

// `dir` + "\\" + `name`, written into `out`.
void join_into(std::string& out, const std::string& dir, std::string_view name) {
    out.assign(dir);
    out += '\\';
    out += name;
}

std::string join(const std::string& dir, std::string_view name) {
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    join_into(path, dir, name);
    return path;
}

// The same in the job's scratch text, for a path that is only passed to one
// call: a walk builds two of them for every directory.
const std::string& join_scratch(walk_job& job, const std::string& dir, std::string_view name) {
    join_into(job.scratch, dir, name);
    return job.scratch;
}

// A built path over the limit: the message, an empty line and the path.
bool too_long(walk_job& job, const std::string& path) {
    if (path.size() <= max_path_length) return false;
    console_walk_error(*job.console, std::string(msg_too_long) + "\n" + path);
    return true;
}

// Whether a search's result ends its listing as the directory's end does:
// no (more) entries, a directory that is not there (it vanished during the
// walk, or the start directory is missing) or one that cannot be searched.
// Any other failure (a lost or failing file server's critical error, no
// handle left) is no empty directory: it is an error of the walk.
bool listing_ended(int result) {
    return result == dos_err_no_more_files || result == dos_err_file_not_found ||
           result == dos_err_path_not_found || result == dos_err_access_denied;
}

// An error of the walk at `path`: the message, an empty line and the path.
[[nodiscard]] int walk_failed(walk_job& job, std::string_view message, const std::string& path) {
    console_walk_error(*job.console, std::string(message) + "\n" + path + "\n");
    return 1;
}

// `listed_a_file`: the walk's own listing of the directory, which has just
// reached its end, has shown an entry without the directory bit. That
// listing has answered the search with mask 25h (listing_seen), so the
// search need not run again (on a file server every search is a round
// trip): the directory gets the filler exactly when the listing showed no
// file.
[[nodiscard]] int add_filler(walk_job& job, const std::string& dir, bool listed_a_file) {
    const std::string& pattern = join_scratch(job, dir, "*.*");
    if (too_long(job, pattern)) return 1;
    if (listed_a_file) return 0;

    const std::string& filler = join_scratch(job, dir, job.filler_name);
    if (too_long(job, filler)) return 1;
    // DOS open-or-create: an existing filler is neither truncated nor written.
    // The listing showed no file, so no spelling of the filler's name: only
    // its own spelling is looked for.
    int handle = -1;
    if (dos_open_or_create(filler, dos_mode::binary, handle, dos_name_lookup::listed_absent) !=
        dos_ok) {
        show_copy_error_box(*job.console);
        return 1;
    }
    // The open made the filler; a failed close does not take it away.
    (void)dos_close(handle);
    console_show_filler_files(*job.console, ++job.state.filler_files);
    return 0;
}

// A filler that cannot be opened or whose length is not 0 is left alone:
// it is not one of ours.
bool zero_length(const std::string& path) {
    int handle = -1;
    if (dos_open(path, dos_access::read, dos_mode::binary, handle) != dos_ok) return false;
    std::uint32_t length = 0;
    bool empty = dos_file_length(handle, length) == dos_ok && length == 0;
    (void)dos_close(handle); // only read: the length stands whatever the close gives
    return empty;
}

// Whether the filler's name is a pattern, which a listed name is not
// compared with: its search must run.
bool is_pattern(std::string_view filler) {
    return filler.find_first_of("*?") != std::string_view::npos;
}

// Whether a name the walk listed is the filler's, spelled the same but for
// letter case (a name that the filler's search would find, as DOS matches a
// name without wildcards).
bool is_filler_name(std::string_view listed, std::string_view filler) {
    return !is_pattern(filler) && names_equal_nocase(listed, filler);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    const char upper = ascii_upper(c);
    return upper >= 'A' && upper <= 'F' ? upper - 'A' + 10 : -1;
}

// Whether a name the walk listed may be the filler's in the escaped form a
// file server's client lists some names in, while it opens them by either
// form (smbnetfs lists "@" as "%40" and "%" as "%25"): each "%" with two hex
// digits read as the byte they give, it is the filler's name.
bool may_be_escaped_filler_name(std::string_view listed, std::string_view filler) {
    if (listed.find('%') == std::string_view::npos) return false;
    std::string plain;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        int high = -1, low = -1;
        if (listed[i] == '%' && i + 2 < listed.size() && (high = hex_digit(listed[i + 1])) >= 0 &&
            (low = hex_digit(listed[i + 2])) >= 0) {
            plain += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            plain += listed[i];
        }
    }
    return names_equal_nocase(plain, filler);
}

} // namespace

void listing_seen::take(std::string_view name, std::string_view filler) {
    a_file = true;
    if (!filler_spelled.empty()) return;
    if (is_filler_name(name, filler))
        filler_spelled = name;
    else if (!search_needed && (is_pattern(filler) || may_be_escaped_filler_name(name, filler)))
        search_needed = true;
}

namespace {

// `seen`: what the walk's listing of the directory, which has just reached
// its end, showed of the entries that the search with mask 25h finds (see
// listing_seen). A listing that showed neither the filler's spelling nor a
// name that may be the filler's has answered that search: there is no
// filler to remove. A filler the listing showed needs no search either: the
// open that measures it tells whether it is still there.
[[nodiscard]] int remove_filler(walk_job& job, const std::string& dir, const listing_seen& seen) {
    const std::string& filler = join_scratch(job, dir, job.filler_name);
    if (too_long(job, filler)) return 1;
    if (seen.filler_spelled.empty() && !seen.search_needed) return 0;
    std::string spelled(seen.filler_spelled);
    // The search goes on until the delete: a search in progress lends its
    // handle of the directory to the open and the delete that follow, so
    // neither of them looks the directory up again.
    dos_search_record record;
    const dta_scope scope(record);
    if (spelled.empty()) {
        const int found = dos_find_first(filler, mask_files);
        if (found != dos_ok)
            return listing_ended(found) ? 0 : walk_failed(job, msg_search_failed, filler);
        spelled = record.name;
    }
    // The file is measured and deleted by the spelling the directory gave:
    // the one entry meant, even when another spelling of the name appears.
    // (The same length as the filler's name, so within the 64 characters.)
    const std::string& measured = join_scratch(job, dir, spelled);
    if (!zero_length(measured)) return 0;
    const int deleted = dos_delete(measured);
    // The name no longer leads to the zero-length file measured (it went,
    // or something else took its place): nothing of ours is left to remove.
    if (deleted == dos_err_file_not_found) return 0;
    if (deleted != dos_ok) return walk_failed(job, msg_remove_failed, join(dir, job.filler_name));
    console_show_filler_files(*job.console, ++job.state.filler_files);
    return 0;
}

} // namespace

int process_directory(walk_job& job, const std::string& dir, const listing_seen& seen) {
    return job.operation == keepdirs_operation::add ? add_filler(job, dir, seen.a_file)
                                                    : remove_filler(job, dir, seen);
}

int walk_directory(walk_job& job, const std::string& dir) {
    run_state& st = job.state;
    if (st.walk_error) return st.walk_error;
    const std::string& pattern = join_scratch(job, dir, "*.*");
    if (too_long(job, pattern)) return st.walk_error = 1;

    bool has_subdirectory = false;
    const bool removing = job.operation == keepdirs_operation::remove;
    listing_seen seen;
    dos_search_record record;
    const dta_scope scope(record);
    // The walk reads only the names of files and that they are files: their
    // status is not read (directories' is, as the walk enters them).
    int found = dos_find_first(pattern, mask_walk, dos_entry_detail::file_kinds);
    while (found == dos_ok) {
        if (!(record.attribute & attr_subdirectory)) {
            if (removing)
                seen.take(record.name, job.filler_name);
            else
                seen.a_file = true;
        }
        if (!record.name.starts_with('.') && record.attribute == attr_subdirectory) {
            has_subdirectory = true;
            console_show_directories(*job.console, ++st.directories_processed);
            std::string child = join(dir, record.name);
            if (child.size() > max_path_length) {
                console_walk_error(*job.console, msg_too_long);
                st.walk_error = 1;
            }
            if (!st.walk_error) st.walk_error = walk_directory(job, child);
        }
        if (st.walk_error) break;
        dta_set(&record);
        found = dos_find_next();
    }
    if (!st.walk_error && found != dos_ok && !listing_ended(found))
        st.walk_error = walk_failed(job, msg_search_failed,
                                    join(dir, "*.*")); // the scratch text is a child's now

    if (!st.walk_error && (removing || !has_subdirectory))
        st.walk_error = process_directory(job, dir, seen);
    return st.walk_error;
}
