// The progressive keyboard protocol (kitty's, also spoken by foot, WezTerm,
// Ghostty and recent Alacritty): asked with CSI ? u, which a terminal that
// speaks it answers with CSI ? flags u. The device attributes query
// (CSI c), which every terminal answers, follows it, so the answer to that
// tells that no protocol answer is coming. Its first level (disambiguated
// escape codes) makes Esc, Alt and Ctrl combinations whole sequences: Esc
// needs no delay. The level is pushed on the terminal's stack for the run
// and popped again, which gives the terminal its old mode back. Internal to
// platform/.
#pragma once

#include "platform/internal.h"

#include <string>
#include <string_view>

// Turns the first level on (pushed) and gives the old mode back (popped).
inline constexpr std::string_view keyboard_protocol_on = "\x1b[>1u";
inline constexpr std::string_view keyboard_protocol_off = "\x1b[<u";

// The answers found in what the terminal sent after the two queries, and
// the rest (keys typed meanwhile), in order.
struct keyboard_protocol_answers {
    bool protocol = false;   // CSI ? flags u came
    bool attributes = false; // CSI ? ... c came: the terminal has answered all
    std::string other;
};
keyboard_protocol_answers find_keyboard_protocol_answers(std::string_view bytes);

// Sends both queries to the terminal `fd` and waits up to `timeout_ms` for
// the device attributes. True when the terminal speaks the protocol; what
// else it sent meanwhile is appended to `other`.
bool ask_keyboard_protocol(int fd, int timeout_ms, std::string& other);
