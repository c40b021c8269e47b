#include "platform/terminal/tty.h"

#include "platform/dos/file.h"
#include "platform/machine/signals.h"
#include "platform/machine/video.h"
#include "platform/machine/workstation.h"
#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/probes.h"
#include "platform/terminal/restore_bytes.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Standard error is the terminal drawn on (the controlling terminal, which
// /dev/tty opened): only there does the terminal answer with our session.
bool stderr_is_terminal() {
    return isatty(2) && tcgetsid(2) == getsid(0);
}

// Text for standard error while it is this terminal: shown at the cursor
// through the teletype, as DOS showed it, each line feed as CR LF.
void stderr_to_screen(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == '\n') {
            bios_teletype('\r');
        }
        bios_teletype(static_cast<uint8_t>(data[i]));
    }
}

// The normal screen as the program finds it: the user's lines on the
// terminal. Its input stays the user's (what was typed ahead is the shell's)
// until the program reads a key or clears the screen, and the cursor's place
// is not asked, as plain text needs neither. The emulated cursor is taken to
// stand at the start of the bottom row, where a terminal in use mostly has it.
void start_on_shell_screen() {
    workstation_state& ws = workstation();
    ws.cursor_row = video_rows - 1;
    ws.cursor_column = 0;
    ws.shell_screen = true;
    ws.teletype_length = 0;
    cursor_info c{ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end};
    present_shell_start(tty().picture, ws.video.data(), c, false);
}

} // namespace

void tty_take_input() {
    if (!tty().raw) {
        tty_raw_mode();
        tty_write_all(tty().fd, tty().enter_bytes, tty().enter_length);
        tty().raw = true;
        tty_ask_keyboard_protocol_once();
    }
}

void tty_fresh_picture() {
    const presenter_view view = tty().picture.view;
    tty().picture = presenter{};
    tty().picture.view = view;
}

bool tty_take_over() {
    if (tty().owned) {
        return true;
    }
    if (tty().no_terminal) {
        return false;
    }
    if (tty().fd < 0) {
        tty().fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty().fd < 0 || tcgetattr(tty().fd, &tty().original) != 0) {
            tty().no_terminal = true;
            return false;
        }
    }
    install_signal_handlers();
    tty_make_pipe();
    tty_decide_capabilities();
    tty().decoder.utf8 = tty().caps.utf8;
    tty().decoder.esc_delay_ms = tty().caps.esc_delay_ms;
    tty_ask_for_full_size();
    tty_prepare_sequences();
    bool shell = tty().kind == screen_kind::normal && !tty().taken_before;
    if (!shell) {
        tty_take_input();
    }
    tty_try_repeats();
    tty_fresh_picture();
    if (shell) {
        start_on_shell_screen();
    }
    tty().taken_before = true;
    tty().size_changed = true;
    tty().owned = true;
    if (stderr_is_terminal()) {
        dos_set_stderr_sink(stderr_to_screen);
    }
    return true;
}

void tty_screen_used() {
    if (tty().kind == screen_kind::normal && !tty().owned && !tty().taken_before) {
        tty_take_over();
    }
}

bool tty_picture_shown() {
    if (!tty_take_over()) {
        return true;
    }
    tty_check_size();
    return tty().size_ok;
}

void tty_check_size() {
    if (!tty().size_changed.exchange(false)) {
        return;
    }
    winsize ws{};
    if (ioctl(tty().fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        presenter_view& view = tty().picture.view;
        view.columns = ws.ws_col;
        view.rows = ws.ws_row;
        tty().size_ok = view_fits(view);
    }
}
