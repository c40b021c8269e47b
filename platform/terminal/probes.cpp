/*
 * Puts questions to the terminal and stores the answers in the shared tty() state that drawing and
 * the restore bytes depend on. Whatever else arrives during a wait is handed to the key feed.
 * Three probes test their own flag and run once; tty_ask_shell_rows sets its flag without testing
 * it.
 */
#include "platform/terminal/probes.h"

#include "platform/terminal/cursor_report.h"
#include "platform/terminal/key_feed.h"
#include "platform/terminal/keyboard_protocol.h"
#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/restore_bytes.h"

#include <sys/ioctl.h>

#include <optional>
#include <string>

void tty_ask_keyboard_protocol_once() {
    if (tty().protocol_asked) {
        return;
    }
    tty().protocol_asked = true;
    std::string typed;
    if (ask_keyboard_protocol(tty().fd, cursor_answer_ms, typed)) {
        tty().answers.keyboard_protocol = true;
        tty_decide_capabilities();
        // Before the protocol is turned on, so that a signal arriving in between already finds
        // restore bytes that turn it off.
        tty_prepare_sequences();
        tty_write_all(tty().fd, keyboard_protocol_on.data(), keyboard_protocol_on.size());
    }
    tty_feed_keys(typed);
}

void tty_ask_shell_rows() {
    tty().rows_asked = true;
    std::string typed;
    std::optional<cursor_report> at = ask_cursor_report(tty().fd, cursor_answer_ms, typed);
    tty_feed_keys(typed);
    // The time is kept when no answer came, so that the input reader can still take a late report
    // out of the keys.
    tty().unanswered_ms = at ? -1 : monotonic_ms();
    winsize size{};
    bool rows_25 = ioctl(tty().fd, TIOCGWINSZ, &size) == 0 && size.ws_row == video_rows &&
                   size.ws_col == video_columns;
    tty().picture.rows_agree =
        at && rows_25 && at->row == tty().picture.row && at->column == tty().picture.column;
}

void tty_try_repeats() {
    if (!tty().repeats_asked && tty().caps.repeat_claimed && tty().kind == screen_kind::alternate) {
        tty().repeats_asked = true;
        std::string probe = "\x1b[H=\x1b[1b";
        if (tty().caps.utf8) {
            probe += "\xe2\x95\x90\x1b[1b";
        }
        tty_write_all(tty().fd, probe.data(), probe.size());
        std::string typed;
        std::optional<cursor_report> at = ask_cursor_report(tty().fd, cursor_answer_ms, typed);
        tty_feed_keys(typed);
        tty_write_all(tty().fd, "\r\x1b[K", 4);
        tty().answers.repeats_ascii = at && at->row == 0 && at->column >= 2;
        // With both repeats done, the two characters and their copies fill columns 0 to 3 and the
        // cursor stands at 4.
        tty().answers.repeats_utf8 = tty().answers.repeats_ascii && at->column == 4;
        tty_decide_capabilities();
    }
}

void tty_ask_for_full_size() {
    if (tty().kind != screen_kind::alternate || tty().asked_resize) {
        return;
    }
    winsize size{};
    if (ioctl(tty().fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        (size.ws_col >= video_columns && size.ws_row >= video_rows)) {
        return;
    }
    tty().asked_resize = true;
    // Nothing is sent here: tty_prepare_sequences builds the request and the way back from these
    // two fields.
    tty().size_before = size;
}
