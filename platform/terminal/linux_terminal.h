// The real terminal's state, one record owned by linux_terminal.cpp and
// shared by the files of the real terminal, each of which holds one concern:
// the bytes that give it back (restore_bytes), the key feed (key_feed), the
// questions asked of it (probes), its ownership (tty), the frames (frames),
// its input (terminal_input), the clock (wall_clock) and the bell (bell), in
// that order from the bottom: each uses only those before it. The signal
// handlers reach it through linux.h only, and read only its atomics and
// prepared bytes.
#pragma once

#include "platform/internal.h"

#include "platform/terminal/capabilities.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct linux_terminal {
    int fd = -1;              // /dev/tty once taken over
    bool owned = false;       // our picture on it
    bool raw = false;         // its input taken: raw mode, the keypad's mode sent
    bool no_terminal = false; // /dev/tty could not be opened
    termios original{};
    screen_kind kind = screen_kind::normal;
    presenter picture;
    // What the terminal can do (capabilities_of), decided again only when
    // what it depends on changes: the screen taken, an answer of the terminal.
    terminal_capabilities caps;
    terminal_capabilities mode_7_caps; // the same, drawn in monochrome for video mode 7
    terminal_answers answers;
    bool repeats_asked = false;
    key_decoder decoder;
    int64_t last_present_ms = 0;
    int wake[2] = {-1, -1};
    int last_day = -1;
    bool taken_before = false;  // the terminal was taken over once in this run
    bool rows_asked = false;    // the normal screen's cursor place asked before the first clear
    int64_t unanswered_ms = -1; // when a cursor query went out that got no answer in time

    bool protocol_asked = false; // the progressive keyboard protocol asked after
    // The alternate screen asked a smaller terminal to become 80 x 25; its
    // size before, given back at the end.
    bool asked_resize = false;
    winsize size_before{};

    // Set by the signal handlers.
    std::atomic<bool> redraw{false};        // the next frame repaints everything
    std::atomic<bool> size_changed{true};   // the terminal's size is read again
    std::atomic<bool> size_ok{true};        // false: it shows the request to enlarge it
    std::atomic<bool> break_ignored{false}; // the program never acts on Ctrl-Break

    // What gives the terminal back, prepared in advance for the signal handlers.
    char restore_bytes[128]{};
    std::size_t restore_length = 0;
    char enter_bytes[64]{};
    std::size_t enter_length = 0;
    // The cursor's shape given back (terminfo's Se), sent only once the
    // program has set a shape of its own.
    char shape_reset_bytes[32]{};
    std::size_t shape_reset_length = 0;
    std::atomic<bool> shape_changed{false};
    char size_back_bytes[24]{};
    std::size_t size_back_length = 0;
};

// The one real terminal of the process.
linux_terminal& tty();

// How long the terminal has to answer a question.
inline constexpr int cursor_answer_ms = 200;

// Writes all the bytes, again after an interruption; safe in signal handlers.
void tty_write_all(int fd, const char* data, std::size_t length);

// Decides the capabilities (capabilities_of) from TERM's entry, read once,
// the environment and the terminal's answers so far.
void tty_decide_capabilities();

// The capabilities a frame is drawn by: mode 7 is monochrome on any terminal.
const terminal_capabilities& tty_frame_caps();

// The pipe that wakes a wait (linux_terminal_wake writes to it).
void tty_make_pipe();

// Empties the wake-up pipe.
void tty_drain_pipe();
