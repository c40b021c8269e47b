// The menutool program: the command line, the choice of the input files and
// the exit status around the listings (listings.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file a path value names: the first ordinary file matching the value
// (which may hold "*" and "?" in its last component), with the found name
// put in place of the last component, after the last "\" or "/", else after
// the last ":"; a value with none of them is used as it stands. nullopt when
// nothing matches, also for an empty value.
std::optional<std::string> choose_file(std::string_view value);

// The program's main function: exit status 1 without arguments; with "/C"
// the teacher menu listing's result; otherwise the student listing, if any,
// then the program listing's result, or 1 when no program file is found.
[[nodiscard]] int menutool_main(int argc, char** argv);
