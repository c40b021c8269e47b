#include "platform/dos_find.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <memory>

#include "platform/dos_error.h"
#include "platform/dos_wildcard.h"
#include "platform/errno_map.h"
#include "platform/path_resolve.h"

namespace {

constexpr std::uint8_t attr_read_only = 0x01;
constexpr std::uint8_t attr_hidden = 0x02;
constexpr std::uint8_t attr_system = 0x04;
constexpr std::uint8_t attr_volume = 0x08;
constexpr std::uint8_t attr_directory = 0x10;
constexpr std::uint8_t attr_archive = 0x20;

dos_search_record default_dta;
dos_search_record* current_dta = &default_dta;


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
void pack_time(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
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
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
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
    auto cut = pattern.find_last_of("\\/");
    if (cut == std::string_view::npos) {
        auto colon = pattern.find(':');
        if (colon != std::string_view::npos && pattern.substr(0, colon).find_first_of("\\/") == std::string_view::npos)
            cut = colon;
    }
    if (cut == std::string_view::npos) {
        dir = {};
        name = pattern;
    } else {
        dir = pattern.substr(0, cut + 1);
        name = pattern.substr(cut + 1);
    }
}

}  // namespace

void dta_set(dos_search_record* record) { current_dta = record ? record : &default_dta; }

dos_search_record* dta_get() { return current_dta; }

int dos_find_first(std::string_view pattern, std::uint8_t attribute_mask) {
    dos_search_record& record = *current_dta;
    record.remaining.clear();

    std::string_view dir_part, name_pattern;
    split_pattern(pattern, dir_part, name_pattern);
    dos_clean_path clean;
    if (int err = dos_path_clean(dir_part, clean)) return err;
    std::string host_dir;
    bool is_root = false;
    if (int err = dos_resolve_dir(clean, host_dir, is_root)) return err;
    if (name_pattern.empty() || name_pattern.find('\0') != std::string_view::npos) return dos_err_file_not_found;
    if (attribute_mask == attr_volume) return dos_err_no_more_files;

    dir_stream stream(::opendir(host_dir.c_str()));
    if (!stream) return dos_error_from_errno(errno, host_call::walk);

    auto offer = [&](const std::string& name, const std::string& host) {
        struct stat st;
        // An entry that vanished or is a dangling link since the listing is passed over.
        if (!dos_name_matches(name_pattern, name) || ::lstat(host.c_str(), &st) != 0) return;
        const bool link = S_ISLNK(st.st_mode);
        if (link && ::stat(host.c_str(), &st) != 0) return;
        dos_dir_entry entry = entry_of(st, name, link);
        if (mask_admits(entry.attribute, attribute_mask)) record.remaining.push_back(std::move(entry));
    };
    if (!is_root) {
        offer(".", host_dir);
        offer("..", host_join(host_dir, ".."));
    }
    while (const dirent* entry = ::readdir(stream.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        offer(name, host_join(host_dir, name));
    }
    // Kept in reverse so that find next takes the next entry from the back.
    std::reverse(record.remaining.begin(), record.remaining.end());
    return dos_find_next();
}

int dos_find_next() {
    dos_search_record& record = *current_dta;
    if (record.remaining.empty()) return dos_err_no_more_files;
    fill_record(record, std::move(record.remaining.back()));
    record.remaining.pop_back();
    return dos_ok;
}

int dos_get_attributes(std::string_view path, std::uint8_t& attribute) {
    host_resolution where;
    if (int err = dos_resolve(path, where)) return err;
    if (!where.exists) return dos_err_file_not_found;
    struct stat st;
    if (::stat(where.path().c_str(), &st) != 0) return dos_err_file_not_found;
    attribute = attributes_of(st, where.name);
    return dos_ok;
}
