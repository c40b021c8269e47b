#include "platform/terminal/key_feed.h"

#include "platform/machine/workstation.h"
#include "platform/terminal/cursor_report.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/linux_terminal.h"

#include <termios.h>

#include <algorithm>
#include <csignal>
#include <string_view>
#include <vector>

namespace {

// The terminal's interrupt and suspend characters (Ctrl-C, Ctrl-Z) come as
// signals from the terminal driver; a terminal that sends them as sequences
// (the keyboard protocol, xterm's modifyOtherKeys) gives keys instead, which
// are turned into the same signals here.
void raise_signal_keys(std::vector<uint16_t>& keys, std::vector<mouse_input>& mouse) {
    if (!(tty().original.c_lflag & ISIG)) {
        return;
    }
    std::vector<int> signals;
    for (std::size_t i = keys.size(); i-- > 0;) {
        const auto ch = static_cast<cc_t>(keys[i] & 0xFF);
        const int sig = ch == _POSIX_VDISABLE              ? 0
                        : ch == tty().original.c_cc[VINTR] ? SIGINT
                        : ch == tty().original.c_cc[VSUSP] ? SIGTSTP
                                                           : 0;
        if (sig == 0) {
            continue;
        }
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        for (mouse_input& m : mouse) {
            m.keys_before -= m.keys_before > i ? 1 : 0;
        }
        signals.insert(signals.begin(), sig);
    }
    for (int sig : signals) {
        raise(sig);
    }
}

} // namespace

void tty_feed_keys(std::string_view bytes) {
    std::vector<uint16_t> keys;
    std::vector<mouse_input> mouse;
    key_decoder_feed(tty().decoder, bytes, monotonic_ms(), keys, mouse);
    raise_signal_keys(keys, mouse);
    // Keys typed and clicks made while the terminal shows the request to
    // enlarge it would act unseen: they are dropped (Ctrl-C is a signal and
    // still breaks).
    if (!tty().size_ok) {
        return;
    }
    // Clicks on the terminal's cells become clicks on the picture's; those
    // beside it hit nothing.
    std::erase_if(mouse, [](mouse_input& m) {
        int row = m.event.row;
        int column = m.event.column;
        if (!view_cell_at(tty().picture.view, row, column)) {
            return true;
        }
        m.event.row = static_cast<uint16_t>(row);
        m.event.column = static_cast<uint16_t>(column);
        return false;
    });
    queue_terminal_input(keys, mouse);
}
