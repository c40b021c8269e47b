#include "platform/terminal/terminal.h"

#include "platform/dos/file.h"
#include "platform/machine/workstation.h"
#include "platform/terminal/linux.h"

#include <cstdint>
#include <cstdlib>

namespace {

void restore_at_exit() {
    terminal_restore();
}

} // namespace

void terminal_prepare(screen_kind kind) {
    static bool registered = false;
    linux_terminal_set_kind(kind);
    if (!registered) {
        registered = true;
        // The restore at exit reads the emulated screen and writes held
        // notices through handle 2. Both are made before it is registered,
        // so that they are destroyed only after it has run.
        (void)workstation();
        std::uint16_t info = 0;
        (void)dos_device_info(dos_stderr, info);
        std::atexit(restore_at_exit);
    }
}

void terminal_flush() {
    backend().present();
}

void terminal_break_ignored() {
    linux_terminal_break_ignored();
}

bool terminal_picture_shown() {
    return backend().picture_shown();
}

void terminal_restore() {
    backend().restore();
}
