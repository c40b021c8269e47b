// What the real terminal is asked: whether it speaks the progressive
// keyboard protocol, where its cursor stands over the user's lines, whether
// it repeats characters as its entry claims, and to grow to the picture's
// size. Each answer goes into the capabilities or the picture. Internal to
// the real terminal.
#pragma once

#include "platform/internal.h"

// The first time the input is taken: where the terminal speaks the
// progressive keyboard protocol, its first level is turned on for the run
// (and after each Ctrl-Z, and given back at every end, with the other modes).
void tty_ask_keyboard_protocol_once();

// The first change drawn in place over the user's lines: the terminal is
// asked where its cursor stands. The emulated rows are the terminal's when it
// is 25 rows high and its cursor stands where the emulated one does;
// otherwise changes in place wait for the program's clear.
// The terminal's input is taken (tty_take_input) before it is asked.
void tty_ask_shell_rows();

// Whether the terminal repeats characters (REP) as its terminfo entry
// claims: many that call themselves xterm ignore it, or ignore it after a
// UTF-8 character (tmux). Tried once on the alternate screen, which is
// blank and ours: an ASCII and a box character, each repeated once, and the
// cursor's column asked. Without an answer nothing is repeated; the normal
// screen, which shows the user's lines, repeats nothing.
void tty_try_repeats();

// The alternate screen on a terminal smaller than 80 x 25 asks it, once, to
// become 80 x 25 (XTWINOPS 8, which several X terminals honour); whatever it
// does, the picture adapts when its size changes. The normal screen is the
// user's shell and never resizes the window.
void tty_ask_for_full_size();
