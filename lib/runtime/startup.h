// The library's start-up and normal exit around a program's main function.
#pragma once

#include "lib/runtime/form.h"

#include <cstdint>

// Runs program_main(argc, argv) inside the library's start-up and exit:
// the DOS version check, brk_install and tmr_mark (with the form's own steps),
// the divide-error and stack-overflow messages; at every end of the program
// (return from main, std::exit) brk_restore and snd_off, and in the queued
// form the message queue written with a key wait when something was queued.
// Returns main's exit code; a program's main is `return lib_run(...)`.
[[nodiscard]] int lib_run(int argc, char** argv, program_form form,
                          int (*program_main)(int, char**));

// The start-up's DOS version check: with major version 0 (DOS 1) the
// message "DOS Version 2.00 or higher is required for" is shown in the form's
// way (queued after a line break in keepdirs and menutool) with a key wait,
// and the program ends without an exit code (status 0). Any other version
// returns at once.
void lib_check_dos_version(program_form form, uint8_t major);
