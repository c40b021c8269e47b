// Ctrl-Break, Ctrl-C and critical-error handling of the screen layer.
#pragma once

// Start-up: installs the Ctrl-Break (sets the pending flag), Ctrl-C (does
// nothing) and critical-error (the call fails with DOS error 19 to 31)
// handlers, keeping the previous ones for brk_restore.
void brk_install();

// Exit: puts the saved handlers back.
void brk_restore();

// Unless ignored: a pending Ctrl-Break is cleared and ends the program with
// the fatal message "Break in ".
void brk_check();

// Unless ignored: whether a Ctrl-Break is pending; the flag is cleared. For
// output that takes the break action in a form of its own.
bool brk_take_pending();

// Ctrl-Break is never acted on for the rest of the run.
void brk_ignore();
