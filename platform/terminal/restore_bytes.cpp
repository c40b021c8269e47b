/*
 * Builds the byte strings that take the terminal and give it back, and writes them at exit, on a
 * suspend and after it. tty_prepare_sequences copies them into fixed arrays in tty(), so the
 * signal paths need neither allocation nor string building. The driver's settings are separate:
 * raw mode is derived from the saved `original`, and the emergency restore puts that back.
 */
#include "platform/terminal/restore_bytes.h"

#include "platform/terminal/keyboard_protocol.h"
#include "platform/terminal/linux.h"
#include "platform/terminal/linux_terminal.h"

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// On unless the variable is exactly "0"; unset or empty leaves the mouse on.
bool mouse_wanted() {
    const char* v = std::getenv("NW_MOUSE");
    return !(v && std::strcmp(v, "0") == 0);
}

} // namespace

void tty_prepare_sequences() {
    std::string restore = "\x1b[0m\x1b[?25h\x1b>";
    std::string enter = "\x1b=";
    if (!tty().caps.lines.on.empty()) {
        restore += tty().caps.lines.off;
        enter += tty().caps.lines_enable;
    }
    if (tty().caps.keyboard_protocol) {
        // On the screen it was pushed on: each screen has its own stack.
        restore += keyboard_protocol_off;
        enter += keyboard_protocol_on;
    }
    if (tty().kind == screen_kind::alternate) {
        // Mouse reports: presses, releases and the wheel (1000), in the SGR
        // form (1006) where the terminal has it, else in the X10 form.
        if (mouse_wanted()) {
            restore += "\x1b[?1006l\x1b[?1000l";
            enter += "\x1b[?1000h\x1b[?1006h";
        }
        // Last, so that the keyboard and mouse modes are undone while the alternate screen is
        // still showing.
        restore += "\x1b[?1049l";
        // Put in front for the same reason: the modes that follow must be set on the alternate
        // screen.
        enter = "\x1b[?1049h" + enter;
        if (tty().asked_resize) {
            // Asked again after a suspend, whose restore gave the old size back.
            enter += "\x1b[8;25;80t";
            std::string back = "\x1b[8;" + std::to_string(tty().size_before.ws_row) + ";" +
                               std::to_string(tty().size_before.ws_col) + "t";
            // A terminal that was 24 x 80 gets ESC [8;24;80t back.
            tty().size_back_length = std::min(back.size(), sizeof tty().size_back_bytes);
            std::memcpy(tty().size_back_bytes, back.data(), tty().size_back_length);
        }
    }
    tty().restore_length = std::min(restore.size(), sizeof tty().restore_bytes);
    std::memcpy(tty().restore_bytes, restore.data(), tty().restore_length);
    tty().enter_length = std::min(enter.size(), sizeof tty().enter_bytes);
    std::memcpy(tty().enter_bytes, enter.data(), tty().enter_length);
    const std::string& reset = tty().caps.cursor_reset;
    tty().shape_reset_length = std::min(reset.size(), sizeof tty().shape_reset_bytes);
    std::memcpy(tty().shape_reset_bytes, reset.data(), tty().shape_reset_length);
}

void tty_write_restore() {
    // The shape's reset is kept apart from the restore bytes because it is sent only where the
    // shape was changed.
    if (tty().shape_changed.load()) {
        tty_write_all(tty().fd, tty().shape_reset_bytes, tty().shape_reset_length);
    }
    tty_write_all(tty().fd, tty().restore_bytes, tty().restore_length);
}

void tty_give_size_back() {
    winsize size{};
    if (tty().asked_resize && ioctl(tty().fd, TIOCGWINSZ, &size) == 0 &&
        size.ws_col == video_columns && size.ws_row == video_rows) {
        tty_write_all(tty().fd, tty().size_back_bytes, tty().size_back_length);
    }
}

void linux_terminal_emergency_restore() {
    if (tty().owned) {
        tty_give_size_back();
        tty_write_restore();
    }
    if (tty().raw) {
        // TCSADRAIN lets the restore bytes just written go out before the settings change.
        tcsetattr(tty().fd, TCSADRAIN, &tty().original);
    }
}

void linux_terminal_resume() {
    if (tty().owned) {
        // The interrupted code may be about to read errno, which the calls below can change.
        int saved = errno;
        if (tty().raw) {
            tty_raw_mode();
            tty_write_all(tty().fd, tty().enter_bytes, tty().enter_length);
        }
        tty().redraw = true;
        // The window may have been resized while the program was stopped, so the size is looked at
        // again.
        tty().size_changed = true;
        linux_terminal_wake();
        errno = saved;
    }
}

void tty_raw_mode() {
    // Starting from the saved settings gives the same result however often this is called.
    termios raw = tty().original;
    // Without ICRNL Enter arrives as 0Dh, and without IXON Ctrl-S and Ctrl-Q arrive as keys. ISIG
    // is left alone, so Ctrl-C still raises its signal.
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // Ctrl-\ is a key (1Ch), not a signal, while the program reads the keys.
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(tty().fd, TCSADRAIN, &raw);
}
