/*
 * Answers the standard command line options from the usage text, and otherwise hands the run to
 * lib_run with rostview_main as the program body; the result of either becomes the exit status.
 */
#include "lib/runtime/startup.h"
#include "platform/gnu_options.h"
#include "rostview/rostview.h"

namespace {

// The exit statuses listed here are produced elsewhere, so this text has to follow changes there:
// report_file_error, for example, ends with 8 for a full disk, and with 0 for a file that is
// locked while the classes load.
constexpr std::string_view usage =
    "Usage: rostview USERID\n"
    "Browse a teacher's classes, students and programs; print or save the lists.\n"
    "\n"
    "  USERID      the teacher's user id: the classes under SYS:CLASSES\\USERID\\\n"
    "  --help      show this help and end\n"
    "  --version   show the program's version and end\n"
    "\n"
    "Settings:\n"
    "  NW_VOLUMES  the server's volumes, NAME=DIR entries joined by ':'\n"
    "  NW_DRIVES   the drive table file (saved reports go to mapped drives, e.g. H:)\n"
    "  NW_PRINTER  the printer: a device or file, or |command (unset: |lp)\n"
    "  NW_PRINTER_CHARSET\n"
    "              utf-8 or cp437: the form of the printed reports\n"
    "  NW_MOUSE    0: no mouse reporting\n"
    "  NO_COLOR    set and not empty: monochrome\n"
    "\n"
    "Exit status: 0 a normal end, 3 out of memory or another fatal condition,\n"
    "8 no classes or a file error that cannot be worked around.\n"
    "The help files (F1) are read from the current directory, else from the\n"
    "installed copy.\n"
    "\n"
    "Alt+1 ... Alt+9 and Alt+0 act as F1 ... F10, for terminals that keep F1 and\n"
    "F10 for themselves. xfce4-terminal gives them back with Preferences >\n"
    "Advanced > Shortcuts: \"Disable menu shortcut key (F10 by default)\" and\n"
    "\"Disable help window shortcut key (F1 by default)\" (and \"Disable all menu\n"
    "access keys\" for Alt+A); GNOME Terminal with Preferences > General: clear\n"
    "\"Enable the menu accelerator key (F10 by default)\", and Preferences >\n"
    "Shortcuts: disable Help > Contents (F1).\n"
    "Read rostview(1) and nw-workstation(7).\n";

constexpr program_about about{"rostview", usage};

} // namespace

int main(int argc, char** argv) {
    // An answered option returns its status here and lib_run is never called; an empty result
    // means that the normal run follows.
    if (const auto status = gnu_option_answer(argc, argv, about)) return *status;
    return lib_run(argc, argv, program_form::full_service, rostview_main);
}
