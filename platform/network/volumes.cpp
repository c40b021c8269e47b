#include "platform/network/volumes.h"

#include <cstdlib>

#include "platform/dos/resolve.h"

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

std::string_view setting() {
    const char* value = std::getenv("NW_VOLUMES");
    return value ? std::string_view(value) : std::string_view{};
}

} // namespace

std::vector<nw_volume> nw_volume_list() {
    std::vector<nw_volume> volumes;
    std::string_view rest = setting(), name, dir;
    while (next_volume(rest, name, dir))
        volumes.push_back({std::string(name), std::string(dir)});
    return volumes;
}

std::optional<nw_volume> nw_volume_find(std::string_view wanted) {
    std::string_view rest = setting(), name, dir;
    while (next_volume(rest, name, dir))
        if (names_equal_nocase(name, wanted)) return nw_volume{std::string(name), std::string(dir)};
    return std::nullopt;
}
