// Which start-up and exit the running program has: read by the fatal
// messages and the exit steps, set once by lib_run.
#pragma once

// Which start-up and exit a program gets.
enum class program_form {
    full_service, // rostview: fatal messages at once, alternate screen
    keepdirs,     // queued messages; page, attribute and keyboard steps; normal screen
    menutool,     // queued messages; page-and-attribute step and brk_install only
};

// The form lib_run chose (full_service before lib_run).
program_form lib_form();

// Sets the form; lib_run does this as the program starts.
void lib_set_form(program_form form);
