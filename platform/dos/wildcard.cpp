#include "platform/dos/wildcard.h"

#include "platform/ascii.h"

namespace {

struct name_parts {
    std::string_view base;
    std::string_view extension;
};

name_parts split(std::string_view name) {
    if (name == "." || name == "..") return {name, {}};
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool part_matches(std::string_view pattern, std::string_view part) {
    std::size_t at = 0;
    for (char p : pattern) {
        if (p == '*') return true;
        if (p == '?') {
            if (at < part.size()) ++at;
            continue;
        }
        if (at >= part.size() || ascii_lower(p) != ascii_lower(part[at])) return false;
        ++at;
    }
    return at == part.size();
}

} // namespace

bool dos_has_wildcard(std::string_view name) {
    for (char c : name)
        if (c == '*' || c == '?') return true;
    return false;
}

std::uint64_t dos_name_key(std::string_view name) {
    const name_parts parts = split(name);
    std::uint64_t key = 0xcbf29ce484222325u; // FNV-1a
    auto mix = [&key](char c) {
        key ^= static_cast<unsigned char>(c);
        key *= 0x100000001b3u;
    };
    for (char c : parts.base)
        mix(ascii_lower(c));
    mix('\0');
    for (char c : parts.extension)
        mix(ascii_lower(c));
    return key;
}

bool dos_name_matches(std::string_view pattern, std::string_view name) {
    name_parts p = split(pattern);
    name_parts n = split(name);
    return part_matches(p.base, n.base) && part_matches(p.extension, n.extension);
}
