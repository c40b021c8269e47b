// Shows each key it reads with a running count, so that every key changes
// the screen; 'q' ends it. The keyboard bench drives it through a
// pseudo-terminal and times each key from its bytes to the change.
#include "lib/runtime/startup.h"
#include "lib/screen/screen.h"

#include <cstdio>

namespace {

int run(int, char**) {
    brk_ignore();
    vid_set_attr(15, 1);
    vid_clear_screen();
    scr_goto(1, 1);
    scr_put_string("ready");
    for (unsigned count = 1;; ++count) {
        const uint16_t key = kbd_wait();
        if (key == 'q') {
            return 0;
        }
        char line[32];
        std::snprintf(line, sizeof line, "%06u key %04X", count, key);
        scr_goto(3, 1);
        scr_put_string(line);
    }
}

} // namespace

int main(int argc, char** argv) {
    return lib_run(argc, argv, program_form::full_service, run);
}
