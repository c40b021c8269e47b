/*
 * Ends a program in one fixed order: break handlers, speaker, DOS files, then the divide-error
 * vector. The normal exit runs that order behind the exiting flag, which fatal_exit reads to tell
 * a stop during exit from an ordinary one. Queued texts are held as pointers, so they must outlive
 * the exit.
 */
#include "lib/runtime/exit_steps.h"

#include "lib/runtime/fatal.h"
#include "lib/runtime/form.h"
#include "lib/screen/breaks.h"
#include "lib/screen/timer.h"
#include "lib/screen/video.h"
#include "platform/dos/file.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/keyboard.h"
#include "platform/terminal/terminal.h"

#include <array>

namespace {

std::array<const char*, 5> message_queue{};
bool exiting = false;
interrupt_handler saved_divide_vector = nullptr;
bool divide_vector_replaced = false;

// The handles the program itself opened: everything above the standard ones.
constexpr int first_file_handle = 3;

void on_divide_error() {
    fatal_exit(text_divide_by_zero);
}

void on_stack_overflow() {
    fatal_exit(text_stack_overflow);
}

} // namespace

void run_exit_steps() {
    brk_restore();
    snd_off();
    dos_close_all(first_file_handle);
    // fatal_exit can repeat these steps during the normal exit; the flag keeps the restore to once
    // per install.
    if (divide_vector_replaced) {
        dos_set_vector(0x00, saved_divide_vector);
        divide_vector_replaced = false;
    }
}

void install_condition_handlers() {
    saved_divide_vector = dos_get_vector(0x00);
    dos_set_vector(0x00, on_divide_error);
    divide_vector_replaced = true;
    set_stack_overflow_handler(on_stack_overflow);
}

void normal_exit_steps() {
    if (exiting) {
        return;
    }
    // Set before the steps, so a fatal condition inside them writes its own message instead of
    // calling std::exit again.
    exiting = true;
    run_exit_steps();
    if (lib_form() != program_form::full_service && write_message_queue()) {
        con_write(text_press_any_key);
        wait_for_any_key();
    }
}

bool exit_steps_running() {
    return exiting;
}

void wait_for_any_key() {
    // A terminal too small to show the message cannot have it answered
    // either: the program ends, and its text stays behind as plain lines.
    if (!terminal_picture_shown()) {
        return;
    }
    uint16_t key = 0;
    while (bios_key_status(key)) {
        bios_key_read();
    }
    bios_key_read();
}

void queue_message(const char* text) {
    // A condition takes three slots: with three already filled, its program name is dropped.
    for (const char*& slot : message_queue) {
        if (!slot) {
            slot = text;
            return;
        }
    }
}

bool write_message_queue() {
    bool any = false;
    for (const char* text : message_queue) {
        if (text) {
            con_write(text);
            any = true;
        }
    }
    return any;
}
