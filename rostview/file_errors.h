// The error boxes that tell the teacher which file operation failed.
//
// Both operations take the DOS error number of the failed call and the full
// path of the file. The box (style 'E', save area work_area) shows the text
// of the code, closes on any key and puts the screen under it back.
#pragma once

#include <string>
#include <string_view>

// What report_file_error does once its box has been closed.
enum class file_error_outcome { returns, ends_with_0, ends_with_8 };

// The box text for the code: its message with "$b[Esc]=Continue$b" added,
// in the '$' markup; empty for code 0.
std::string file_error_text(int code, std::string_view path);

// What report_file_error does after the box for the code.
file_error_outcome file_error_outcome_of(int code);

// While the class data is loaded. Code 0: returns 0 and shows nothing.
// Otherwise shows the box and waits for a key; then "is locked" (1) ends the
// program with exit code 0 at once; every other code leaves a "Please
// wait..." notice up and either ends the program with exit code 8 (4, 5, 14
// and the disk I/O text) or returns the code (2, 18, 19, 21).
[[nodiscard]] int report_file_error(int code, std::string_view path);

// While a report file is written: the same box, then returns the code.
// Code 0: returns 0 and shows nothing.
[[nodiscard]] int show_file_error(int code, std::string_view path);
