// The emulated PC behind the BIOS services: video buffer, cursor, mode,
// keyboard buffer and BIOS data area, and the terminal backend that shows the
// screen and supplies keys, time and sound. Internal to platform/.
#pragma once

#include "platform/internal.h"

#include "platform/machine/clock.h"
#include "platform/machine/mouse.h"
#include "platform/machine/video.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

struct workstation_state {
    std::array<uint8_t, video_buffer_bytes> video{};
    uint8_t mode = 3;
    uint8_t page = 0;
    uint8_t cursor_row = 0;
    uint8_t cursor_column = 0;
    uint8_t cursor_start = 6;
    uint8_t cursor_end = 7;
    bool monochrome_terminal = false;     // the terminal cannot show colours
    bool functionality_info = true;       // the BIOS answers 10h/1Bh
    std::array<uint8_t, 256> data_area{}; // 0040:0000 to 0040:00FF
    std::deque<uint16_t> keys;            // the BIOS keyboard buffer
    uint64_t keys_taken = 0;              // keys read from the buffer so far
    // Mouse events beside the keys; each is due once keys_taken reaches
    // its mark, so that it comes after the keys that came before it.
    struct queued_mouse_event {
        mouse_event event;
        uint64_t after_keys;
    };
    std::deque<queued_mouse_event> mouse;
    // The normal screen until the program blanks the whole screen: the
    // terminal shows the user's own lines, and what the teletype writes is
    // queued (attribute x 256 + character) to go out as plain text.
    // A fixed queue: what the program writes is never an allocation.
    bool shell_screen = false;
    std::array<uint16_t, 4096> teletype_text{};
    std::size_t teletype_length = 0;
    // The scrolls since the terminal last took them (a fixed list, as above).
    std::array<video_scroll, 32> scrolls{};
    std::size_t scroll_count = 0;
    bool scrolls_lost = false; // more came than are kept
};

// What differs between the real terminal and the test double.
struct terminal_backend {
    // The program is about to write to the screen or use the cursor: the
    // normal screen's terminal is taken over and the cursor set to where the
    // terminal's cursor stands.
    void (*screen_used)();
    // Shows the buffer and cursor now.
    void (*present)();
    // The buffer or cursor changed; may show it, at most about 60 times a second.
    void (*touched)();
    // Moves pending input into the keyboard buffer. wait: block until at least
    // one key or a Ctrl-Break arrives.
    void (*fetch_keys)(bool wait);
    // Ticks since midnight and whether midnight passed since the last call.
    time_of_day (*read_clock)();
    // Blocks for about `ticks` ticks (less when a Ctrl-Break arrives).
    void (*idle)(uint32_t ticks);
    // The speaker was switched on (with the timer divisor) or off.
    void (*speaker)(bool on, uint16_t divisor);
    // The teletype bell.
    void (*bell)();
    // Whether the terminal shows the picture (false: it is too small and
    // shows a request to enlarge it instead).
    bool (*picture_shown)();
    // Gives the terminal back.
    void (*restore)();
};

// Queues a mouse event after the keys now in the buffer. The queue is
// bounded: when it is full, its oldest wheel turn (or, with none, its
// oldest event) makes room.
void queue_mouse_event(const mouse_event& event);
// Queues decoded terminal input: the keys, and each mouse event after the
// keys that came before it.
struct mouse_input;
void queue_terminal_input(const std::vector<uint16_t>& keys, const std::vector<mouse_input>& mouse);

// The one workstation; created on first use with the backend that
// select_backend picks.
workstation_state& workstation();
const terminal_backend& backend();

// The test double takes the place of the real terminal (and resets the
// workstation to the given adapter).
void use_backend(const terminal_backend& replacement, bool monochrome);

// Puts the workstation into its power-on state for the adapter.
void reset_workstation(workstation_state& ws, bool monochrome);

// A Ctrl-Break press, safe inside a signal handler: runs the 1Bh handler and
// counts an empty key to be put into the keyboard buffer.
void deliver_break();
// Puts the empty keys of delivered Ctrl-Breaks into the keyboard buffer.
void service_breaks();
// Whether a Ctrl-Break was delivered and not yet serviced.
bool break_waiting();
