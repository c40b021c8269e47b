#include "lib/runtime/startup.h"
#include "menutool/menutool.h"
#include "platform/gnu_options.h"

namespace {

constexpr std::string_view usage =
    "Usage: menutool [/S=USERFILE|/G=USERFILE] [/P=MENUFILE|/B=MENUFILE]\n"
    "       menutool /C\n"
    "List class user files, class menu files and a teacher's menu file on standard\n"
    "output.\n"
    "\n"
    "  /S=USERFILE  the name and user id of every student of a class user file\n"
    "  /G=USERFILE  the same, for the generic users only\n"
    "  /P=MENUFILE  the program id and description of every program of a menu file\n"
    "  /B=MENUFILE  the typed program listing, with a one-character type code\n"
    "  /C           the logged-in teacher's own menu file in SYS:\\TEACHERS\\MENUS\\\n"
    "  --help       show this help and end\n"
    "  --version    show the program's version and end\n"
    "\n"
    "Settings:\n"
    "  NW_VOLUMES  the server's volumes, NAME=DIR entries joined by ':'\n"
    "  NW_DRIVES   the drive table file, for drive paths such as P:\\\n"
    "  NW_USER     the login name on the server (for /C)\n"
    "\n"
    "Exit status: 0 the listing was written, 1 otherwise, 3 out of memory.\n"
    "Read menutool(1) and nw-workstation(7).\n";

constexpr program_about about{"menutool", usage};

} // namespace

int main(int argc, char** argv) {
    // Comes before lib_run, so that a call such as --help ends here without menutool_main being
    // handed over.
    if (const auto status = gnu_option_answer(argc, argv, about)) return *status;
    return lib_run(argc, argv, program_form::menutool, menutool_main);
}
