// The presenter's shortcuts are used where the terminal's terminfo entry has
// them, and only there: erases need back-colour erase (or the terminal's own
// colours), ECH, EL, REP, the scroll region and insert/delete line each
// their capability. That the terminal then shows the right picture is the
// exactness test's part; here it is which bytes go out.
#include "platform/terminal/presenter.h"
#include "tests/support/terminal_features.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace {

struct screen {
    std::vector<uint8_t> cells = std::vector<uint8_t>(video_buffer_bytes);
    void put(int row, int column, const std::string& text, uint8_t attribute) {
        for (char c : text) {
            std::size_t at = static_cast<std::size_t>(row * video_columns + column) * 2;
            cells[at] = static_cast<uint8_t>(c);
            cells[at + 1] = attribute;
            ++column;
        }
    }
    void fill(char ch, uint8_t attribute) {
        for (int r = 0; r < video_rows; ++r) {
            put(r, 0, std::string(video_columns, ch), attribute);
        }
    }
    // Rows top to bottom one up, the bottom row blank, as the BIOS scrolls.
    void scroll_up(int top, int bottom, uint8_t attribute) {
        for (int r = top; r < bottom; ++r) {
            std::copy_n(cells.begin() + (r + 1) * video_columns * 2, video_columns * 2,
                        cells.begin() + r * video_columns * 2);
        }
        put(bottom, 0, std::string(video_columns, ' '), attribute);
    }
};

constexpr cursor_info hidden_cursor{0, 0, 0x20, 7};
constexpr terminfo_features everything = every_terminfo_feature;

terminal_capabilities with(terminfo_features f) {
    terminal_capabilities c;
    c.terminal = f;
    c.repeat_utf8 = f.repeat_char;
    return c;
}

// What the presenter sends to turn `before` into `after`.
std::string change(const screen& before, const screen& after, const terminal_capabilities& caps,
                   std::vector<video_scroll> scrolls = {}) {
    presenter p;
    std::string out;
    present_frame(p, before.cells.data(), hidden_cursor, caps, out);
    out.clear();
    present_frame(p, after.cells.data(), hidden_cursor, caps, out, scrolls);
    return out;
}

bool has(const std::string& out, const std::string& part) {
    return out.find(part) != std::string::npos;
}

TEST(PresenterCapabilities, EachShortcutOnlyWithItsCapability) {
    screen text;
    text.fill('x', 0x1F);
    screen blanked = text; // the end of row 5, the middle of row 8
    blanked.put(5, 40, std::string(40, ' '), 0x1F);
    blanked.put(8, 10, std::string(20, ' '), 0x1F);
    screen ruled = text; // a rule of ASCII and one of box characters
    ruled.put(12, 5, std::string(30, '-'), 0x1F);
    ruled.put(14, 5, std::string(30, '\xCD'), 0x1F);
    struct row {
        const char* name;
        terminfo_features off; // everything but this
        const screen& after;
        const char* sequence;
    };
    auto without = [](bool terminfo_features::*f) {
        terminfo_features t = everything;
        t.*f = false;
        return t;
    };
    const row cases[] = {
        {"EL", without(&terminfo_features::erase_line), blanked, "\x1b[K"},
        {"EL needs bce", without(&terminfo_features::back_colour_erase), blanked, "\x1b[K"},
        {"ECH", without(&terminfo_features::erase_chars), blanked, "\x1b[20X"},
        {"ECH needs bce", without(&terminfo_features::back_colour_erase), blanked, "\x1b[20X"},
        {"REP", without(&terminfo_features::repeat_char), ruled, "-\x1b[29b"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(has(change(text, c.after, with(everything)), c.sequence));
        EXPECT_FALSE(has(change(text, c.after, with(c.off)), c.sequence));
    }
    // A box character is repeated only where the terminal said it repeats one.
    terminal_capabilities ascii_only = with(everything);
    ascii_only.repeat_utf8 = false;
    EXPECT_TRUE(has(change(text, ruled, with(everything)), "\u2550\x1b[29b"));
    EXPECT_FALSE(has(change(text, ruled, ascii_only), "\u2550\x1b[29b"));
    EXPECT_TRUE(has(change(text, ruled, ascii_only), "-\x1b[29b"));
}

// A list item of 30 letters that differ from those of every other item.
std::string item(int n) {
    std::string s;
    for (int c = 0; c < 30; ++c) {
        s += static_cast<char>('a' + (n + c) % 26);
    }
    return s;
}

TEST(PresenterCapabilities, ScrolledListAsATerminalScroll) {
    screen list;
    list.fill(' ', 0x1F);
    for (int r = 3; r <= 21; ++r) {
        list.put(r, 0, "\xBA\xB3" + item(r), 0x1F);
        list.put(r, 78, "\xB3\xBA", 0x1F);
    }
    screen scrolled = list;
    scrolled.scroll_up(3, 21, 0x1F);
    scrolled.put(21, 0, "\xBA\xB3" + item(22), 0x1F);
    scrolled.put(21, 78, "\xB3\xBA", 0x1F);
    std::vector<video_scroll> hint = {{3, 2, 21, 77, 1, true, 0x1F}};

    terminfo_features no_region = everything;
    no_region.scroll_region = false;
    terminfo_features neither = no_region;
    neither.insert_delete_lines = false;
    std::string region = change(list, scrolled, with(everything), hint);
    std::string lines = change(list, scrolled, with(no_region), hint);
    std::string drawn = change(list, scrolled, with(neither), hint);
    EXPECT_TRUE(has(region, "\x1b[4;22r\x1b[1S\x1b[r")) << region;
    EXPECT_TRUE(has(lines, "\x1b[1M") && has(lines, "\x1b[1L")) << lines;
    EXPECT_FALSE(has(drawn, "\x1b[1M") || has(drawn, "r\x1b[")) << drawn;
    // The scroll saves most of the rows; without a hint every row is drawn.
    EXPECT_LT(region.size() * 3, drawn.size()) << region.size() << " against " << drawn.size();
    EXPECT_EQ(change(list, scrolled, with(everything)).size(), drawn.size());
}

TEST(PresenterCapabilities, ClearedScreenAsOneErase) {
    screen text;
    text.fill('x', 0x17);
    screen cleared;
    cleared.fill(' ', 0x1F);
    std::vector<video_scroll> clear = {{0, 0, 24, 79, 25, true, 0x1F}};
    std::string with_bce = change(text, cleared, with(everything), clear);
    EXPECT_EQ(with_bce, "\x1b[97m\x1b[H\x1b[2J") << testing::PrintToString(with_bce);
    terminfo_features no_bce = everything;
    no_bce.back_colour_erase = false;
    EXPECT_FALSE(has(change(text, cleared, with(no_bce), clear), "\x1b[2J"));
    // On the normal screen 07h is the terminal's own colours: an erase gives it anywhere.
    screen plain;
    plain.fill(' ', 0x07);
    terminal_capabilities normal = with(terminfo_features{});
    normal.default_07 = true;
    std::vector<video_scroll> clear_07 = {{0, 0, 24, 79, 25, true, 0x07}};
    EXPECT_EQ(change(text, plain, normal, clear_07), "\x1b[0m\x1b[H\x1b[2J");
}

TEST(PresenterCapabilities, OnlyTheAttributesThatChange) {
    struct row {
        uint8_t from, to;
        bool colour;
        const char* sgr;
    };
    const row cases[] = {
        {0x1F, 0x1E, true, "\x1b[93m"}, {0x1F, 0x4F, true, "\x1b[41m"},
        {0x1F, 0x9F, true, "\x1b[5m"},  {0x9F, 0x1F, true, "\x1b[0;97;44m"},
        {0x07, 0x0F, false, "\x1b[1m"}, {0x0F, 0x07, false, "\x1b[0m"},
        {0x17, 0x07, false, ""},        {0x70, 0x07, false, "\x1b[0m"},
        {0x01, 0x09, false, "\x1b[1m"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.from) << " to " << int(c.to));
        screen before, after;
        before.fill('x', c.from);
        after = before;
        after.put(10, 0, "x", c.to);
        terminal_capabilities caps = with(everything);
        caps.colour = c.colour;
        std::string out = change(before, after, caps);
        EXPECT_EQ(out, "\x1b[11H" + std::string(c.sgr) + "x") << testing::PrintToString(out);
    }
}

TEST(PresenterCapabilities, CheapestCursorMotion) {
    screen before;
    before.fill('x', 0x1F);
    struct row {
        const char* name;
        int row, column; // of a second changed cell after one at row 10, column 10
        bool cuf;
        const char* motion;
    };
    const row cases[] = {
        {"a few cells on: rewritten", 10, 13, true, "YxxY"},
        {"far on: CUF", 10, 40, true, "Y\x1b[29CY"},
        {"far on, no CUF: CUP", 10, 40, false, "Y\x1b[11;41HY"},
        {"next row start", 11, 0, true, "Y\r\nY"},
        {"next row, same column: index", 11, 11, true,
         "Y\x1b"
         "DY"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        screen after = before;
        after.put(10, 10, "Y", 0x1F);
        after.put(c.row, c.column, "Y", 0x1F);
        terminfo_features f = everything;
        f.cursor_right = c.cuf;
        std::string out = change(before, after, with(f));
        EXPECT_TRUE(has(out, c.motion)) << testing::PrintToString(out);
    }
}

// The alternate character set counts only with its switches in and out;
// each code page 437 character takes the terminal's own character for the
// VT100 form it has in acsc, double lines that of the single line.
TEST(PresenterCaps, LineDrawingFromTheEntrysSet) {
    struct row {
        const char* name;
        std::string acsc, on, off;
        std::vector<std::pair<uint8_t, char>> chars; // code page 437, the set's character (0: none)
    };
    const row cases[] = {
        {"VT100 set",
         "``aaffggjjkkllmmnnqqttuuvvwwxx~~",
         "\x1b(0",
         "\x1b(B",
         {{0xC4, 'q'},
          {0xCD, 'q'},
          {0xB3, 'x'},
          {0xBA, 'x'},
          {0xC9, 'l'},
          {0xDA, 'l'},
          {0xBC, 'j'},
          {0xCE, 'n'},
          {0xB1, 'a'},
          {0xF8, 'f'},
          {0xFA, '~'},
          {0x10, 0},
          {'A', 0}}},
        {"a set of the terminal's own characters",
         "q\xC4x\xB3+\x10",
         "\x0e",
         "\x0f",
         {{0xC4, '\xC4'}, {0xCD, '\xC4'}, {0xBA, '\xB3'}, {0x10, '\x10'}, {0xDA, 0}}},
        {"no acsc", "", "\x1b(0", "\x1b(B", {{0xC4, 0}, {0xB3, 0}}},
        {"no smacs", "qqxx", "", "\x1b(B", {{0xC4, 0}, {0xB3, 0}}},
        {"no rmacs", "qqxx", "\x1b(0", "", {{0xC4, 0}, {0xB3, 0}}},
        {"an odd character at the end", "qqx", "\x1b(0", "\x1b(B", {{0xC4, 'q'}, {0xB3, 0}}},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        const line_drawing lines = line_drawing_from(c.acsc, c.on, c.off);
        for (auto [ch, shown] : c.chars) {
            SCOPED_TRACE(static_cast<int>(ch));
            EXPECT_EQ(lines.chars[ch], shown);
        }
        const bool any = std::any_of(c.chars.begin(), c.chars.end(),
                                     [](const std::pair<uint8_t, char>& p) { return p.second; });
        EXPECT_EQ(lines.on, any ? c.on : "");
        EXPECT_EQ(lines.off, any ? c.off : "");
    }
}

// A frame drawn with the set switches into it once for a run of line
// characters and out before anything else; in a UTF-8 locale the set is
// never used.
TEST(PresenterCaps, LineCharactersSideBySideShareOneSwitch) {
    terminal_capabilities caps;
    caps.utf8 = false;
    caps.lines = line_drawing_from("llqqkkxx", "\x1b(0", "\x1b(B");
    screen s;
    s.fill(' ', 0x07);
    s.put(0, 0,
          "\xC9\xCD\xCD\xBB"
          "AB\xBA",
          0x07);
    presenter p;
    std::string out;
    present_frame(p, s.cells.data(), hidden_cursor, caps, out);
    EXPECT_NE(out.find("\x1b(0lqqk\x1b(BAB\x1b(0x\x1b(B"), std::string::npos)
        << testing::PrintToString(out);
    caps.utf8 = true;
    presenter q;
    out.clear();
    present_frame(q, s.cells.data(), hidden_cursor, caps, out);
    EXPECT_EQ(out.find("\x1b(0"), std::string::npos) << testing::PrintToString(out);
    EXPECT_NE(out.find("\u2554\u2550\u2550\u2557AB\u2551"), std::string::npos)
        << testing::PrintToString(out);
}

} // namespace
