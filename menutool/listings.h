// The three listings of menutool. Each opens its file for reading in binary
// mode, switches standard output to binary mode and writes each output line
// with one write. Each returns 0 when done and 1 when it failed: the file
// could not be opened or read, standard output could not be switched or
// took less than a whole line, or no memory was available. Lines written
// before a failure stay written. No listing writes a message.
#pragma once

#include <cstddef>
#include <string_view>

// The largest class menu or teacher menu file that is listed: the file is
// read whole into one block of at most this size. A larger file fails
// before anything of it is written.
inline constexpr std::size_t menu_file_max = 65535;

// The student line of every record of a class user file, or of the generic
// users' records only. A short last record counts its missing bytes as zero
// bytes.
[[nodiscard]] int student_listing(std::string_view path, bool generic_only);

// The program line of every program line of a class menu file, or, in the
// typed form, the typed program line of every line that has a type code.
// A bare CR ends the listing early with 0 (menu_lines.h).
[[nodiscard]] int program_listing(std::string_view path, bool typed);

// The teacher menu line of every entry of a teacher menu file; ends as the
// program listing does.
[[nodiscard]] int teacher_menu_listing(std::string_view path);
