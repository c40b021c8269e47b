/*
 * Folds the command line into one options value in a single pass, testing each argument against
 * the prefixes in turn, so later arguments overwrite file names stored by earlier ones.
 */
#include "menutool/options.h"

#include "platform/ascii.h"

namespace {

bool has_prefix(std::string_view arg, std::string_view prefix) {
    return arg.size() >= prefix.size() && names_equal_nocase(arg.substr(0, prefix.size()), prefix);
}

} // namespace

menutool_options parse_options(std::span<const std::string_view> args) {
    menutool_options options;
    for (const std::string_view arg : args) {
        // The prefixes that take a value are three bytes long, so the cut can come before the
        // match. Without the clamp, substr would throw for a two-byte "/C".
        const std::string value(arg.substr(arg.size() < 3 ? arg.size() : 3));
        if (has_prefix(arg, "/S=")) {
            options.student_file = value;
            options.generic_only = false;
        } else if (has_prefix(arg, "/G=")) {
            options.student_file = value;
            options.generic_only = true;
        } else if (has_prefix(arg, "/P=")) {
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
