/*
 * Answers the general options first and otherwise hands the command line to keepdirs_main under
 * the library's start-up, so a help request never reaches the walk.
 */
#include "keepdirs/keepdirs.h"
#include "lib/runtime/startup.h"
#include "platform/gnu_options.h"

namespace {

// The default filler name is written out here and again as default_filler_name in options.h; a
// change to one needs the other.
constexpr std::string_view usage =
    "Usage: keepdirs /A|/R [/D=DIRECTORY] [/F=FILENAME]\n"
    "Keep empty directories across a tape backup: put a zero-byte filler file into\n"
    "every empty directory of a tree (/A), or delete those files again (/R).\n"
    "\n"
    "  /A            add filler files to the empty directories\n"
    "  /R            remove the filler files of length 0\n"
    "  /D=DIRECTORY  the tree to walk, e.g. '/D=DATA:\\' (default: the current one)\n"
    "  /F=FILENAME   the filler file's name (default: filler.@@@)\n"
    "  --help        show this help and end\n"
    "  --version     show the program's version and end\n"
    "\n"
    "Settings:\n"
    "  NW_VOLUMES  the server's volumes, NAME=DIR entries joined by ':'\n"
    "  NW_DRIVES   the drive table file, for drive paths such as P:\\\n"
    "  NO_COLOR    set and not empty: monochrome\n"
    "\n"
    "Exit status: 0 the walk completed, 1 an error, 3 stopped by an interrupt\n"
    "or out of memory.\n"
    "Alt+1 ... Alt+9 and Alt+0 act as F1 ... F10 (rostview(1) names the terminal\n"
    "settings that give F1 and F10 back).\n"
    "Read keepdirs(1) and nw-workstation(7).\n";

constexpr program_about about{"keepdirs", usage};

} // namespace

int main(int argc, char** argv) {
    // Must come before the run: parse_command_line accepts only arguments that begin with "/", so
    // "--help" there would give the missing-slash message and status 1.
    if (const auto status = gnu_option_answer(argc, argv, about)) return *status;
    // keepdirs_main itself returns only 0 or 1; the status 3 in the usage text does not come from
    // it.
    return lib_run(argc, argv, program_form::keepdirs, keepdirs_main);
}
