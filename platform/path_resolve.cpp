/*
 * Turns a DOS or host path into a host path in two steps. dos_path_clean works on the text alone
 * and yields a root kind, a root name and components; resolve_root then finds the root's host
 * directory, and walk_dirs descends from it with host_lookup, which settles each component's real
 * spelling. The remaining resolvers combine these steps and stop at the first error. Outputs may
 * be partly filled on failure, so check the returned code before using them.
 */
#include "platform/path_resolve.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/drive_table.h"
#include "platform/volumes.h"

namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// Walks `components` from host directory `dir`, each one a directory.
[[nodiscard]] int walk_dirs(std::string& dir, const std::vector<std::string>& components,
                            std::size_t count) {
    // A leading ".." of a relative host path passes here too: host_lookup finds it by its exact
    // name, although its directory scan skips it. After an error `dir` holds the part already
    // walked.
    for (std::size_t i = 0; i < count; ++i) {
        std::string spelled;
        bool found = false;
        host_entry_type type;
        if (int err = host_lookup(dir, components[i], spelled, found, &type)) return err;
        if (!found || !type.is_dir) return dos_err_path_not_found;
        dir = host_join(dir, spelled);
    }
    return dos_ok;
}

// The host directory at the root of a volume path, a drive path or a host
// path. A drive's target is resolved in turn; it may only be a volume path
// or an absolute host path, so this never recurses more than once.
[[nodiscard]] int resolve_root(const dos_clean_path& clean, std::string& root, bool allow_drive) {
    switch (clean.kind) {
    case dos_root_kind::host_absolute:
        root = "/";
        return dos_ok;
    case dos_root_kind::host_relative:
        root = ".";
        return dos_ok;
    case dos_root_kind::volume: {
        auto volume = nw_volume_find(clean.root_name);
        if (!volume || volume->dir.empty() || !host_is_directory(volume->dir)) return dos_err_path_not_found;
        root = volume->dir;
        return dos_ok;
    }
    case dos_root_kind::drive: {
        if (!allow_drive) return dos_err_path_not_found;
        auto target = drive_table_lookup(clean.root_name[0]);
        if (!target) return dos_err_path_not_found;
        dos_clean_path target_clean;
        if (dos_path_clean(*target, target_clean) != dos_ok) return dos_err_path_not_found;
        // A relative target would depend on the program's current directory, and a target naming
        // another drive could form a chain or a loop, so both are refused.
        if (target_clean.kind != dos_root_kind::volume && target_clean.kind != dos_root_kind::host_absolute)
            return dos_err_path_not_found;
        // Whatever goes wrong inside a mapping becomes path not found; an access-denied code from
        // the target's own directories does not reach the caller.
        if (resolve_root(target_clean, root, false) != dos_ok) return dos_err_path_not_found;
        if (walk_dirs(root, target_clean.components, target_clean.components.size()) != dos_ok)
            return dos_err_path_not_found;
        return dos_ok;
    }
    }
    return dos_err_path_not_found;
}

}  // namespace

bool host_is_directory(const std::string& host_path) {
    struct stat st;
    return ::stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool names_equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

std::string host_join(const std::string& dir, std::string_view name) {
    std::string joined = dir;
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name;
    return joined;
}

std::string host_resolution::path() const { return name.empty() ? dir : host_join(dir, name); }

int dos_path_clean(std::string_view path, dos_clean_path& out) {
    out = dos_clean_path{};
    // The host calls take C strings, so a NUL would silently cut the path short.
    if (path.find('\0') != std::string_view::npos) return dos_err_path_not_found;

    std::string_view rest = path;
    auto colon = path.find(':');
    // A prefix counts only when something stands before the colon and no separator does:
    // "SYS:PUBLIC" has the root name SYS, while "dir/a:b" and ":x" stay host paths with the colon
    // inside a name.
    if (colon != std::string_view::npos && colon > 0 &&
        path.substr(0, colon).find_first_of("\\/") == std::string_view::npos) {
        // A single ASCII letter is a drive, so a volume with such a name cannot be reached by
        // prefix. Clearing bit 20h makes the capital: "c" (63h) becomes "C" (43h).
        if (colon == 1 && is_ascii_letter(path[0])) {
            out.kind = dos_root_kind::drive;
            out.root_name = std::string(1, static_cast<char>(path[0] & ~0x20));
        } else {
            out.kind = dos_root_kind::volume;
            out.root_name = std::string(path.substr(0, colon));
        }
        // "C:DIR" and "C:\DIR" give the same components, since the empty part before a leading
        // separator is dropped below.
        rest = path.substr(colon + 1);
        if (rest.find(':') != std::string_view::npos) return dos_err_path_not_found;
    } else {
        out.kind = (!rest.empty() && is_separator(rest[0])) ? dos_root_kind::host_absolute
                                                            : dos_root_kind::host_relative;
    }

    std::size_t pos = 0;
    // "A\..\B\" pushes A, pops it at "..", then pushes B; the empty part after the last separator
    // is ignored.
    while (pos <= rest.size()) {
        std::size_t end = pos;
        while (end < rest.size() && !is_separator(rest[end])) ++end;
        std::string_view part = rest.substr(pos, end - pos);
        if (part == "..") {
            // Above the root of a volume, drive or "/" there is nothing:
            // ".." stays at the root. Only a relative host path may climb
            // above its starting point, as the host allows.
            if (!out.components.empty() && out.components.back() != "..")
                out.components.pop_back();
            else if (out.kind == dos_root_kind::host_relative)
                out.components.emplace_back("..");
        } else if (!part.empty() && part != ".") {
            out.components.emplace_back(part);
        }
        pos = end + 1;
    }
    return dos_ok;
}

int host_lookup(const std::string& dir, std::string_view name, std::string& spelled, bool& found,
                host_entry_type* type) {
    found = false;
    if (type) *type = host_entry_type{};
    struct stat st;
    std::string exact = host_join(dir, name);
    // One stat answers both whether the exact spelling is there and what it is.
    if (::stat(exact.c_str(), &st) == 0) {
        spelled = std::string(name);
        found = true;
        if (type) *type = host_entry_type{true, S_ISDIR(st.st_mode)};
        return dos_ok;
    }
    // errno still belongs to the stat above. Other failures, such as a missing name or a link that
    // leads nowhere, go on to the scan.
    if (errno == EACCES) return dos_err_access_denied;
    if (errno == ENOTDIR) return dos_err_path_not_found;

    dir_stream stream(::opendir(dir.c_str()));
    if (!stream) return errno == ENOTDIR ? dos_err_path_not_found : dos_ok;
    std::string best;
    while (const dirent* entry = ::readdir(stream.get())) {
        std::string_view candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        // Taking the lowest match makes the answer independent of readdir's order: for "readme"
        // with "Readme" and "README" present, "README" wins because "E" (45h) sorts below "e"
        // (65h).
        if (names_equal_nocase(candidate, name) && (!found || candidate < best)) {
            best = std::string(candidate);
            found = true;
        }
    }
    if (found) {
        spelled = std::move(best);
        // If this stat fails, as for a dangling link, `type` keeps both flags false although the
        // name was found.
        if (type && ::stat(host_join(dir, spelled).c_str(), &st) == 0)
            *type = host_entry_type{true, S_ISDIR(st.st_mode)};
    }
    return dos_ok;
}

int dos_resolve_dir(const dos_clean_path& clean, std::string& host_dir, bool& is_root) {
    if (int err = resolve_root(clean, host_dir, true)) return err;
    is_root = clean.components.empty() && clean.kind != dos_root_kind::host_relative;
    return walk_dirs(host_dir, clean.components, clean.components.size());
}

int dos_resolve(std::string_view path, host_resolution& out) {
    out = host_resolution{};
    dos_clean_path clean;
    if (int err = dos_path_clean(path, clean)) return err;
    if (int err = resolve_root(clean, out.dir, true)) return err;

    if (clean.components.empty()) {
        out.exists = out.is_dir = true;
        out.is_root = clean.kind != dos_root_kind::host_relative;
        return dos_ok;
    }
    std::size_t parents = clean.components.size() - 1;
    if (int err = walk_dirs(out.dir, clean.components, parents)) return err;
    // This flag describes the parent `dir`, not the last component: it is true for "SYS:FILE" and
    // false for "SYS:DIR\FILE".
    out.is_root = parents == 0 && clean.kind != dos_root_kind::host_relative;

    const std::string& last = clean.components.back();
    std::string spelled;
    bool found = false;
    host_entry_type type;
    if (int err = host_lookup(out.dir, last, spelled, found, &type)) return err;
    // A missing name keeps the caller's spelling, so path() still gives the place where it would
    // be.
    out.name = found ? spelled : last;
    out.exists = found && type.exists;
    out.is_dir = out.exists && type.is_dir;
    return dos_ok;
}

// A missing last component gives file not found, while a missing directory before it gives path
// not found. `host_path` is untouched on failure.
int dos_host_path(std::string_view dos_path, std::string& host_path) {
    host_resolution where;
    if (int err = dos_resolve(dos_path, where)) return err;
    if (!where.exists) return dos_err_file_not_found;
    host_path = where.path();
    return dos_ok;
}

int dos_drive_host_dir(char letter, std::string& host_dir) {
    if (!is_ascii_letter(letter)) return dos_err_invalid_drive;
    // Checked first because resolve_root would answer path not found for an unmapped letter, not
    // invalid drive.
    if (!drive_table_lookup(letter)) return dos_err_invalid_drive;
    dos_clean_path clean;
    clean.kind = dos_root_kind::drive;
    clean.root_name = std::string(1, static_cast<char>(letter & ~0x20));
    bool is_root = false;
    return dos_resolve_dir(clean, host_dir, is_root);
}
