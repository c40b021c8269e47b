// Waits as a program on the screen layer does and writes the processor time
// the wait used, in seconds, to the file named by the second argument.
//   key   kbd_wait until a key comes
//   clock tmr_wait(55), about 3 seconds
#include "lib/runtime/startup.h"
#include "lib/screen/screen.h"

#include <ctime>
#include <fstream>
#include <string>

namespace {

std::string mode;
std::string result_file;

int run(int, char**) {
    brk_ignore();
    vid_set_attr(15, 1);
    vid_clear_screen();
    vid_put_string(mode == "key" ? "waiting for a key" : "waiting for the clock");
    std::clock_t start = std::clock();
    if (mode == "key") {
        kbd_wait();
    } else {
        tmr_mark();
        tmr_wait(55);
    }
    double used = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::ofstream(result_file) << used << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    mode = argv[1];
    result_file = argv[2];
    return lib_run(argc, argv, program_form::full_service, run);
}
