// DOS names from anywhere (a typed file name, a class directory, a drive
// table target) through the name cleaner and the wildcard matcher: no crash,
// and a cleaned name never holds an empty, "." or misplaced ".." component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/dos/error.h"
#include "platform/dos/resolve.h"
#include "platform/dos/wildcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    dos_clean_path clean;
    if (dos_path_clean(input, clean) == dos_ok) {
        bool climbing = !dos_root_row_of(clean.kind).is_root;
        for (const auto& part : clean.components) {
            if (part.empty() || part == ".") std::abort();
            if (part == "..") {
                if (!climbing) std::abort();
            } else {
                climbing = false;
            }
            if (part.find_first_of("\\/") != std::string::npos) std::abort();
        }
    }
    auto cut = input.find('|');
    if (cut != std::string_view::npos) {
        std::string_view pattern = input.substr(0, cut), name = input.substr(cut + 1);
        dos_name_matches(pattern, name);
        // A name always matches itself and "*.*".
        if (!dos_name_matches(name, name) || !dos_name_matches("*.*", name)) std::abort();
    }
    return 0;
}
