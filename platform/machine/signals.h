// The workstation's signal handling, internal to platform/:
//   SIGINT           Ctrl-Break (deliver_break) and a wake-up of key waits
//   SIGFPE           the divide-error vector 00h
//   SIGSEGV          on a separate stack: a stack overflow goes to its handler
//   SIGTSTP/SIGCONT  suspend with the terminal restored, redraw on return
//   SIGWINCH         the terminal's new size
//   other ends       (SIGTERM, SIGHUP, SIGQUIT, crashes) restore the terminal
//                    and end the process by the same signal
#pragma once

#include "platform/internal.h"

#include "platform/machine/interrupts.h"

// Installs the handlers once; later calls do nothing.
void install_signal_handlers();

// The handler for a stack overflow (nullptr: crash as usual).
void set_stack_overflow_action(interrupt_handler handler);
