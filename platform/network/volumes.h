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

// The volume whose name equals `name` without regard to ASCII case.
std::optional<nw_volume> nw_volume_find(std::string_view name);

// That volume's host directory as the setting writes it; valid until the
// environment changes.
std::optional<std::string_view> nw_volume_dir(std::string_view name);
