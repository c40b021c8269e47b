#include "platform/dos/find.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <new>
#include <vector>

#include "platform/dos/dir_block.h"
#include "platform/dos/dir_stamp.h"
#include "platform/dos/errno_map.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/kept_status.h"
#include "platform/dos/resolve.h"
#include "platform/dos/unique_fd.h"
#include "platform/dos/wildcard.h"

namespace {

constexpr std::uint8_t attr_read_only = 0x01;
constexpr std::uint8_t attr_hidden = 0x02;
constexpr std::uint8_t attr_system = 0x04;
constexpr std::uint8_t attr_volume = 0x08;
constexpr std::uint8_t attr_directory = 0x10;
constexpr std::uint8_t attr_archive = 0x20;

std::uint8_t attributes_of(const struct stat& st, std::string_view name, bool link = false) {
    std::uint8_t attribute = 0;
    if (S_ISDIR(st.st_mode)) {
        // A symbolic link to a directory is not part of the tree it stands in:
        // it is listed as a system directory, so a walk that takes plain
        // subdirectories only never leaves the tree through it.
        attribute = link ? attr_directory | attr_system : attr_directory;
    } else {
        attribute = attr_archive;
        if (!(st.st_mode & S_IWUSR)) attribute |= attr_read_only;
    }
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attribute |= attr_hidden;
    return attribute;
}

// DOS packs dates from 1980 to 2107; times outside are clamped to the ends.
void pack_local_time(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
    std::tm local{};
    if (!::localtime_r(&when, &local) || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (local.tm_year > 80 + 127) {
        time = (23 << 11) | (59 << 5) | 29;
        date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) |
                                      (local.tm_sec / 2));
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                      local.tm_mday);
}

// The entries of a tree were mostly written in a few seconds, so the
// conversions of recent times are kept, a few seconds at a time (a second's
// slot holds the conversion of the second last put there), and used again
// for the same second.
void pack_time(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
    struct converted {
        bool known = false;
        std::time_t when = 0;
        std::uint16_t time = 0, date = 0;
    };
    static std::array<converted, 16> kept;
    converted& slot = kept[static_cast<std::size_t>(when) % kept.size()];
    if (!slot.known || slot.when != when) {
        pack_local_time(when, slot.time, slot.date);
        slot.when = when;
        slot.known = true;
    }
    time = slot.time;
    date = slot.date;
}

dos_dir_entry entry_of(const struct stat& st, std::string name, bool link) {
    dos_dir_entry entry;
    entry.attribute = attributes_of(st, name, link);
    pack_time(st.st_mtime, entry.time, entry.date);
    if (!S_ISDIR(st.st_mode))
        entry.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
    entry.name = std::move(name);
    return entry;
}

// Every special bit of the entry (hidden, system, directory) must be asked for.
bool mask_admits(std::uint8_t attribute, std::uint8_t mask) {
    constexpr std::uint8_t special = attr_hidden | attr_system | attr_directory;
    return (attribute & special & ~mask) == 0;
}

void fill_record(dos_search_record& record, dos_dir_entry entry) {
    record.attribute = entry.attribute;
    record.time = entry.time;
    record.date = entry.date;
    record.size = entry.size;
    record.name = std::move(entry.name);
}

// Splits a search pattern into its directory part and the name pattern
// after the last separator (or after the volume or drive colon).
void split_pattern(std::string_view pattern, std::string_view& dir, std::string_view& name) {
    std::size_t cut = std::string_view::npos;
    for (std::size_t i = pattern.size(); i-- > 0;) {
        if (pattern[i] == '\\' || pattern[i] == '/') {
            cut = i;
            break;
        }
    }
    if (cut == std::string_view::npos) cut = pattern.find(':');
    if (cut == std::string_view::npos) {
        dir = {};
        name = pattern;
    } else {
        dir = pattern.substr(0, cut + 1);
        name = pattern.substr(cut + 1);
    }
}

} // namespace

// A search: its directory, open and lent to path resolution, and the
// entries of the block read last that are still to come.
struct dos_search_state {
    search_anchor anchor;
    std::string pattern;
    std::uint8_t mask = 0;
    dos_entry_detail detail = dos_entry_detail::full;
    bool every_name = false; // the pattern is "*.*"
    bool single = false;     // the pattern is a single name (single_name)
    std::string given_first; // the pattern's own spelling, given before the listing
    dir_block block;
    bool rewind = false;        // the handle must go back to the start before the first block
    bool reading = false;       // the first block has been read
    bool more = true;           // the directory may hold entries beyond the block
    bool colon_spelled = false; // a name holding ":" joined to the directory names it again
    int failed = 0; // the critical error that ended the reading, given after the entries read
    std::vector<dos_dir_entry> ready;
    std::size_t next = 0;

    dos_search_state() = default;
    dos_search_state(const dos_search_state&) = delete;
    dos_search_state& operator=(const dos_search_state&) = delete;
    ~dos_search_state() { anchor_unregister(anchor); }
};

namespace {

// Searches follow each other quickly in a walk, so the room of a search that
// ended is kept for the next, with the memory of its entry list, its
// directory's components and its host path. The room holds no search while it
// waits, so nothing in it outlives the program's end.
struct spare_state {
    void* room = nullptr; // from operator new, the size of a dos_search_state
    std::vector<dos_dir_entry> ready;
    std::vector<std::string> components;
    std::string host_path;
};

constexpr std::size_t spare_limit = 16;
bool spares_gone = false; // the list below has been destroyed at the program's end

struct spare_list {
    std::vector<spare_state> states;
    ~spare_list() {
        for (spare_state& spare : states)
            ::operator delete(spare.room);
        spares_gone = true;
    }
};
spare_list spares;

dos_search_state* new_search_state() {
    if (spares.states.empty()) return new dos_search_state;
    spare_state spare = std::move(spares.states.back());
    spares.states.pop_back();
    auto* state = new (spare.room) dos_search_state;
    state->ready = std::move(spare.ready);
    state->anchor.where.components = std::move(spare.components);
    state->anchor.host_path = std::move(spare.host_path);
    return state;
}

} // namespace

void dos_search_end::operator()(dos_search_state* state) const {
    if (!state) return;
    if (spares_gone || spares.states.size() == spare_limit) {
        delete state;
        return;
    }
    spare_state spare{state, std::move(state->ready), std::move(state->anchor.where.components),
                      std::move(state->anchor.host_path)};
    state->~dos_search_state();
    spare.ready.clear();
    spare.components.clear();
    spare.host_path.clear();
    spares.states.push_back(std::move(spare));
}

namespace {

dos_search_record default_dta;
dos_search_record* current_dta = &default_dta;

// Whether a DOS path can name the entry again, as a program does when it
// joins the name to the search's directory with "\". A "\" in a name is read
// as a separator (a ".." after it climbs, out of the tree being walked), so
// such a host name is no DOS name: it is not offered under any mask, since a
// program given it would reach another entry. A ":" ends a volume or drive
// name in a name given alone and is refused after the volume or drive of a
// path; below a host directory it is an ordinary byte.
bool spelled_back(const dos_search_state& s, std::string_view name) {
    for (char c : name)
        if (c == '\\' || (c == ':' && !s.colon_spelled)) return false;
    return true;
}

// Whether an entry of host type `type` and this name may be admitted at all,
// told before its status is read: a hidden name or a plain directory is
// passed over at once when the mask does not ask for it.
bool may_admit(const dos_search_state& s, std::string_view name, unsigned char type) {
    if (!spelled_back(s, name) || !(s.every_name || dos_name_matches(s.pattern, name)))
        return false;
    const bool dots = name == "." || name == "..";
    if (name[0] == '.' && !dots && !(s.mask & attr_hidden)) return false;
    if (type == DT_DIR && !(s.mask & attr_directory)) return false;
    return true;
}

// The reading of the directory failed with host error `err`: a lost or
// failing server ends the search with its critical error once the entries
// read before are given; any other failure (the directory has gone) ends it
// as its last entry would.
void reading_failed(dos_search_state& s, int err) {
    s.more = false;
    if (!s.failed) s.failed = dos_server_error(err, host_call::read);
}

// The status of entry `name` of the search's directory (a link's target's)
// and whether it is a link; false when it has gone or is a dangling link, or
// the server failed (which ends the search).
bool entry_status(dos_search_state& s, const char* name, struct stat& st, bool& link) {
    file_birth birth;
    if (entry_status_kept(s.anchor.fd.get(), s.anchor.handle, name, st, birth, link) == 0)
        return true;
    if (int critical = dos_server_error(errno, host_call::lookup)) {
        s.more = false;
        if (!s.failed) s.failed = critical;
    }
    return false;
}

void offer(dos_search_state& s, std::string_view name, const struct stat& st, bool link) {
    dos_dir_entry entry = entry_of(st, std::string(name), link);
    if (mask_admits(entry.attribute, s.mask)) s.ready.push_back(std::move(entry));
}

// An entry of the listing whose status has not been read yet (every entry
// whose status is read has the directory or the archive bit).
constexpr std::uint8_t status_unread = 0;

// The attribute of a plain file as the listing tells its kind (a search of
// file kinds); `status_unread` for any other entry, whose status must be
// read.
std::uint8_t attribute_of_file_kind(const dir_item& item) {
    if (item.type != DT_REG) return status_unread;
    return item.name[0] == '.' ? attr_archive | attr_hidden : attr_archive;
}

// Reads the next block of the directory and adds the names it lists that the
// pattern and the mask may admit to those ready; each one's status is read
// only when the search reaches it (take_status), so a search that ends early
// reads no more statuses than the entries it gave. A directory that can no
// longer be read ends the search. On a
// file system that fills the block while entries remain, a block with room
// left is the last (the search's own directory must be known by its device).
//
// Every name read goes into the anchor's name set, which holds all the
// directory's names once the last block is read without error.
void take_block(dos_search_state& s) {
    if (s.failed) return;
    if (!s.reading) {
        s.reading = true;
        s.anchor.names = dir_name_set{};
        s.anchor.names_whole = false;
    }
    if (s.rewind) {
        s.rewind = false;
        if (::lseek(s.anchor.fd.get(), 0, SEEK_SET) != 0) {
            reading_failed(s, errno);
            return;
        }
    }
    if (int err = dir_block_read(s.anchor.fd.get(), s.block, s.more)) {
        reading_failed(s, err);
        return;
    }
    if (s.more && s.anchor.identified && dir_block_has_room(s.block) &&
        dir_reads_whole(s.anchor.fd.get(), s.anchor.dev))
        s.more = false;
    if (!s.more) s.anchor.names_whole = true;
    dir_item item;
    while (dir_block_next(s.block, item)) {
        if (item.name == "." || item.name == "..") continue;
        s.anchor.names.add(item.name);
        if (item.name == s.given_first || !may_admit(s, item.name, item.type)) continue;
        dos_dir_entry listed;
        listed.attribute =
            s.detail == dos_entry_detail::file_kinds ? attribute_of_file_kind(item) : status_unread;
        if (listed.attribute != status_unread && !mask_admits(listed.attribute, s.mask)) continue;
        listed.name = std::string(item.name);
        s.ready.push_back(std::move(listed));
    }
}

// Reads the status of a listed entry as the search reaches it; false when
// the entry has gone or is a dangling link since the listing, or the mask
// does not admit what its status shows.
bool take_status(dos_search_state& s, dos_dir_entry& entry) {
    struct stat st;
    bool link = false;
    if (!entry_status(s, entry.name.c_str(), st, link)) return false;
    entry = entry_of(st, std::move(entry.name), link);
    return mask_admits(entry.attribute, s.mask);
}

// Whether the pattern is a name without wildcards that a DOS path spells.
bool single_name(const dos_search_state& s) {
    const std::string& name = s.pattern;
    return !dos_has_wildcard(name) && name != "." && name != ".." && spelled_back(s, name);
}

// Whether a search for a single name is sure to find nothing without
// reading the directory: the search it took the handle over from knows.
bool known_absent(const dos_search_state& s) {
    return s.single && anchor_lacks_name(s.anchor, s.pattern);
}

// A pattern without wildcards first looks for its own spelling, which is
// what the same name opens: when that entry is there and the mask admits
// it, it is the first match and the directory need not be read unless the
// search goes on (to other spellings of the name). True when it was taken.
bool take_own_spelling(dos_search_state& s) {
    const std::string& name = s.pattern;
    struct stat st;
    bool link = false;
    if (!s.single || !entry_status(s, name.c_str(), st, link)) return false;
    offer(s, name, st, link);
    if (s.ready.empty()) return false;
    s.given_first = name;
    return true;
}

// "." and "..", with the directory's own status.
void take_dots(dos_search_state& s) {
    const bool dot = may_admit(s, ".", DT_DIR), dot_dot = may_admit(s, "..", DT_DIR);
    struct stat st;
    if ((!dot && !dot_dot) || ::fstat(s.anchor.fd.get(), &st) != 0) return;
    s.anchor.stamp = dir_stamp_of(s.anchor.fd.get(), st);
    s.anchor.identified = true;
    s.anchor.dev = st.st_dev;
    s.anchor.ino = st.st_ino;
    if (dot) offer(s, ".", st, false);
    if (dot_dot) offer(s, "..", st, false);
}

} // namespace

void dta_set(dos_search_record* record) {
    current_dta = record ? record : &default_dta;
}

dos_search_record* dta_get() {
    return current_dta;
}

int dos_find_first(std::string_view pattern, std::uint8_t attribute_mask, dos_entry_detail detail) {
    dos_flush_all(); // the entries' lengths as written
    dos_search_record& record = *current_dta;
    record.search.reset();

    std::string_view dir_part, name_pattern;
    split_pattern(pattern, dir_part, name_pattern);
    dos_clean_path clean;
    if (int err = dos_path_clean_kept(dir_part, clean)) return err;
    host_dir where;
    unique_fd dir;
    if (int err = dos_open_dir(clean, clean.components.size(), where)) return err;
    const search_anchor* lender = where.lender;
    bool rewind = false;
    if (int err = dos_dir_for_reading(where, dir, rewind)) return err;
    if (name_pattern.empty() || name_pattern.find('\0') != std::string_view::npos)
        return dos_err_file_not_found;
    if (attribute_mask == attr_volume) return dos_err_no_more_files;

    auto s = std::unique_ptr<dos_search_state, dos_search_end>(new_search_state());
    s->ready.reserve(8);
    s->anchor.fd = std::move(dir);
    s->rewind = rewind;
    s->pattern = std::string(name_pattern);
    s->mask = attribute_mask;
    s->detail = detail;
    s->every_name = s->pattern == "*.*";
    s->colon_spelled = !dir_part.empty() && dos_root_row_of(clean.kind).colon_in_names;
    s->anchor.where = std::move(clean);
    where.full_path_into(s->anchor.host_path);
    s->anchor.root = std::move(where.root);
    s->anchor.is_root = where.is_root;
    static std::uint64_t searches = 0;
    s->anchor.id = ++searches;
    s->anchor.parent_id = where.parent_id;
    s->anchor.handle = rewind ? lender->handle : kept_status_new_handle();
    if (rewind) {
        // The handle taken over is that directory's, with what its search
        // learnt of it.
        s->anchor.identified = lender->identified;
        s->anchor.dev = lender->dev;
        s->anchor.ino = lender->ino;
        s->anchor.stamp = lender->stamp;
        s->anchor.names = lender->names;
        s->anchor.names_whole = lender->names_whole;
    }
    if (!s->anchor.is_root) take_dots(*s);
    s->single = single_name(*s);
    if (known_absent(*s))
        s->more = false;
    else if (!take_own_spelling(*s))
        take_block(*s);
    if (&record != &default_dta) anchor_register(s->anchor);
    record.search = std::move(s);
    return dos_find_next();
}

int dos_find_next() {
    dos_search_record& record = *current_dta;
    dos_search_state* s = record.search.get();
    if (!s || s->anchor.ended) return s && s->failed ? s->failed : dos_err_no_more_files;
    for (;;) {
        while (s->next == s->ready.size() && s->more) {
            s->ready.clear();
            s->next = 0;
            take_block(*s);
        }
        if (s->next == s->ready.size() || s->failed) {
            // The handle stays with the record, for the next look into the directory.
            s->anchor.ended = true;
            s->ready.clear();
            if (s->failed) {
                // What was read of a directory whose server failed is no whole listing.
                s->anchor.names_whole = false;
                anchor_unregister(s->anchor);
                return s->failed;
            }
            return dos_err_no_more_files;
        }
        dos_dir_entry& entry = s->ready[s->next++];
        if (entry.attribute != status_unread || take_status(*s, entry)) {
            fill_record(record, std::move(entry));
            return dos_ok;
        }
    }
}

int dos_get_attributes(std::string_view path, std::uint8_t& attribute) {
    dos_flush_all();
    host_resolution where;
    if (int err = dos_resolve(path, where)) return err;
    if (!where.exists) return dos_err_file_not_found;
    attribute = attributes_of(where.st, where.name);
    return dos_ok;
}
