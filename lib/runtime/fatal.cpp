#include "lib/runtime/fatal.h"

#include "lib/runtime/exit_steps.h"
#include "lib/runtime/startup.h"
#include "lib/screen/video.h"
#include "platform/terminal/terminal.h"

#include <cstdlib>

namespace {

void queue_condition(const char* text) {
    queue_message("\r\n");
    queue_message(text);
    queue_message(program_name_text);
}

} // namespace

void fatal_report(const char* text) {
    con_write(text);
    con_write(program_name_text);
    con_write(text_press_any_key);
    wait_for_any_key();
}

void fatal_queue(const char* text) {
    queue_message(text);
}

[[noreturn]] void fatal_exit(const char* text) {
    bool queued = lib_form() != program_form::full_service;
    if (queued && !exit_steps_running()) {
        queue_condition(text);
        std::exit(3);
    }
    // The message now, without flushing the output streams: the full
    // service, or a condition met while the normal exit already runs.
    run_exit_steps();
    if (queued) {
        queue_condition(text);
        write_message_queue();
        con_write(text_press_any_key);
        wait_for_any_key();
    } else {
        fatal_report(text);
    }
    terminal_restore();
    std::_Exit(3);
}

[[noreturn]] void fatal_runtime_error(const char* text) {
    queue_message("\r\n");
    queue_message("run-time error ");
    queue_message(text);
    std::exit(255);
}

void* must_alloc(uint16_t size) {
    // A zero-size request still gets a block of its own.
    void* block = std::calloc(size ? size : 1, 1);
    if (!block) {
        fatal_exit(text_no_memory);
    }
    return block;
}
