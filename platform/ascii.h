// ASCII case folding, the one way the workstation, the file server and the
// programs fold names, options and key letters: only 'A'-'Z' and 'a'-'z'
// change; every other byte, the code page's letters above 7Fh among them,
// stays as it is, whatever the locale.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

constexpr bool ascii_is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

constexpr char ascii_upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The text with its ASCII letters in upper case.
inline std::string ascii_upper_text(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = ascii_upper(c);
    return upper;
}

// ASCII-only case-insensitive equality, as the file server compares names.
constexpr bool names_equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}
