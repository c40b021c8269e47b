// DOS directory search (find first / find next) and the disk transfer area.
//
// A search fills the current disk transfer area, a caller-owned
// dos_search_record made current with dta_set. The record carries the state
// of its search, so several searches can run at once (a directory walk keeps
// one record per level): the caller makes its record current again before
// each dos_find_next.
//
// A search holds its directory open from find first until a new search
// starts in its record or the record goes. It goes on in that directory even
// when the directory is renamed meanwhile, and it lends the handle to the
// file and search services: a path that names the directory or lies below
// it is looked up from there, and below it no directory is entered through
// a symbolic link, so a walk that descends into the subdirectories its
// searches list stays inside its tree. (Only searches in a caller's record
// lend their handle: one left in the platform's default record would hold
// its directory for the rest of the run.) Once a search has reported its last
// entry, the next search in the same directory takes its handle over, and
// with it the names it read: a search for one name that none of them
// spells, in a directory unchanged since (dir_stamp.h), ends at once
// without reading the directory again. The
// entries are read in large blocks, each block when the search reaches it,
// so a search needs the same memory for any size of directory; the names of
// a block are taken as the block is read (a small directory is one block,
// taken at find first), and each entry's status only when the search reaches
// that entry, so a search that stops early has read the statuses of the
// entries it gave and no more. An entry removed before the search reaches it
// is passed over, as DOS passes over an entry deleted meanwhile; a directory
// that vanishes during the search ends it.
//
// Patterns: the last component of the path is the pattern, matched without
// regard to letter case with DOS rules: the name is split at its last dot
// into name and extension; "?" matches one character (or none at the end of
// a part), "*" matches the rest of its part; a pattern without a dot matches
// only names without an extension; "*.*" matches every name. Matches come
// in the host's directory order, except that a pattern without wildcards
// gives first the entry spelled as the pattern is, when there is one: the
// entry the same name opens (the host may hold other spellings of it, which
// follow in directory order).
//
// Attributes of an entry: 10h directory, 20h every file, 01h a file without
// owner write permission, 02h a name beginning with a dot. Entries with the
// hidden (02h), system (04h) or directory (10h) bit are found only when the
// attribute mask has that bit; ordinary files are always found. Directories
// other than a volume, drive or host root list "." and ".." first (10h), both
// with the date and time of the directory itself, as DOS writes them when it
// makes a directory. A symbolic link to a directory is listed as a system
// directory (14h), a link to a file as the file. There are no volume labels:
// a mask of exactly 08h finds nothing.
//
// Only names that a DOS path can spell again are listed: a host name holding
// "\" never (it would be read as separators), one holding ":" only in a
// search of a host directory whose pattern has a directory part (on a volume
// or drive, or alone, the ":" would be read as a volume or drive mark).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// One directory entry as a search reports it.
struct dos_dir_entry {
    std::uint8_t attribute = 0;
    std::uint16_t time = 0; // DOS packed: hour << 11 | minute << 5 | second / 2
    std::uint16_t date = 0; // DOS packed: (year - 1980) << 9 | month << 5 | day
    std::uint32_t size = 0; // bytes; FFFFFFFFh for files beyond 4 GiB
    std::string name;       // as the host spells it
};

// The platform's own state of a search in progress: its directory handle
// and the block of entries it is reading.
struct dos_search_state;
struct dos_search_end {
    void operator()(dos_search_state* state) const;
};

// The disk transfer area of a search: the entry found last, and the search
// in progress, which belongs to the platform (callers read only the first
// five fields). A record can be moved, not copied.
struct dos_search_record {
    std::uint8_t attribute = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    std::string name;
    std::unique_ptr<dos_search_state, dos_search_end> search;
};

// Makes `record` the disk transfer area (DOS 1Ah). nullptr selects the
// platform's own default record, which is current at start.
void dta_set(dos_search_record* record);

// The current disk transfer area (DOS 2Fh); never nullptr.
dos_search_record* dta_get();

// Makes `record` the disk transfer area while the scope lasts and gives back
// the one current before, so that the transfer area never points at a
// record that has gone. The scope is declared after its record.
struct dta_scope {
    dos_search_record* previous = dta_get();
    explicit dta_scope(dos_search_record& record) { dta_set(&record); }
    dta_scope(const dta_scope&) = delete;
    dta_scope& operator=(const dta_scope&) = delete;
    ~dta_scope() { dta_set(previous); }
};

// What a search reads of each entry. `full`: its status, for every field of
// the record. `file_kinds`: for a caller that reads only the names of the
// files it finds and that they are files (a walk of a tree): a plain file
// is told by the listing itself, as the host's directory gives its type,
// without reading its status (on a file server a round trip an entry). Its
// record has the attribute 20h (02h more for a name beginning with a dot)
// and no time, date or size; the read-only bit is not given. Directories,
// links and entries whose type the listing does not tell are read as in
// `full`, so a directory removed before the search reaches it is passed
// over as ever.
enum class dos_entry_detail : unsigned char { full, file_kinds };

// Starts a search (DOS 4Eh) and fills the current record with the first
// match. 0 found; 18 no match; 2 the pattern has no name part; 3 the
// directory is missing or an earlier component is not a directory; 5 the
// directory cannot be read; a critical error (19 to 31, see errno_map.h's
// dos_server_error) when the disk or file server fails.
[[nodiscard]] int dos_find_first(std::string_view pattern, std::uint8_t attribute_mask,
                                 dos_entry_detail detail = dos_entry_detail::full);

// Fills the current record with the next match of its search (DOS 4Fh).
// 0 found, 18 no more. A search whose directory's server failed while it
// was read gives the entries read before, then the critical error (and
// again on every later call), never 18: a listing cut short is not taken
// for the whole directory.
[[nodiscard]] int dos_find_next();

// The DOS attribute of a file or directory (DOS 43h, get). Errors as
// dos_open.
[[nodiscard]] int dos_get_attributes(std::string_view path, std::uint8_t& attribute);
