/*
 * Turns a marked-up text into a stream of events in three layers. read_char delivers characters
 * and splices in parameter texts, read_token groups them into words and marks, and the parse
 * functions follow the grammar and call the handler. Between calls the reader holds one token
 * already read and one look-ahead character behind it, so each parse function starts by testing
 * r.token and leaves the first token it does not want for the next. Errors are reported without
 * stopping the parse.
 */
#include "lib/msgbox/markup.h"

#include "lib/screen/screen.h"
#include "platform/dos/file.h"

namespace {

// read_char hands out views into these strings, so they must not be set again while a parse is
// running.
std::array<std::string, markup_param_count> param_texts;

bool is_whitespace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A lead-in that came out of a parameter text is an ordinary character.
bool look_ahead_is_lead_in(const markup_reader& r) {
    return !r.look_ahead_from_param && r.look_ahead == static_cast<uint8_t>(r.lead_in);
}

uint8_t deliver(markup_reader& r, uint8_t c, bool from_param) {
    r.look_ahead = c;
    r.look_ahead_from_param = from_param;
    return c;
}

uint8_t deliver_substituted(markup_reader& r) {
    const auto c = static_cast<uint8_t>(r.substitution.front());
    r.substitution.remove_prefix(1);
    // The position stays on the mark until the last character of its text is out. With "ab" for
    // lead-in + 1, 'a' leaves it in place and 'b' moves it 2 on.
    if (r.substitution.empty()) {
        r.position += 2; // past the parameter mark
    }
    return deliver(r, c, true);
}

// Delivers the next character, replacing parameter marks by their texts; 0
// at the end of the text, where the position stays.
uint8_t read_char(markup_reader& r) {
    if (!r.substitution.empty()) {
        return deliver_substituted(r);
    }
    for (;;) {
        if (r.position >= r.text.size() || r.text[r.position] == '\0') {
            return deliver(r, 0, false);
        }
        const char c = r.text[r.position];
        const std::size_t next = r.position + 1;
        // The digit must lie inside the text: a lead-in at the very end is delivered as a plain
        // character. An empty parameter text loops on to what follows its mark, which may be
        // another mark.
        if (c == r.lead_in && next < r.text.size() && r.text[next] >= '1' && r.text[next] <= '6') {
            const std::string& param = param_texts[r.text[next] - '1'];
            if (param.empty()) {
                r.position += 2;
                continue;
            }
            r.substitution = param;
            return deliver_substituted(r);
        }
        ++r.position;
        return deliver(r, static_cast<uint8_t>(c), false);
    }
}

void read_token(markup_reader& r) {
    // Whitespace goes before the lead-in test, so with a blank as lead-in no letter mark is ever
    // found.
    while (is_whitespace(r.look_ahead)) {
        read_char(r);
    }
    if (look_ahead_is_lead_in(r)) {
        // Clearing bit 0x20 folds case: 'n' (0x6E) becomes 'N' (0x4E).
        const auto letter = static_cast<uint8_t>(read_char(r) & ~0x20u);
        switch (letter) {
        case 'N': r.token = markup_token::break_mark; break;
        case 'H': r.token = markup_token::header_mark; break;
        case 'C': r.token = markup_token::centre_mark; break;
        case 'T': r.token = markup_token::title_mark; break;
        case 'B': r.token = markup_token::bottom_mark; break;
        default:
            // The character after the lead-in stays the look-ahead.
            r.token = markup_token::unrecognised_mark;
            return;
        }
        read_char(r);
        return;
    }
    if (r.look_ahead == 0) {
        r.token = markup_token::end;
        return;
    }
    r.token = markup_token::word;
    r.word_length = 0;
    // A run longer than markup_word_max is read to its end but its tail is dropped, so 50
    // characters give one word of 40 and not two words. A mark needs no blank before it: "ab$Ncd"
    // gives a word, a break mark and a word.
    while (r.look_ahead != 0 && !is_whitespace(r.look_ahead) && !look_ahead_is_lead_in(r)) {
        if (r.word_length < markup_word_max) {
            r.word[r.word_length++] = static_cast<char>(r.look_ahead);
        }
        read_char(r);
    }
}

void syntax_error(std::string_view message) {
    std::string line = "\r\nKVXMSG: ";
    line += message;
    line += "\r\n";
    (void)dos_stderr_write(line); // nowhere else to report to
    kbd_wait();
}

void emit(const markup_handler& handler, markup_event_kind kind) {
    handler(markup_event{kind, {}});
}

// Reports the words of the current run; a header mark stands where a word
// may and is passed over without an event.
void take_words(markup_reader& r, const markup_handler& handler) {
    while (r.token == markup_token::word || r.token == markup_token::header_mark) {
        if (r.token == markup_token::word) {
            // The view points into r.word, which the next read_token overwrites; a handler must
            // copy what it wants to keep.
            handler(markup_event{markup_event_kind::word,
                                 std::string_view(r.word.data(), r.word_length)});
        }
        read_token(r);
    }
}

bool is_body_token(markup_token t) {
    return t == markup_token::word || t == markup_token::header_mark ||
           t == markup_token::break_mark || t == markup_token::centre_mark;
}

void parse_title(markup_reader& r, const markup_handler& handler) {
    if (r.token == markup_token::title_mark) {
        read_token(r);
        take_words(r, handler);
        if (r.token == markup_token::title_mark) {
            emit(handler, markup_event_kind::title_closed);
            read_token(r);
        } else {
            // The token that stood in place of the closing mark is not consumed; the body parser
            // gets it next. title_closed is not sent in this case, but title_part_done is.
            syntax_error("$T expected");
        }
    }
    emit(handler, markup_event_kind::title_part_done);
}

void parse_body(markup_reader& r, const markup_handler& handler) {
    if (!is_body_token(r.token)) {
        // The parse goes on without a body, so body_done is sent in any case and handlers can rely
        // on it.
        syntax_error("body missing");
    }
    while (is_body_token(r.token)) {
        switch (r.token) {
        case markup_token::break_mark:
            emit(handler, markup_event_kind::break_mark);
            read_token(r);
            break;
        case markup_token::centre_mark:
            emit(handler, markup_event_kind::centre_opened);
            read_token(r);
            take_words(r, handler);
            if (r.token == markup_token::centre_mark) {
                emit(handler, markup_event_kind::centre_closed);
                read_token(r);
            } else {
                // A break mark inside a centred block ends up here: the block counts as not
                // closed, and the loop then takes the break mark as an ordinary body item.
                syntax_error("$C expected");
            }
            break;
        default: take_words(r, handler); break;
        }
    }
    emit(handler, markup_event_kind::body_done);
}

void parse_bottom(markup_reader& r, const markup_handler& handler) {
    if (r.token == markup_token::bottom_mark) {
        emit(handler, markup_event_kind::bottom_opened);
        read_token(r);
        take_words(r, handler);
        if (r.token == markup_token::bottom_mark) {
            read_token(r);
        } else {
            syntax_error("$B expected");
        }
    }
    emit(handler, markup_event_kind::bottom_part_done);
}

} // namespace

void markup_parse(markup_reader& reader, const markup_handler& handler) {
    reader.position = 0;
    reader.substitution = {};
    // A blank primes the look-ahead: read_token skips it and so fetches the first real character.
    // The substitution is cleared too, since an earlier pass may have stopped inside a parameter
    // text.
    reader.look_ahead = ' ';
    reader.look_ahead_from_param = false;
    read_token(reader);
    emit(handler, markup_event_kind::pass_start);
    parse_title(reader, handler);
    parse_body(reader, handler);
    parse_bottom(reader, handler);
    // An unrecognised mark also lands here, because none of the parse functions accepts it and the
    // parse stops in front of it.
    if (reader.token != markup_token::end) {
        syntax_error("some strange ending!");
    }
}

void markup_set_params(const std::array<std::string_view, markup_param_count>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string_view text = texts[i];
        // Cutting at the zero byte matters to the reader, which takes a delivered 0 as the end of
        // the whole text.
        param_texts[i] = std::string(text.substr(0, text.find('\0')));
    }
}
