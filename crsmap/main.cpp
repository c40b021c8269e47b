#include "crsmap/course_drives.h"
#include "platform/dos/file.h"
#include "platform/gnu_options.h"

#include <cstdlib>
#include <new>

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
    "Exit status: always 0 (3 when memory runs out).\n"
    "Read crsmap(1) and nw-workstation(7).\n";

constexpr program_about about{"crsmap", usage};

// An allocation that finds no memory ends the program with a plain message
// on standard error and exit code 3, instead of an exception that may find
// no memory for itself. Handle 2 writes the texts as they are, without the
// heap.
void on_no_memory() {
    (void)dos_stderr_write("Not enough memory available for\n");
    (void)dos_stderr_write("This Program\n");
    std::_Exit(3);
}

} // namespace

int main(int argc, char** argv) {
    std::set_new_handler(on_no_memory);
    if (const auto status = gnu_option_answer(argc, argv, about)) return *status;
    return crsmap_run(argc > 1 ? argc - 1 : 0, workstation_shell());
}
