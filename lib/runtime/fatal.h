// The library's fatal run-time messages and its checked allocation.
//
// A fatal condition writes a sentence naming it, the program name text and
// "Press any key", waits for one key and ends the program with exit code 3.
// rostview shows the message at once (fatal_report); keepdirs and menutool
// queue it and write the queue at exit (the queued form). Which form applies
// is chosen by lib_run (lib/runtime/form.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// The program name text written after every condition text.
inline constexpr const char* program_name_text = "This Program";

// Condition texts.
inline constexpr const char* text_dos_version = "DOS Version 2.00 or higher is required for\n";
inline constexpr const char* text_no_memory = "Not enough memory available for\n";
inline constexpr const char* text_stack_overflow = "Stack overflow in\n";
inline constexpr const char* text_divide_by_zero = "Integer divide by 0 in\n";
inline constexpr const char* text_null_pointer = "Null pointer assignment in\n";
inline constexpr const char* text_break = "Break in ";
inline constexpr const char* text_invalid_corners = "Invalid Corners Specified for Window in\n";

// The closing text.
inline constexpr const char* text_press_any_key = "\nPress any key\n";

// Writes the text, the program name text and the closing text through
// con_write at the cursor, empties the keyboard buffer and waits for one key
// (read directly, so Ctrl-Break cannot cut the wait short).
void fatal_report(const char* text);

// Ends the program for a fatal condition, exit code 3. Full service: the exit
// steps (break handlers back, speaker off, no flushing of output streams),
// then fatal_report. Queued form: queues "\r\n", the text and the program
// name text and takes the normal exit with code 3.
[[noreturn]] void fatal_exit(const char* text);

// A zero-filled block of size bytes, released with std::free; ends the
// program with "Not enough memory available for\n" when there is none.
void* must_alloc(uint16_t size);

// What a failed allocation of the program ends in (the allocator finding no
// memory, anywhere): `stop`, which must not return. Until a program names its
// own, fatal_exit("Not enough memory available for\n").
void lib_set_out_of_memory_stop(void (*stop)());

// Makes every allocation that finds no memory end the program through the
// out-of-memory stop instead of throwing (an exception may itself find no
// memory for its object, which ends a program without a word), with a
// small reserve given back to the heap first so that the stop has room for
// its message. Before `screen_ready` is called, and when the stop itself
// finds no memory, the stop is the plain one: the condition text and the
// program name text on standard error and exit code 3 (the screen given
// back first when it was taken). Called by lib_run before anything else.
void lib_watch_memory();

// `count` elements for a caller that carries on without them (a help text,
// a box's save area), or nullptr when there is no memory: such a failure is
// the caller's to answer, not the out-of-memory stop's.
template <typename T> std::unique_ptr<T[]> lib_try_alloc(std::size_t count) {
    const std::new_handler stop = std::set_new_handler(nullptr);
    std::unique_ptr<T[]> block(new (std::nothrow) T[count]);
    std::set_new_handler(stop);
    return block;
}

// The screen is ready for the stop's message (lib_run, after preparing the
// terminal).
void lib_screen_ready();

// Queued form: puts the text into the first empty of the five queue slots;
// a text arriving when all five are taken is dropped. The text must live
// until the program ends.
void fatal_queue(const char* text);

// Queued form: a numbered message of the run-time library. Queues "\r\n",
// "run-time error " and the text and ends the program with exit code 255.
[[noreturn]] void fatal_runtime_error(const char* text);
