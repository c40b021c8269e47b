// The two options every command of the suite answers the Linux way: "--help"
// or "--version" as the exact first argument prints the usage or the program's
// name and package version on standard output, and the program does nothing else.
// Every other command line goes to the program unchanged.
#pragma once

#include <optional>
#include <string_view>

struct program_about {
    std::string_view name;  // the command's name, e.g. "keepdirs"
    std::string_view usage; // what --help prints, ending in a line break
};

// When argv[1] is exactly "--help" or "--version": writes the answer and gives
// the exit status, 0 (1 when standard output cannot take it). Otherwise
// nullopt, having done nothing.
[[nodiscard]] std::optional<int> gnu_option_answer(int argc, const char* const* argv,
                                                   const program_about& about);
