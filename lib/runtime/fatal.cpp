#include "lib/runtime/fatal.h"

#include "lib/runtime/exit_steps.h"
#include "lib/runtime/form.h"
#include "lib/screen/video.h"
#include "platform/dos/file.h"
#include "platform/terminal/terminal.h"

#include <cstdlib>
#include <new>

namespace {

// Room given back to the heap when memory first runs out, for the stop's
// box and the terminal's picture of it.
constexpr std::size_t memory_reserve_size = 64 * 1024;

void* memory_reserve = nullptr;
void (*out_of_memory_stop_fn)() = nullptr;
bool screen_ready = false;

[[noreturn]] void default_out_of_memory_stop() {
    fatal_exit(text_no_memory);
}

// The stop that needs nothing of the heap: the texts on standard error
// (handle 2 writes them as they are), exit code 3.
[[noreturn]] void plain_out_of_memory_stop(bool give_screen_back) {
    if (give_screen_back) terminal_restore();
    (void)dos_stderr_write(text_no_memory);
    (void)dos_stderr_write(program_name_text);
    (void)dos_stderr_write("\n");
    std::_Exit(3);
}

// The allocator's new-handler: called each time an allocation finds no
// memory. It never returns, so no allocation throws.
void on_no_memory() {
    static int depth = 0;
    ++depth;
    std::free(memory_reserve);
    memory_reserve = nullptr;
    if (depth == 1 && screen_ready) {
        (out_of_memory_stop_fn ? out_of_memory_stop_fn : default_out_of_memory_stop)();
        std::_Exit(3);
    }
    // The stop found no memory either (or there is no screen yet). A third
    // failure comes from the plain stop itself: nothing more is tried.
    if (depth > 2) std::_Exit(3);
    plain_out_of_memory_stop(depth == 2);
}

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

void lib_set_out_of_memory_stop(void (*stop)()) {
    out_of_memory_stop_fn = stop;
}

void lib_watch_memory() {
    if (!memory_reserve) memory_reserve = std::malloc(memory_reserve_size);
    std::set_new_handler(on_no_memory);
}

void lib_screen_ready() {
    screen_ready = true;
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
