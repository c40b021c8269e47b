/*
 * Forwards flush and restore to the backend; the first prepare also registers the restore with
 * atexit, which abort or a fatal signal does not run.
 */
#include "platform/terminal.h"

#include "platform/terminal_linux.h"
#include "platform/workstation.h"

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
        std::atexit(restore_at_exit);
    }
}

void terminal_flush() {
    backend().present();
}

void terminal_restore() {
    backend().restore();
}
