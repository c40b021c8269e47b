/*
 * Starts a program in a fixed order, then returns what its main function returns. The form is set
 * first because the fatal messages read it, and memory is watched before the terminal is prepared,
 * so an allocation failing there already ends in the plain stop. The exit steps are registered
 * last, just before the main function runs.
 */
#include "lib/runtime/startup.h"

#include "lib/runtime/exit_steps.h"
#include "lib/runtime/fatal.h"
#include "lib/screen/breaks.h"
#include "lib/screen/keyboard.h"
#include "lib/screen/timer.h"
#include "lib/screen/video.h"
#include "platform/dos/system.h"
#include "platform/terminal/terminal.h"

#include <cstdlib>

void lib_check_dos_version(program_form form, uint8_t major) {
    // DOS 1 reports major version 0.
    if (major != 0) {
        return;
    }
    if (form == program_form::full_service) {
        fatal_report(text_dos_version);
    } else {
        queue_message("\r\n");
        queue_message(text_dos_version);
        queue_message(program_name_text);
        write_message_queue();
        con_write(text_press_any_key);
        wait_for_any_key();
    }
    // DOS 1 ends a program without an exit code.
    terminal_restore();
    std::_Exit(0);
}

int lib_run(int argc, char** argv, program_form form, int (*program_main)(int, char**)) {
    lib_set_form(form);
    lib_watch_memory();
    terminal_prepare(form == program_form::full_service ? screen_kind::alternate
                                                        : screen_kind::normal);
    // From here a failed allocation uses the out-of-memory stop rather than the plain one.
    lib_screen_ready();
    lib_check_dos_version(form, dos_get_version().major);
    if (form != program_form::full_service) {
        vid_take_start_attr();
    }
    brk_install();
    if (form == program_form::keepdirs) {
        kbd_detect_enhanced();
    }
    if (form != program_form::menutool) {
        tmr_mark();
    }
    install_condition_handlers();
    static bool exit_registered = false;
    if (!exit_registered) {
        exit_registered = true;
        std::atexit(normal_exit_steps);
    }
    return program_main(argc, argv);
}
