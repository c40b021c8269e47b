#include "platform/network/volumes.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/ascii.h"

namespace {

// The next "NAME=DIR" entry of the setting after `rest`; entries without a
// name or without "=" are passed over. False at the end.
bool next_volume(std::string_view& rest, std::string_view& name, std::string_view& dir) {
    while (!rest.empty()) {
        auto end = rest.find(':');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        auto equals = entry.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        name = entry.substr(0, equals);
        dir = entry.substr(equals + 1);
        return true;
    }
    return false;
}

// The setting, read from the environment at each call. Every DOS path on a
// volume asks for it, so where it was found last is looked at first: the
// same entry at the same place of the same environment is the setting as it
// stands (setenv and unsetenv replace an entry or move the others; they do
// not write into one).
std::string_view setting() {
    constexpr std::string_view prefix = "NW_VOLUMES=";
    static char** cached_environment = nullptr;
    static std::size_t cached_index = 0;
    static const char* cached_entry = nullptr;
    if (environ && environ == cached_environment && environ[cached_index] == cached_entry &&
        cached_entry)
        return std::string_view(cached_entry + prefix.size());
    cached_environment = nullptr;
    for (std::size_t i = 0; environ && environ[i]; ++i) {
        if (std::string_view(environ[i]).starts_with(prefix)) {
            cached_environment = environ;
            cached_index = i;
            cached_entry = environ[i];
            return std::string_view(cached_entry + prefix.size());
        }
    }
    return {};
}

// The entry of `wanted` (without regard to ASCII case) in the setting `rest`.
bool find_volume(std::string_view rest, std::string_view wanted, std::string_view& name,
                 std::string_view& dir) {
    while (next_volume(rest, name, dir))
        if (names_equal_nocase(name, wanted)) return true;
    return false;
}

} // namespace

std::vector<nw_volume> nw_volume_list() {
    std::vector<nw_volume> volumes;
    std::string_view rest = setting(), name, dir;
    while (next_volume(rest, name, dir))
        volumes.push_back({std::string(name), std::string(dir)});
    return volumes;
}

std::optional<std::string> nw_volume_dir(std::string_view wanted) {
    std::string_view name, dir;
    if (!find_volume(setting(), wanted, name, dir)) return std::nullopt;
    return std::string(dir);
}
