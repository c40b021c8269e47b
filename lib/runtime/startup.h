// The library's start-up and normal exit around a program's main function.
#pragma once

#include <cstdint>

// Which start-up and exit a program gets.
enum class program_form {
    full_service, // rostview: fatal messages at once, alternate screen
    keepdirs,     // queued messages; page, attribute and keyboard steps; normal screen
    menutool,     // queued messages; page-and-attribute step and brk_install only
};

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

// The form lib_run chose (full_service before lib_run).
program_form lib_form();
