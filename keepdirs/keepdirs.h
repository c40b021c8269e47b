// One run of keepdirs: the command line, the heading and counters, the walk
// and the closing line breaks.
#pragma once

#include "keepdirs/console.h"

#include <span>
#include <string_view>

// Runs keepdirs on the arguments (without the program name) and returns its
// exit status: 1 for a command-line error (the messages written at the
// cursor, the screen not cleared) or an error of the walk, else 0.
[[nodiscard]] int keepdirs_run(std::span<const std::string_view> args, output_form form);

// main's body inside the library's start-up: the output form follows from
// whether standard output is the terminal.
[[nodiscard]] int keepdirs_main(int argc, char** argv);
