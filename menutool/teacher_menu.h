// The logged-in teacher's own menu file in SYS:\TEACHERS\MENUS\, named from
// the user's name on the server.
#pragma once

#include <string>
#include <string_view>

inline constexpr std::string_view teacher_menus_directory = "SYS:\\TEACHERS\\MENUS\\";

// The 12-character file name of a user's menu: the name up to its first
// zero byte (at most 48 characters) filled with "_" to 10 or cut to 10, then
// characters 1-8, ".", 9-10 and "#": SMITH gives "SMITH___.__#".
std::string teacher_menu_file_name(std::string_view object_name);

// The path of this workstation's user's menu file, from the shell's Get
// Connection Number and Get Connection Information. Empty when the shell
// does not give the user (not logged in), so that it opens nothing.
std::string teacher_menu_path();
