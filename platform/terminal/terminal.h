// The terminal behind the emulated screen and keyboard: the controlling
// terminal (/dev/tty), taken over the first time the program shows something
// or reads a key, and given back as it was at every end of the program
// (normal exit, fatal message, SIGTERM, SIGHUP, a crash).
#pragma once

enum class screen_kind {
    alternate, // a full-screen program: the terminal's alternate screen
    normal,    // output stays in view after the program ends
};

// Start-up: which screen the program uses. Registers the restore at exit; it
// runs after every exit step registered later. Takes nothing over yet.
void terminal_prepare(screen_kind kind);

// Shows pending changes of the screen and cursor now.
void terminal_flush();

// The program never acts on Ctrl-Break: while the terminal shows the request
// to enlarge it, Ctrl-C ends the program (as an interrupt does, the terminal
// restored), so that a person can always leave.
void terminal_break_ignored();

// Whether the terminal shows the picture: false while it is too small and
// shows a request to enlarge it instead.
bool terminal_picture_shown();

// Shows pending changes and gives the terminal back. Safe to call more than
// once and from any exit path.
void terminal_restore();
