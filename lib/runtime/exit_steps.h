// The steps that every end of a program built on the library shares, and the
// message queue of the queued form. Internal to the library.
#pragma once

#include "lib/internal.h"

// Break handlers back, speaker off, the program's DOS files closed, the
// divide-error handler back.
void run_exit_steps();

// The start-up's handlers for an integer division by zero and a stack
// overflow (both end the program through fatal_exit).
void install_condition_handlers();

// The normal exit, registered by lib_run: the exit steps, and in the queued
// form the queue written with a key wait when something was queued.
void normal_exit_steps();

// True once the normal exit has begun.
bool exit_steps_running();

// Empties the keyboard buffer and waits for one key, read directly from the
// BIOS (no brk_check). Where the terminal is too small to show the screen,
// nothing waits.
void wait_for_any_key();

// The queue of five texts: a sixth is dropped. Writing it goes through the
// BIOS teletype; returns whether anything was queued.
void queue_message(const char* text);
bool write_message_queue();
