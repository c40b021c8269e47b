// A virtual workstation terminal for in-process tests: the emulated video
// buffer without a real terminal behind it, scripted keys, a virtual BIOS
// clock whose waits advance at once, recorded tones and a readable cursor.
// Install it before the code under test touches the screen, keys or clock.
#pragma once

#include "platform/machine/mouse.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct test_double_options {
    bool monochrome = false;        // the monochrome adapter: video mode 7, B000h
    uint32_t start_ticks = 655360;  // BIOS ticks since midnight (10:00)
    bool functionality_info = true; // false: an older BIOS without 10h/1Bh
    bool picture_hidden = false;    // the terminal is too small to show the picture
};

// Replaces the terminal with the virtual one and resets it: blank screen in
// attribute 07h, cursor at row 1 column 1 with the underline shape, video
// mode 3 (7 when monochrome), empty key queue, no tones, the clock at
// start_ticks with the midnight flag clear. May be called again to reset.
void test_double_install(const test_double_options& options = {});

// The screen as text: row 1 to 25, 80 code page 437 bytes each.
std::string test_double_row(int row);
std::vector<std::string> test_double_screen();
// The rows with trailing blanks removed, joined by "\n", trailing blank rows
// dropped: a compact picture to compare with a literal.
std::string test_double_text();
// The text of `width` cells from (row, column).
std::string test_double_text_at(int row, int column, int width);
// The attribute byte of a cell (1-based).
uint8_t test_double_attr(int row, int column);

// The hardware cursor, 1-based, and its shape.
struct test_double_cursor_state {
    int row;
    int column;
    uint8_t start_line;
    uint8_t end_line;
    bool hidden; // bit 5 of the start line
};
test_double_cursor_state test_double_cursor();

// Scripted keys, typed one at a time whenever the program waits for a key
// (a polling read finds none of them). A key value is scan code x 256 +
// character, as the BIOS delivers it (so 0x4838 is the keypad 8 with NumLock
// on, 0x0938 a plain '8').
void test_double_push_key(uint16_t bios_key);
void test_double_push_keys(std::initializer_list<uint16_t> bios_keys);
// Each byte of the text as an ordinary key (character code, scan code 0).
void test_double_push_text(std::string_view text);
// A mouse event (a press, a release, a wheel turn) in the script, delivered
// as the keys are: when the program next waits for input.
void test_double_push_mouse(const mouse_event& event);
// A key typed ahead: in the keyboard buffer now, seen by polling reads.
void test_double_type_ahead(uint16_t bios_key);
// A Ctrl-Break pressed when the program next waits (for a key or the clock):
// the Ctrl-Break handler runs and an empty key (0) enters the buffer.
void test_double_push_break();
// A Ctrl-Break pressed now.
void test_double_press_break();
// Keys still waiting in the script.
std::size_t test_double_keys_left();

// Called when a waiting key read finds the script empty; it may push keys
// (e.g. after checking the screen). If the script is still empty afterwards
// the test process ends with a message and exit code 99 instead of hanging.
void test_double_on_key_wait(std::function<void()> hook);

// Called where the real terminal shows the screen: before a waiting key
// read, at a clock read and at the start of a wait.
void test_double_on_present(std::function<void()> hook);

// Called each time the program has drawn on the screen (stored cells, moved
// or shaped the cursor), after the drawing; it may read the screen, e.g. to
// act at the moment a counter changes. Cleared by test_double_install.
void test_double_on_draw(std::function<void()> hook);

// The virtual clock: every wait advances it at once by the time waited.
// Setting it past the end of the day wraps and sets the midnight flag.
void test_double_set_ticks(uint32_t ticks);
uint32_t test_double_ticks();
// Advances the clock as a wait would (wrapping at midnight).
void test_double_advance(uint32_t ticks);

// Each sounded tone, in order: its frequency (1,193,180 / divisor) and how
// many ticks the speaker stayed on.
struct recorded_tone {
    unsigned frequency;
    uint32_t ticks;
};
std::vector<recorded_tone> test_double_tones();
bool test_double_speaker_on();

// When set, every end of the process (normal exit, fatal message) writes the
// screen as test_double_text() to standard error, so that death tests can
// match it.
void test_double_print_screen_at_exit(bool on);
