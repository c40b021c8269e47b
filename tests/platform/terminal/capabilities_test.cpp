/*
 * Checks how capabilities_of combines three inputs, a terminfo entry, the environment's settings
 * and the terminal's own answers, into one set of capabilities. Each test runs a table of rows
 * through that call, and SCOPED_TRACE names the row that fails. Entries are read from the
 * machine's terminfo database through installed(), while std::nullopt stands for a terminal with
 * no entry, which leaves the result to the other two inputs. No test opens a terminal or keeps
 * state for the next one.
 */
#include "platform/terminal/capabilities.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// EXPECT does not stop the test, so a missing entry is reported here and then passed on as
// nullopt; later mismatches in the same row may only follow from that.
std::optional<std::string> installed(const char* term) {
    std::optional<std::string> entry = terminfo_entry(term);
    EXPECT_TRUE(entry.has_value()) << term << ": ncurses-base has this entry";
    return entry;
}

TEST(Capabilities, ColourFromTheEntryTheNameAndNoColor) {
    struct row {
        const char* what;
        const char* entry; // an installed entry's name, or nullptr: none found
        terminal_environment env;
        bool colour;
    };
    // An entry decides by its own colours unless no_color is set. Without one the name decides:
    // kvx-colour gets colour, while dumb, vt220 and names ending in -m or -mono do not.
    const row cases[] = {
        {"256 colours", "xterm-256color", {.term = "xterm-256color"}, true},
        {"NO_COLOR", "xterm-256color", {.term = "xterm-256color", .no_color = true}, false},
        {"an entry without colours", "vt100", {.term = "vt100"}, false},
        {"no TERM", nullptr, {}, false},
        {"an empty TERM", nullptr, {.term = ""}, false},
        {"no entry, a colour name", nullptr, {.term = "kvx-colour"}, true},
        {"no entry, dumb", nullptr, {.term = "dumb"}, false},
        {"no entry, a vt", nullptr, {.term = "vt220"}, false},
        {"no entry, -m", nullptr, {.term = "kvx-m"}, false},
        {"no entry, -mono", nullptr, {.term = "kvx-mono"}, false},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        // A nullptr row wants no entry, so it must bypass installed(), which counts a missing one
        // as a failure.
        const std::optional<std::string> entry =
            c.entry ? installed(c.entry) : std::optional<std::string>();
        EXPECT_EQ(capabilities_of(entry, c.env, {}).colour, c.colour);
    }
}

TEST(Capabilities, CursorShapesAndTheirReset) {
    struct row {
        const char* entry;
        terminal_environment env;
        bool shapes;
        // Stays empty where shapes is false: nothing was changed, so nothing is sent to undo it.
        std::string reset;
    };
    const row cases[] = {
        {"xterm-256color", {.term = "xterm-256color"}, true, "\x1b[2 q"}, // its Se
        {nullptr, {.term = "kvx-colour"}, true, "\x1b[0 q"}, // no Se: the default shape
        {"linux", {.term = "linux"}, false, ""},
        {"vt100", {.term = "vt100"}, false, ""},
    };
    for (const row& c : cases) {
        // Dereferences term, so every row in this table has to set it.
        SCOPED_TRACE(*c.env.term);
        const std::optional<std::string> entry =
            c.entry ? installed(c.entry) : std::optional<std::string>();
        const terminal_capabilities caps = capabilities_of(entry, c.env, {});
        EXPECT_EQ(caps.cursor_shapes, c.shapes);
        EXPECT_EQ(caps.cursor_reset, c.reset);
    }
}

TEST(Capabilities, LocaleChoosesUtf8OrTheAlternateSet) {
    const std::optional<std::string> xterm = installed("xterm");
    struct row {
        std::string_view locale;
        bool utf8;
        // Whether line drawing switches to the alternate set. Under a UTF-8 locale it stays off,
        // although the same xterm entry offers one in the C rows.
        bool lines;
    };
    const row cases[] = {
        {"en_US.UTF-8", true, false},
        {"de_DE.utf8", true, false},
        {"C", false, true},
        {"", false, true},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(std::string(c.locale));
        const terminal_capabilities caps =
            capabilities_of(xterm, {.term = "xterm", .locale = c.locale}, {});
        EXPECT_EQ(caps.utf8, c.utf8);
        EXPECT_EQ(!caps.lines.on.empty(), c.lines);
    }
    // A locale without UTF-8 on a terminal without an alternate set: ASCII.
    const terminal_capabilities bare =
        capabilities_of(std::nullopt, {.term = "kvx", .locale = "C"}, {});
    EXPECT_TRUE(bare.lines.on.empty());
}

// REP counts only where the entry claims it and the terminal showed it works.
TEST(Capabilities, RepeatNeedsTheEntryAndTheAnswer) {
    const std::optional<std::string> xterm = installed("xterm-256color");
    const std::optional<std::string> tmux = installed("tmux-256color");
    // Shared by all rows, the tmux one too: its name still says xterm-256color, so a false claim
    // there can only come from the entry.
    const terminal_environment utf8{.term = "xterm-256color", .locale = "C.UTF-8"};
    struct row {
        const char* what;
        const std::optional<std::string>& entry;
        terminal_answers answers;
        // claimed follows the entry alone and holds before any answer; ascii and wide need the
        // claim and the matching answer.
        bool claimed, ascii, wide;
    };
    const row cases[] = {
        {"not asked yet", xterm, {}, true, false, false},
        {"ASCII only", xterm, {.repeats_ascii = true}, true, true, false},
        {"UTF-8 too", xterm, {.repeats_ascii = true, .repeats_utf8 = true}, true, true, true},
        {"no claim", tmux, {.repeats_ascii = true, .repeats_utf8 = true}, false, false, false},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.what);
        const terminal_capabilities caps = capabilities_of(c.entry, utf8, c.answers);
        EXPECT_EQ(caps.repeat_claimed, c.claimed);
        EXPECT_EQ(caps.terminal.repeat_char, c.ascii);
        EXPECT_EQ(caps.repeat_utf8, c.wide);
    }
}

TEST(Capabilities, InputSideSettings) {
    struct row {
        std::string_view esc_delay;
        int ms;
    };
    // Whole numbers from 0 to 10000 are taken, and 0 is a real setting. Anything else gives 25:
    // 10001 is not clamped, and "50ms" is not read as 50.
    const row cases[] = {{"", 25},      {"100", 100}, {"0", 0},    {"10000", 10000},
                         {"10001", 25}, {"-5", 25},   {"50ms", 25}};
    for (const row& c : cases) {
        SCOPED_TRACE(std::string(c.esc_delay));
        EXPECT_EQ(capabilities_of(std::nullopt, {.esc_delay = c.esc_delay}, {}).esc_delay_ms, c.ms);
    }
    // The terminal's answer is enough here; no entry has to claim the protocol.
    EXPECT_TRUE(capabilities_of(std::nullopt, {}, {.keyboard_protocol = true}).keyboard_protocol);
    EXPECT_FALSE(capabilities_of(std::nullopt, {}, {}).keyboard_protocol);
    EXPECT_TRUE(capabilities_of(std::nullopt, {.kind = screen_kind::normal}, {}).default_07);
    EXPECT_FALSE(capabilities_of(std::nullopt, {.kind = screen_kind::alternate}, {}).default_07);
}

} // namespace
