#include "keepdirs/options.h"

#include "platform/ascii.h"

namespace {

constexpr std::string_view msg_missing_slash =
    "error: backslash missing from the command argument\n";
constexpr std::string_view msg_format = "error: the format of the arguments is incorrect\n";
constexpr std::string_view msg_no_operation = "error: must specify an operation (add or remove)\n";
constexpr std::string_view msg_both_operations =
    "error: irrelevent to add & delete the same file\n";

// The start directory as the walk uses it: a root or bare drive or volume
// gets "." so that "\" and a name can be added to it.
std::string start_directory_value(std::string_view value) {
    std::string dir(value);
    if (!dir.empty()) {
        char last = dir.back();
        if (last == '\\' || last == '/' || last == ':') dir += '.';
    }
    return dir;
}

// The filler is created and deleted in each directory of the tree; a name
// with a drive, volume or directory part would reach outside it.
bool plain_file_name(std::string_view name) {
    return name.find_first_of("\\/:") == std::string_view::npos;
}

} // namespace

parsed_command_line parse_command_line(std::span<const std::string_view> args) {
    parsed_command_line result;
    run_options& opt = result.options;
    auto format_error = [&] {
        result.messages.emplace_back(msg_format);
        opt.argument_error = true;
    };

    for (std::string_view arg : args) {
        if (arg.empty() || arg.front() != '/') {
            result.messages.emplace_back(msg_missing_slash);
            opt.argument_error = true;
            break;
        }
        char letter = arg.size() > 1 ? ascii_upper(arg[1]) : '\0';
        bool has_value = arg.size() > 2 && arg[2] == '=';
        std::string_view value = has_value ? arg.substr(3) : std::string_view{};
        switch (letter) {
        case 'A': opt.add_requested = true; break;
        case 'R': opt.remove_requested = true; break;
        case 'D':
            if (has_value)
                opt.start_directory = start_directory_value(value);
            else
                format_error();
            break;
        case 'F':
            if (has_value && plain_file_name(value))
                opt.filler_name = std::string(value);
            else
                format_error();
            break;
        default: format_error(); break;
        }
    }

    if (!opt.add_requested && !opt.remove_requested) {
        result.messages.emplace_back(msg_no_operation);
    } else if (opt.add_requested && opt.remove_requested) {
        result.messages.emplace_back(msg_both_operations);
    } else {
        result.runs = !opt.argument_error;
    }
    return result;
}
