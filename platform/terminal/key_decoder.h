// Turns the bytes a terminal sends into the keys of a PC keyboard, as the BIOS
// delivers them: scan code x 256 + character code (character 0 for an
// extended key). It knows the sequences of xterm (both cursor-key modes and
// the keypad's application mode), tmux and screen, the Linux console and
// rxvt, the generic CSI n ~ and CSI 1;m X forms with Shift, Alt and Ctrl,
// xterm's modified other keys (CSI 27;m;c ~ and CSI c;m u), and UTF-8 typed
// characters (turned into code page 437). Esc followed at once by a
// character or a key's sequence is Alt and that key, the PC's extended key
// (Alt-X is 2D00h), never the Esc key; two Escs together are two Esc keys.
// Unknown or invalid sequences are dropped. A lone Esc is delivered once the
// terminal has been quiet for the Esc delay; the caller supplies the time, so
// the decoder never reads a clock.
#pragma once

#include "platform/internal.h"

#include "platform/machine/mouse.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct key_decoder {
    std::string pending;       // an unfinished sequence
    int64_t pending_since = 0; // when its last byte arrived, in milliseconds
    int esc_delay_ms = 25;
    // A mouse report begun waits this long for the rest, as a slow link may
    // carry its pieces further apart than the Esc delay.
    int report_delay_ms = 250;
    // A mouse report dropped after the report delay: the rest of it, when it
    // comes, is dropped too instead of being typed.
    std::string cut_report;
    bool utf8 = true; // typed bytes are UTF-8; else each byte is a Latin-1 character
    // A press counts as a double click when it comes within this time of
    // the press before it, of the same button on the same cell.
    int double_click_ms = 500;
    mouse_event last_press{};
    int64_t last_press_ms = -1; // -1: no press to pair with
};

// A mouse report among the keys: it came after the first keys_before keys
// that the same call appended.
struct mouse_input {
    mouse_event event;
    std::size_t keys_before = 0;
};

// Feeds bytes that arrived at now_ms and appends every completed key and
// mouse report. What was pending for too long is finished first, as
// key_decoder_expire would.
void key_decoder_feed(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint16_t>& keys, std::vector<mouse_input>& mouse);
// The same for a caller without a mouse: reports are decoded and dropped.
void key_decoder_feed(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint16_t>& keys);

// Once the Esc delay (for a mouse report begun, the report delay) has passed
// since the last byte, what is unfinished is taken as it stands: a lone Esc
// is the Esc key, Esc [ and Esc O alone are Alt-[ and Alt-O, and a longer
// sequence cut short is dropped (a mouse report with the rest of it that
// comes later).
void key_decoder_expire(key_decoder& decoder, int64_t now_ms, std::vector<uint16_t>& keys);

// Milliseconds from now_ms until key_decoder_expire has something to do, or
// -1 when nothing is pending.
int key_decoder_timeout(const key_decoder& decoder, int64_t now_ms);

// The BIOS key of a typed character of code page 437 (US keyboard scan codes
// for ASCII, scan code 0 above 7Fh).
uint16_t key_for_character(uint8_t ch);
