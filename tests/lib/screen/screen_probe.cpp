// A small program on the screen layer for the end-to-end tests in a real
// terminal. Its first argument picks what it does:
//   keys    full service: a framed, coloured picture, then each key's value
//           shown on row 12 until 'q' (Ctrl-Break ignored); 'c' crashes,
//           'f' ends with a fatal message
//   keypad  as keys, read with kbd_wait_keypad
//   break   keepdirs form: "working", then key waits; Ctrl-C ends it
//   prompt  keepdirs form: "working" at the cursor without clearing the
//           screen, then key waits; Ctrl-C ends it
//   stderr  full service: a line written to standard error, then a key wait
//   wait    full service: "Please Wait.." drawn, the time marked, then four
//           seconds of work without a call into the screen layer
#include "lib/runtime/fatal.h"
#include "lib/runtime/startup.h"
#include "lib/screen/screen.h"
#include "platform/dos/file.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

bool keypad = false;

void draw_picture() {
    vid_set_attr(15, 1);
    vid_clear_screen();
    scr_set_window(1, 1, 80, 25);
    scr_goto(1, 1);
    scr_put_char(0xC9);
    for (int i = 0; i < 78; ++i) {
        scr_put_char(0xCD);
    }
    scr_put_cell(0xBB);
    vid_set_attr(14, 4);
    scr_goto(3, 3);
    scr_put_string("\x10 ready \x11");
    vid_set_attr(0, 7);
    scr_goto(5, 3);
    scr_put_string("highlight");
    vid_set_attr(15, 1);
}

int show_keys(int, char**) {
    brk_ignore();
    draw_picture();
    for (;;) {
        uint16_t key = keypad ? kbd_wait_keypad() : kbd_wait();
        if (key == 'q') {
            return 0;
        }
        if (key == 'f') {
            fatal_exit(text_invalid_corners);
        }
        if (key == 'c') {
            // A crash as a bad memory access ends a program (the sanitizers
            // would catch a real one first).
            std::raise(SIGSEGV);
        }
        char line[32];
        std::snprintf(line, sizeof line, "key %04X", key);
        scr_goto(12, 3);
        scr_put_string(line);
    }
}

int break_run(int, char**) {
    vid_clear_screen();
    vid_set_cursor(1, 1);
    vid_put_string("working\n");
    for (;;) {
        kbd_wait();
    }
}

int break_at_prompt_run(int, char**) {
    vid_put_string("working\n");
    for (;;) {
        kbd_wait();
    }
}

int stderr_run(int, char**) {
    brk_ignore();
    draw_picture();
    vid_set_cursor(20, 1);
    (void)dos_stderr_write("KVXMSG: unknown mark\n");
    kbd_wait();
    return 0;
}

int please_wait_run(int, char**) {
    brk_ignore();
    draw_picture();
    scr_goto(10, 30);
    scr_put_string("Please Wait..");
    tmr_wait(0);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "keys";
    if (mode == "break") {
        return lib_run(argc, argv, program_form::keepdirs, break_run);
    }
    if (mode == "prompt") {
        return lib_run(argc, argv, program_form::keepdirs, break_at_prompt_run);
    }
    if (mode == "stderr") {
        return lib_run(argc, argv, program_form::full_service, stderr_run);
    }
    if (mode == "wait") {
        return lib_run(argc, argv, program_form::full_service, please_wait_run);
    }
    keypad = mode == "keypad";
    return lib_run(argc, argv, program_form::full_service, show_keys);
}
