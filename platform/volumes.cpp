/*
 * Reads named volumes from NW_VOLUMES, a colon-separated list of name=value entries.
 */
#include "platform/volumes.h"

#include <cstdlib>

#include "platform/path_resolve.h"

std::vector<nw_volume> nw_volume_list() {
    std::vector<nw_volume> volumes;
    const char* setting = std::getenv("NW_VOLUMES");
    if (!setting) return volumes;
    std::string_view rest = setting;
    while (!rest.empty()) {
        auto end = rest.find(':');
        std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        auto equals = entry.find('=');
        // Skips entries without '=' or without a name; the first '=' splits, so "A=b=c" gives A
        // and "b=c".
        if (equals == std::string_view::npos || equals == 0) continue;
        volumes.push_back({std::string(entry.substr(0, equals)), std::string(entry.substr(equals + 1))});
    }
    return volumes;
}

std::optional<nw_volume> nw_volume_find(std::string_view name) {
    // Rereads the variable on each call; of duplicate names the first wins.
    for (auto& volume : nw_volume_list())
        if (names_equal_nocase(volume.name, name)) return volume;
    return std::nullopt;
}
