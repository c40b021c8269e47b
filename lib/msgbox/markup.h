// The KVXMSG markup of message box texts and help files: a character reader
// that replaces parameter marks, a token reader and a parser that reports
// the structure of a text as events.
//
// A text is an optional title of words between two title marks, a body of
// at least one item (words, break marks, centred blocks of words between two
// centre marks), an optional bottom line of words between two bottom marks,
// and nothing after it. Marks are the lead-in followed by one letter, in
// either case: T title, B bottom, N break, C centre, H header; lead-in + a
// digit 1 to 6 is replaced by a parameter text while the characters are
// read. Words are runs of characters other than whitespace (blank, tab, CR,
// LF), the lead-in and a zero byte; only their first 40 characters are kept.
//
// Syntax errors are written to standard error as CR LF, "KVXMSG: ...", CR
// LF, each followed by a wait for any key (kbd_wait); the parse goes on.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr int markup_word_max = 40;
inline constexpr int markup_param_count = 6;

enum class markup_token : uint8_t {
    word,
    title_mark,
    bottom_mark,
    break_mark,
    centre_mark,
    header_mark,
    unrecognised_mark,
    end,
};

// The state of the reader over one text; the message box keeps it in its
// layout state. markup_parse resets it before each pass.
struct markup_reader {
    std::string_view text; // the text; it also ends at a zero byte
    char lead_in = '$';
    std::size_t position = 0; // next character of the text
    uint8_t look_ahead = ' ';
    bool look_ahead_from_param = false; // a lead-in delivered from a parameter is no mark
    std::string_view substitution;      // rest of the parameter text being delivered
    markup_token token = markup_token::end;
    std::array<char, markup_word_max> word{};
    uint8_t word_length = 0;
};

enum class markup_event_kind : uint8_t {
    pass_start,      // after the first token has been read
    word,            // a word of the title, body, a centred block or the bottom line
    title_closed,    // at the closing title mark
    title_part_done, // after the title, also when there is none
    break_mark,      // a break mark of the body
    centre_opened,
    centre_closed,
    body_done, // after the last item of the body
    bottom_opened,
    bottom_part_done, // after the bottom line, also when there is none
};

struct markup_event {
    markup_event_kind kind;
    std::string_view word; // the characters of a word event, else empty
};

using markup_handler = std::function<void(const markup_event&)>;

// Parses reader.text with reader.lead_in from its start, reporting each event
// to the handler in the order of the grammar and each syntax error to
// standard error (followed by kbd_wait). The whole text is always read to
// the point where the grammar ends; what stands after it is not reported.
void markup_parse(markup_reader& reader, const markup_handler& handler);

// The six texts of the parameter marks, lead-in + 1 to lead-in + 6 (digit d
// selects the d-th). Each text is taken up to its first zero byte and kept
// until set again; all are empty at start. An empty text makes its mark
// vanish; marks inside a parameter text are not recognised.
void markup_set_params(const std::array<std::string_view, markup_param_count>& texts);
