/*
 * Answers the help and version options or hands over to crsmap_run() with the real shell. Only the
 * number of arguments is passed on, so their text plays no part in the choice between mapping and
 * unmapping.
 */
#include "crsmap/course_drives.h"
#include "platform/gnu_options.h"

namespace {

constexpr std::string_view usage =
    "Usage: crsmap\n"
    "       crsmap ANYTHING...\n"
    "Map the drives P:, Q: and R: to the COURSES directories of the server's first\n"
    "three volumes; given any argument, remove those three mappings again.\n"
    "\n"
    "  --help      show this help and end (as the first argument only)\n"
    "  --version   show the program's version and end (as the first argument only)\n"
    "\n"
    "Settings:\n"
    "  NW_VOLUMES  the server's volumes, NAME=DIR entries joined by ':'\n"
    "  NW_DRIVES   the drive table file that holds the mappings\n"
    "\n"
    "Exit status: always 0.\n"
    "Read crsmap(1) and nw-workstation(7).\n";

constexpr program_about about{"crsmap", usage};

} // namespace

int main(int argc, char** argv) {
    if (const auto status = gnu_option_answer(argc, argv, about)) return *status;
    // An argc of 0 must count as no arguments: -1 would be taken as "some" and unmap the drives.
    return crsmap_run(argc > 1 ? argc - 1 : 0, workstation_shell());
}
