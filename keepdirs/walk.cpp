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

// `listed_a_file`: the walk's own listing of the directory (mask 10h), which
// has just reached its end, has shown an entry without the directory bit.
// The search with mask 25h finds the same entries as that listing less its
// directories: an entry without the directory bit has neither the hidden
// nor the system bit, and every hidden or system entry is passed over by
// both. So the listing has answered that search, and it need not run again
// (on a file server every search is a round trip): the directory gets the
// filler exactly when the listing showed no file.
[[nodiscard]] int add_filler(walk_job& job, const std::string& dir, bool listed_a_file) {
    const std::string& pattern = join_scratch(job, dir, "*.*");
    if (too_long(job, pattern)) return 1;
    if (listed_a_file) return 0;

    const std::string& filler = join_scratch(job, dir, job.filler_name);
    if (too_long(job, filler)) return 1;
    // DOS open-or-create: an existing filler is neither truncated nor written.
    int handle = -1;
    if (dos_open_or_create(filler, dos_mode::binary, handle) != dos_ok) {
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

// Whether a name the walk listed is the filler's, spelled the same but for
// letter case (a name that the filler's search would find, as DOS matches a
// name without wildcards).
bool is_filler_name(std::string_view listed, std::string_view filler) {
    return names_equal_nocase(listed, filler) &&
           filler.find_first_of("*?") == std::string_view::npos;
}

// `listed_filler`: the spelling of the filler that the walk's listing of
// the directory showed (an entry without the directory bit, so one that the
// search with mask 25h finds as well), empty when it showed none. The search
// then need not run: the open that measures the filler tells whether it is
// still there.
[[nodiscard]] int remove_filler(walk_job& job, const std::string& dir,
                                std::string_view listed_filler) {
    const std::string& filler = join_scratch(job, dir, job.filler_name);
    if (too_long(job, filler)) return 1;
    std::string spelled(listed_filler);
    if (spelled.empty()) {
        dos_search_record record;
        const dta_scope scope(record);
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

int process_directory(walk_job& job, const std::string& dir, bool listed_a_file,
                      std::string_view listed_filler) {
    return job.operation == keepdirs_operation::add ? add_filler(job, dir, listed_a_file)
                                                    : remove_filler(job, dir, listed_filler);
}

int walk_directory(walk_job& job, const std::string& dir) {
    run_state& st = job.state;
    if (st.walk_error) return st.walk_error;
    const std::string& pattern = join_scratch(job, dir, "*.*");
    if (too_long(job, pattern)) return st.walk_error = 1;

    bool has_subdirectory = false;
    bool listed_a_file = false;
    const bool removing = job.operation == keepdirs_operation::remove;
    std::string listed_filler; // read by the remove operation only
    dos_search_record record;
    const dta_scope scope(record);
    int found = dos_find_first(pattern, mask_walk);
    while (found == dos_ok) {
        if (!(record.attribute & attr_subdirectory)) {
            listed_a_file = true;
            if (removing && listed_filler.empty() && is_filler_name(record.name, job.filler_name))
                listed_filler = record.name;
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
        st.walk_error = process_directory(job, dir, listed_a_file, listed_filler);
    return st.walk_error;
}
