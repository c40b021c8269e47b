/*
 * Folds the arguments into one options record, starting from the defaults and letting later
 * arguments overwrite what earlier ones set.
 */
#include "menutool/options.h"

namespace {

bool has_prefix(std::string_view arg, std::string_view prefix) {
    if (arg.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = arg[i];
        // Only the argument is upper-cased, so the prefixes passed in must be upper-case already.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

menutool_options parse_options(std::span<const std::string_view> args) {
    menutool_options options;
    for (const std::string_view arg : args) {
        // The start is clamped because substr throws past the end: "/C" gives an empty value.
        const std::string value(arg.substr(arg.size() < 3 ? arg.size() : 3));
        if (has_prefix(arg, "/S=")) {
            options.student_file = value;
            options.generic_only = false;
        } else if (has_prefix(arg, "/G=")) {
            options.student_file = value;
            options.generic_only = true;
        } else if (has_prefix(arg, "/P=")) {
            // Leaves typed_form alone: "/B=A" then "/P=B" lists B in the typed form.
            options.program_file = value;
        } else if (has_prefix(arg, "/B=")) {
            options.program_file = value;
            options.typed_form = true;
        } else if (has_prefix(arg, "/C")) {
            options.teacher_menu = true;
        }
    }
    return options;
}
