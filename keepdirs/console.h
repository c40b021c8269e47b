// What keepdirs shows: on the screen through the cursor writer (heading, two
// live counters at row 3 and row 4, column 32, errors from row 9), or, when
// standard output is not a terminal, the same texts as plain lines on
// standard output, with no cursor control and no key waits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class output_form { screen, plain };
enum class keepdirs_operation { add, remove };

inline constexpr std::string_view heading_add =
    "Creating zero byte files to preserve directories during TAPE BACKUP";
inline constexpr std::string_view heading_remove =
    "Removing zero byte files used to preserve directories during TAPE BACKUP";
inline constexpr std::string_view label_directories = "# of directories processed  :";
inline constexpr std::string_view label_created = "# of zero byte files created:";
inline constexpr std::string_view label_removed = "# of zero byte files removed:";

inline constexpr int counter_column = 32;
inline constexpr int directories_row = 3;
inline constexpr int filler_files_row = 4;
inline constexpr int error_row = 9;

// The output of one run. In the plain form the counters are written once,
// as final figures after the walk, and the walk's error text follows them;
// `directories` and `filler_files` hold the figures last shown.
struct keepdirs_console {
    output_form form = output_form::screen;
    keepdirs_operation operation = keepdirs_operation::add;
    std::int32_t directories = 0;
    std::int32_t filler_files = 0;
    std::string error_text; // plain form: the walk's error, written at the end
    bool begun = false;     // plain form: the heading is out, the counts follow it
};

// Text at the cursor (screen) or on standard output (plain); "\n" is a line
// break. Used for the command-line messages, before anything else.
void console_write(keepdirs_console& con, std::string_view text);

// Clears the screen and writes the heading, an empty line, both labels and
// both counters (0); the cursor ends at row 5, column 2. Plain form: the
// heading and the empty line.
void console_begin(keepdirs_console& con);

// A counter changed: written in decimal at row 3 / row 4, column 32. Plain
// form: kept for the end. In the plain form every call here acts on a
// pending Ctrl-Break, as the screen form does at every character: the
// counts so far and "Break in This Program" go to standard output, and the
// run ends with status 3 without waiting for a key.
void console_show_directories(keepdirs_console& con, std::int32_t value);
void console_show_filler_files(keepdirs_console& con, std::int32_t value);

// The walk's error: `text` written from row 9, column 1. Plain form: kept
// and written after the final counts.
void console_walk_error(keepdirs_console& con, std::string_view text);

// The two line breaks after the walk (screen). Plain form: both count lines
// and, after an empty line, the walk's error text.
void console_finish(keepdirs_console& con);

// The count line of the plain form: the label, two blanks and the value,
// as the screen shows them side by side.
std::string count_line(std::string_view label, std::int32_t value);
