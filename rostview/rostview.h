// The class browser's entry: prepares the screen, the work area and the help
// binding, loads the teacher's catalogue once, runs the browse screen until
// the teacher leaves it, and ends.
#pragma once

#include <cstddef>

// The longest user id taken from the command line (a 100-byte buffer).
inline constexpr std::size_t user_id_limit = 99;

// The program's main function, run inside lib_run. argv[1] is the teacher's
// user id (empty when absent, cut to user_id_limit characters); further
// arguments are ignored. Returns the exit code: 0 after Esc on the class
// list, 8 when the teacher has no classes. Deeper stops end the program
// themselves: 3 out of memory or a library fatal message, 8 or 0 after a
// file error.
[[nodiscard]] int rostview_main(int argc, char** argv);
