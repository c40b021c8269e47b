// The interrupt vectors that the screen layer replaces and the processor
// faults that the run-time messages report.
//   00h divide error: an integer division by zero (SIGFPE)
//   1Bh Ctrl-Break: Ctrl-C typed at the terminal (SIGINT)
//   23h DOS Ctrl-C check, 24h DOS critical error: kept, never called; DOS
//       calls fail with their error numbers and never ask the user
// Setting a vector arms the signals that call the handlers (signals.h): a
// program that never shows a screen (keepdirs on a pipe, menutool) gets its
// Ctrl-Break and fault handling from the vectors alone, so the arming stays
// here rather than at the terminal's start, and signals.cpp reads the vectors
// back.
#pragma once

#include <cstdint>

using interrupt_handler = void (*)();

// The handler of vector `number`, nullptr when none is installed (the
// workstation's default: Ctrl-Break does nothing, a division by zero crashes).
interrupt_handler dos_get_vector(uint8_t number);
// Installs a handler. Handlers of 1Bh run inside a signal handler and may
// only set flags.
void dos_set_vector(uint8_t number, interrupt_handler handler);

// A handler called, on a separate stack, when the program runs out of stack;
// it must not return. nullptr: a stack overflow crashes.
void set_stack_overflow_handler(interrupt_handler handler);
