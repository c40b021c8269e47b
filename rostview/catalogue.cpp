#include "rostview/catalogue.h"

#include "lib/screen/screen.h"
#include "platform/ascii.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "rostview/file_errors.h"
#include "rostview/workarea.h"

#include <algorithm>
#include <new>
#include <utility>
#include <vector>

catalogue_fields catalogue;

namespace {

constexpr std::string_view classes_root = "SYS:CLASSES\\";
constexpr std::string_view class_pattern = "kvx*";
constexpr std::uint8_t directory_mask = 0x10;
constexpr std::size_t description_read_limit = 100;

// The text up to its first NUL byte, as the text would end in a C string.
std::string_view up_to_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// The description of one class, or nothing when its description file
// cannot be opened (the box has been shown and the class is left out).
std::optional<std::string> read_description(const std::string& path) {
    // Text mode: the read takes the first 100 bytes of the file and delivers
    // them with the CRs of CR LF pairs dropped and nothing from a Ctrl-Z on.
    int handle = 0;
    if (int code = dos_open(path, dos_access::read, dos_mode::text, handle); code != dos_ok) {
        vid_clear_screen();
        (void)report_file_error(code, path);
        return std::nullopt;
    }
    std::uint32_t length = 0;
    if (int code = dos_file_length(handle, length); code != dos_ok)
        (void)report_file_error(code, path);
    std::vector<char> buffer(std::min<std::size_t>(length, description_read_limit));
    std::size_t done = 0;
    if (int code = dos_read(handle, buffer, done); code != dos_ok || done == 0) {
        done = 0;
        (void)report_file_error(code, path);
    }
    if (int code = dos_close(handle); code != dos_ok) (void)report_file_error(code, path);
    return description_from_data(std::string_view(buffer.data(), done));
}

// Whether a DOS path can name the class's files: the directory search
// already leaves out names holding a backslash or a colon, and a "*" or "?"
// would make the description file's name a pattern, which no open takes.
bool spells_a_path(std::string_view name) {
    return name.find_first_of("*?") == std::string_view::npos;
}

int load_classes_from(const std::string& folder) {
    // The search lives in this record; it is made current again before each
    // find-next because the boxes shown in between may use the transfer area.
    dos_search_record search;
    const dta_scope scope(search);
    std::string name;
    int found = dir_find_first(folder + std::string(class_pattern), directory_mask, name);
    while (found == dos_ok && catalogue.class_count < table_capacity) {
        if (spells_a_path(name)) {
            const std::string path = folder + name + "\\" + name + ".ITM";
            if (auto description = read_description(path)) {
                catalogue.class_names[catalogue.class_count] = name;
                catalogue.class_descriptions[catalogue.class_count] = std::move(*description);
                ++catalogue.class_count;
            }
        }
        dta_set(&search);
        found = dir_find_next(name);
    }
    // A search that the disk or the file server failed is no directory
    // without classes: its error is told as any other file error.
    if (dos_critical_error(found)) {
        vid_clear_screen();
        (void)report_file_error(found, folder + std::string(class_pattern));
    }
    return catalogue.class_count;
}

} // namespace

std::optional<std::string> class_folder(std::string_view user_id) {
    if (user_id.find_first_of("\\/:") != std::string_view::npos ||
        user_id.find("..") != std::string_view::npos)
        return std::nullopt;
    std::string folder(classes_root);
    folder += user_id;
    folder += '\\';
    return folder;
}

int load_classes(std::string_view user_id) {
    vid_hide_cursor();
    release_classes();
    try {
        if (auto folder = class_folder(user_id)) load_classes_from(*folder);
        if (catalogue.class_count > 0)
            shell_sort_pair(catalogue.class_descriptions, catalogue.class_names,
                            catalogue.class_count);
    } catch (const std::bad_alloc&) {
        out_of_memory_stop();
    }
    return catalogue.class_count;
}

void release_classes() {
    text_table_release(catalogue.class_names);
    text_table_release(catalogue.class_descriptions);
    catalogue.class_count = 0;
}

std::string description_from_data(std::string_view data) {
    if (data.size() < 3) return {};
    // The last byte read stands for '^' whatever it is.
    std::string_view text = data.substr(2, data.size() - 3);
    text = text.substr(0, text.find('^'));
    return std::string(up_to_nul(text));
}

int compare_folded(std::string_view a, std::string_view b, std::size_t positions) {
    for (std::size_t i = 0; i < positions; ++i) {
        unsigned char ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        unsigned char cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (ca != 0 && cb != 0) {
            ca = static_cast<unsigned char>(ascii_lower(static_cast<char>(ca)));
            cb = static_cast<unsigned char>(ascii_lower(static_cast<char>(cb)));
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

void shell_sort_pair(std::span<std::string> key, std::span<std::string> companion, int count) {
    std::size_t n = std::min<std::size_t>(count < 0 ? 0 : count, key.size());
    const bool paired = !companion.empty();
    if (paired) n = std::min(n, companion.size());
    for (std::size_t gap = n / 2; gap > 0; gap /= 2) {
        for (std::size_t i = gap; i < n; ++i) {
            // j is the upper of the two compared places, so that it never runs below 0.
            for (std::size_t j = i; j >= gap; j -= gap) {
                const std::size_t low = j - gap;
                if (compare_folded(key[low], key[j], sort_key_length) <= 0) break;
                std::swap(key[low], key[j]);
                if (paired) std::swap(companion[low], companion[j]);
            }
        }
    }
}

std::optional<std::size_t> find_nocase(std::string_view text, std::string_view pattern) {
    text = up_to_nul(text);
    for (std::size_t at = 0; at < text.size(); ++at)
        if (compare_folded(text.substr(at), pattern, pattern.size()) == 0) return at;
    return std::nullopt;
}

int dir_find_first(std::string_view pattern, std::uint8_t attribute_mask, std::string& name) {
    int code = dos_find_first(pattern, attribute_mask);
    if (code == dos_ok) name = dta_get()->name;
    return code;
}

int dir_find_next(std::string& name) {
    int code = dos_find_next();
    if (code == dos_ok) name = dta_get()->name;
    return code;
}
