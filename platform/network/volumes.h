// The file server's volumes, from the NW_VOLUMES setting:
// "NAME=DIR" entries joined by ":", in volume-number order (volume 0 first).
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct nw_volume {
    std::string name; // as written in the setting
    std::string dir;  // host directory, as written
};

// The volumes, read from the environment at each call (unset or empty: none).
// Empty entries and entries without "=" or without a name are left out.
std::vector<nw_volume> nw_volume_list();

// The host directory, as the setting writes it, of the volume whose name
// equals `name` without regard to ASCII case.
std::optional<std::string> nw_volume_dir(std::string_view name);
