#include "platform/dos/roots.h"

#include <algorithm>
#include <array>

#include "platform/ascii.h"
#include "platform/dos/error.h"
#include "platform/dos/path.h"
#include "platform/dos/resolve.h"
#include "platform/network/drive_table.h"
#include "platform/network/volumes.h"

namespace {

bool is_separator(char c) {
    return c == '\\' || c == '/';
}

// The drive that a pin holds to the target it had when pinned (path.h).
struct pinned_drive {
    bool active = false;
    char letter = 0; // in capitals
    std::optional<std::string> target;
};
pinned_drive pinned;

int open_volume(std::string_view name, host_dir& dir, bool) {
    const std::optional<std::string> volume_dir = nw_volume_dir(name);
    if (!volume_dir || volume_dir->empty()) return dos_err_path_not_found;
    return host_open_root(dir, *volume_dir, true);
}

std::optional<std::string> volume_target(std::string_view name) {
    return nw_volume_dir(name);
}

// A volume's name has two characters or more: one letter names a drive.
bool volume_mappable(const dos_root& root, std::string_view) {
    return root.name.size() >= 2;
}

// The target of drive `name` (its letter, in capitals): the pinned one, else
// the drive table's.
std::optional<std::string> drive_mapped_to(std::string_view name) {
    if (pinned.active && pinned.letter == name[0]) return pinned.target;
    return drive_table_lookup(name[0]);
}

// A drive's target is opened in turn; it may only be a volume path or an
// absolute host path, so this never recurses more than once. A target that
// cannot be reached leaves the drive without a directory (3), unless its
// server failed.
int open_drive(std::string_view name, host_dir& dir, bool allow_drive) {
    if (!allow_drive) return dos_err_path_not_found;
    auto target = drive_mapped_to(name);
    if (!target || !dos_drive_target_valid(*target)) return dos_err_path_not_found;
    dos_clean_path target_clean;
    if (dos_path_clean(*target, target_clean) != dos_ok) return dos_err_path_not_found;
    const auto& parts = target_clean.components;
    int err = dos_open_root(target_clean, dir, false);
    if (err == dos_ok) err = host_walk_dirs(dir, parts, 0, parts.size(), true);
    if (err != dos_ok) return dos_critical_error(err) ? err : dos_err_path_not_found;
    dir.is_root = true;
    return dos_ok;
}

int open_host_absolute(std::string_view, host_dir& dir, bool) {
    return host_open_root(dir, "/", true);
}

int open_host_relative(std::string_view, host_dir& dir, bool) {
    return host_open_root(dir, ".", false);
}

std::optional<std::string> host_target(std::string_view) {
    return std::string();
}

bool host_mappable(const dos_root&, std::string_view target) {
    return target.front() == '/';
}

using kind = dos_root_kind;

// In the order of dos_root_kind.
// clang-format off
constexpr std::array<dos_root_row, 4> root_rows{{
    // kind               is_root colon capitals drive_target     opener              target
    {kind::volume,        true,   false, false,  volume_mappable, open_volume,        volume_target},
    {kind::drive,         true,   false, true,   nullptr,         open_drive,         drive_mapped_to},
    {kind::host_absolute, true,   true,  false,  host_mappable,   open_host_absolute, host_target},
    {kind::host_relative, false,  true,  false,  nullptr,         open_host_relative, host_target},
}};
// clang-format on

constexpr bool rows_in_kind_order() {
    for (std::size_t i = 0; i < root_rows.size(); ++i)
        if (static_cast<std::size_t>(root_rows[i].kind) != i) return false;
    return true;
}
static_assert(rows_in_kind_order());

} // namespace

dos_root dos_root_of(std::string_view path) {
    const std::size_t colon = path.find(':');
    if (colon != std::string_view::npos && colon > 0 &&
        std::none_of(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(colon),
                     is_separator)) {
        const bool letter = colon == 1 && ascii_is_letter(path[0]);
        return {letter ? kind::drive : kind::volume, path.substr(0, colon), path.substr(colon + 1)};
    }
    if (!path.empty() && is_separator(path[0])) return {kind::host_absolute, {}, path};
    return {kind::host_relative, {}, path};
}

const dos_root_row& dos_root_row_of(dos_root_kind root) {
    return root_rows[static_cast<std::size_t>(root)];
}

bool dos_drive_target_valid(std::string_view target) {
    if (target.empty() || std::any_of(target.begin(), target.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
        }))
        return false;
    const dos_root root = dos_root_of(target);
    const dos_root_row& row = dos_root_row_of(root.kind);
    return row.drive_target && row.drive_target(root, target);
}

dos_root_pin::dos_root_pin(std::string_view path) {
    dos_clean_path clean;
    if (pinned.active || dos_path_clean(path, clean) != dos_ok || clean.kind != kind::drive) return;
    pinned = {true, clean.root_name[0], drive_table_lookup(clean.root_name[0])};
    holds = true;
}

dos_root_pin::~dos_root_pin() {
    if (holds) pinned = pinned_drive{};
}
