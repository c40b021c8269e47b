// DOS wildcard matching of one directory entry name (platform-internal).
#pragma once

#include "platform/internal.h"

#include <cstdint>
#include <string_view>

// Whether `name` matches `pattern` as DOS matches search patterns, without
// regard to ASCII case. Both are split at their last dot into name part and
// extension ("." and ".." are all name part); each part of the pattern is
// matched against the same part of the name: "?" matches one character, or
// nothing once the name part has ended; "*" matches the rest of the part (what
// follows it in the pattern part is ignored); other characters match
// themselves. So a pattern without a dot only matches names without an
// extension, and "*.*" matches every name.
bool dos_name_matches(std::string_view pattern, std::string_view name);

// A number for `name` as a pattern without wildcards matches it: names that
// one such pattern matches have the same number (each part folded, split
// as above).
std::uint64_t dos_name_key(std::string_view name);

// Whether `name` holds a wildcard ("*" or "?").
bool dos_has_wildcard(std::string_view name);
