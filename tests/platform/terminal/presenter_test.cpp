// The presenter: what it sends for a picture, a change, and no change.
#include "platform/terminal/cp437.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/presenter_moves.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test paints an emulated 80 by 25 text screen in memory, passes it to the presenter and
// compares the bytes that come out with the terminal sequences expected. The presenter remembers
// what it last sent, so the order of calls within a test matters: an early frame, often with its
// output dropped, sets the baseline that later frames are compared with. The shell tests begin
// instead from a terminal that already holds the user's lines, and mix characters typed through
// the teletype path with frames drawn in place. Screen positions passed to `put` count from 1,
// while the cursor's row and column count from 0.
struct screen {
    // Parentheses matter here: with braces the size would be taken as the one element of a list
    // instead of a length.
    std::vector<uint8_t> cells = std::vector<uint8_t>(video_buffer_bytes);
    screen() { fill(' ', 0x07); }
    // A cell is two bytes, the character and then its attribute, so the loop steps by two.
    void fill(uint8_t ch, uint8_t attribute) {
        for (std::size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ch;
            cells[i + 1] = attribute;
        }
    }
    // The offset is linear: row 10, column 5 is (9 * 80 + 4) * 2 = byte 1448. Text that passes
    // column 80 therefore runs on into the next row, and the caller must keep it inside the
    // buffer.
    void put(int row, int column, std::string_view text, uint8_t attribute) {
        for (char c : text) {
            std::size_t at = static_cast<std::size_t>((row - 1) * 80 + (column - 1)) * 2;
            cells[at] = static_cast<uint8_t>(c);
            cells[at + 1] = attribute;
            ++column;
        }
    }
};

constexpr cursor_info underline_at_home{0, 0, 6, 7};

// The presenter comes by reference because its memory of the terminal must survive the call. With
// the same presenter, a second call returns just what differs from the first.
std::string frame(presenter& p, const screen& s, const cursor_info& c = underline_at_home,
                  terminal_capabilities caps = {}) {
    std::string out;
    present_frame(p, s.cells.data(), c, caps, out);
    return out;
}

TEST(Presenter, UnchangedScreenSendsNothing) {
    presenter p;
    screen s;
    // A fresh presenter knows nothing of the terminal, so even a blank screen has to be sent once.
    EXPECT_FALSE(frame(p, s).empty());
    EXPECT_EQ(frame(p, s), "");
}

TEST(Presenter, OnlyChangedCellsAreSent) {
    presenter p;
    screen s;
    frame(p, s);
    s.put(10, 5, "Hi", 0x07);
    std::string out = frame(p, s);
    EXPECT_NE(out.find("\x1b[10;5HHi"), std::string::npos) << out;
    // No other cell is written: the only text is the two characters.
    EXPECT_LT(out.size(), 40u) << out;
}

// PC colours hold blue in bit 0 and red in bit 2, ANSI the other way round. So 0x1F, background 1,
// gives 44, and 0x4E, background 4, gives 41. Foreground bit 3 selects the bright range from 90,
// and in 0x9C the top bit becomes blink (5), leaving background 1.
TEST(Presenter, ColoursFollowThePcOrder) {
    struct row {
        uint8_t attribute;
        const char* sgr;
    };
    const row cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x1F, "\x1b[0;97;44m"},   {0x4E, "\x1b[0;93;41m"},
        {0x70, "\x1b[0;30;47m"}, {0x9C, "\x1b[0;91;44;5m"}, {0x03, "\x1b[0;36;40m"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attribute));
        EXPECT_EQ(attribute_sgr(c.attribute, true), c.sgr);
    }
}

// Without colour only some attributes keep a meaning: a foreground of 1 is underlined, 0x70 is
// reversed, bit 3 is bold and bit 7 blinks. 0x1F loses its blue background and stays merely bold.
TEST(Presenter, MonochromeRendering) {
    struct row {
        uint8_t attribute;
        const char* sgr;
    };
    const row cases[] = {
        {0x07, "\x1b[0m"},   {0x0F, "\x1b[0;1m"}, {0x01, "\x1b[0;4m"}, {0x09, "\x1b[0;1;4m"},
        {0x70, "\x1b[0;7m"}, {0x87, "\x1b[0;5m"}, {0x1F, "\x1b[0;1m"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attribute));
        EXPECT_EQ(attribute_sgr(c.attribute, false), c.sgr);
    }
}

TEST(Presenter, GlyphsInUtf8AndAscii) {
    struct row {
        uint8_t ch;
        const char* utf8;
        char ascii;
    };
    const row cases[] = {
        {0xC9, "\u2554", '+'}, {0xCD, "\u2550", '='}, {0xBA, "\u2551", '|'}, {0xC4, "\u2500", '-'},
        {0x10, "\u25BA", '>'}, {0x11, "\u25C4", '<'}, {0xFE, "\u25A0", '#'}, {0x01, "\u263A", '@'},
        {0x00, " ", ' '},      {'A', "A", 'A'},       {0x82, "\u00E9", 'e'}, {0xB0, "\u2591", '#'},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.ch));
        std::string u, a;
        append_glyph(u, c.ch, true);
        append_glyph(a, c.ch, false);
        EXPECT_EQ(u, c.utf8);
        EXPECT_EQ(a, std::string(1, c.ascii));
        // The way back is asked of the upper half alone. Code 0x00, for one, is drawn as a space,
        // which is itself character 0x20, so its glyph does not lead back to a single code.
        if (c.ch >= 0x80) {
            EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(c.ch)), c.ch);
        }
    }
}

TEST(Presenter, CursorMovesShapesAndHiding) {
    presenter p;
    screen s;
    frame(p, s);
    // Row 4, column 9 counted from 0 becomes 5;10 in the terminal's count from 1.
    std::string moved = frame(p, s, {4, 9, 6, 7});
    EXPECT_NE(moved.find("\x1b[5;10H"), std::string::npos) << moved;
    std::string block = frame(p, s, {4, 9, 4, 7});
    EXPECT_NE(block.find("\x1b[2 q"), std::string::npos) << block;
    // Bit 0x20 in the start line hides the cursor. Exact equality shows that hiding sends neither
    // a move nor a shape.
    std::string hidden = frame(p, s, {4, 9, 0x24, 7});
    EXPECT_EQ(hidden, "\x1b[?25l");
    EXPECT_EQ(frame(p, s, {4, 9, 0x24, 7}), "");
    // The start line goes from 4 to 6 as the cursor returns, so the shape has to be sent along
    // with the show sequence.
    std::string shown = frame(p, s, {4, 9, 6, 7});
    EXPECT_NE(shown.find("\x1b[4 q"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\x1b[?25h"), std::string::npos) << shown;
}

TEST(Presenter, HighlightMoveSendsUnderTenPercentOfAFullPicture) {
    presenter p;
    screen s;
    s.fill(' ', 0x1F);
    for (int r = 2; r <= 24; ++r) {
        s.put(r, 2, std::string(76, static_cast<char>('A' + r % 26)), 0x1F);
    }
    // Row 5 already holds 'A' + 5 = 'F' and row 6 holds 'G', so moving the highlight changes
    // attributes and no text: 2 * 76 = 152 cells out of 2000.
    s.put(5, 2, std::string(76, 'F'), 0x70);
    std::size_t full = frame(p, s).size();
    s.put(5, 2, std::string(76, 'F'), 0x1F);
    s.put(6, 2, std::string(76, 'G'), 0x70);
    std::size_t move = frame(p, s).size();
    EXPECT_LT(move * 10, full) << move << " of " << full;
}

TEST(Presenter, EnlargeRequestThenFullRepaint) {
    presenter p;
    screen s;
    frame(p, s);
    p.view = {60, 20};
    std::string request;
    present_enlarge_request(p, request);
    EXPECT_NE(request.find("at least 80 x 24 characters"), std::string::npos) << request;
    EXPECT_NE(request.find("60 x 20"), std::string::npos) << request;
    EXPECT_NE(request.find("Press Ctrl-C to leave the program."), std::string::npos) << request;
    std::string again;
    present_enlarge_request(p, again);
    // The same size asks only once, so polling an unchanged small terminal adds no output.
    EXPECT_EQ(again, "");
    // Another size too small: the request names it.
    p.view = {60, 12};
    present_enlarge_request(p, again);
    EXPECT_NE(again.find("60 x 12"), std::string::npos) << again;
    // Back to a large terminal: every cell is sent again.
    p.view = {80, 25};
    // The screen is the one sent at the start, which would normally yield nothing. The request has
    // overwritten it on the terminal, so all 80 * 25 = 2000 cells go out again, at a byte or more
    // each, plus sequences.
    EXPECT_GT(frame(p, s).size(), 2000u);
}

// The request's lines fit the terminal's width, broken between words.
TEST(Presenter, EnlargeRequestFitsTheWidth) {
    for (int columns : {79, 60, 41, 20}) {
        SCOPED_TRACE(columns);
        const std::string text = enlarge_request_text(columns, 10);
        std::string words;
        std::size_t start = 0;
        // The step skips the two bytes of the line break. After the last line `end` is npos, and
        // the loop stops before the wrapped `start` is used.
        for (std::size_t end = 0; end != std::string::npos; start = end + 2) {
            end = text.find("\r\n", start);
            const std::string line =
                text.substr(start, end == std::string::npos ? end : end - start);
            EXPECT_LE(line.size(), static_cast<std::size_t>(columns)) << line;
            EXPECT_FALSE(line.starts_with(' ') || line.ends_with(' ')) << line;
            // Joining the lines with single spaces undoes the wrapping, so the comparison below
            // fails if a word is split, lost or repeated.
            words += (words.empty() ? "" : " ") + line;
        }
        EXPECT_EQ(words, "Please make the terminal at least 80 x 24 characters (it is now " +
                             std::to_string(columns) +
                             " x 10). Press Ctrl-C to leave the program.");
    }
}

// Mouse reports name the terminal's cells; the picture's cell under each, or
// none beside the picture and on a terminal too small for it.
TEST(Presenter, TerminalCellsToPictureCells) {
    // Spare room is halved to centre the picture: 120 x 40 leaves 40 columns and 15 rows, so 20
    // and 7 lie before it and its first cell is at row 8, column 21. At 81 x 26 half of 1 rounds
    // down to 0, and the extra row and column fall at the bottom and right.
    struct row {
        // The optional third value is the number of picture rows cut off at the top: with 1,
        // terminal row 1 shows picture row 2.
        presenter_view view;
        int row, column; // the terminal's, 1-based
        bool hit;        // on the picture
        int at_row, at_column;
    } const cases[] = {
        {{80, 25}, 1, 1, true, 1, 1},       {{80, 25}, 25, 80, true, 25, 80},
        {{80, 24}, 24, 80, true, 24, 80},   {{80, 24, 1}, 1, 1, true, 2, 1},
        {{80, 24, 1}, 24, 3, true, 25, 3},  {{120, 40}, 8, 21, true, 1, 1},
        {{120, 40}, 32, 100, true, 25, 80}, {{120, 40}, 7, 21, false, 0, 0},
        {{120, 40}, 33, 50, false, 0, 0},   {{120, 40}, 10, 20, false, 0, 0},
        {{120, 40}, 10, 101, false, 0, 0},  {{81, 26}, 25, 80, true, 25, 80},
        {{81, 26}, 26, 1, false, 0, 0},     {{81, 26}, 5, 81, false, 0, 0},
        {{72, 20}, 1, 1, false, 0, 0},      {{80, 23}, 1, 1, false, 0, 0},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view.columns << " x " << c.view.rows << " from "
                                        << c.view.first_row << " at " << c.row << "," << c.column);
        // `view_cell_at` rewrites its arguments in place, so it gets copies and the table keeps
        // the terminal's position.
        int r = c.row;
        int col = c.column;
        ASSERT_EQ(view_cell_at(c.view, r, col), c.hit);
        if (c.hit) {
            EXPECT_EQ(r, c.at_row);
            EXPECT_EQ(col, c.at_column);
        }
    }
}

// A program that ends on a terminal too small for its picture leaves the
// picture's text as plain lines: without trailing blanks or attributes, in
// glyphs of the locale, down to the last row that holds text or to the row
// above the cursor, whichever is lower, so that what follows comes after it.
TEST(Presenter, PictureAsPlainLinesAtTheEnd) {
    struct row {
        const char* name;
        // Counted from 0, so it equals the number of rows above the cursor: 5 gives five lines
        // although the text ends on row 3, while 1 still gives three.
        uint8_t cursor_row;
        bool utf8;
        std::string expected;
    } const cases[] = {
        {"cursor below the text", 5, false, "Heading\r\n\r\n  counts: 3 +\r\n\r\n\r\n"},
        {"cursor on the text", 1, false, "Heading\r\n\r\n  counts: 3 +\r\n"},
        {"box glyph in UTF-8", 0, true, "Heading\r\n\r\n  counts: 3 \u2554\r\n"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        screen s;
        s.put(1, 1, "Heading", 0x1F);
        s.put(3, 3, "counts: 3", 0x07);
        // The text before it ends in column 11, so column 12 stays blank inside the line. That
        // blank must be kept, unlike those after the last glyph.
        s.put(3, 13, "\xC9", 0x4E);
        terminal_capabilities caps;
        caps.utf8 = c.utf8;
        std::string out;
        present_as_text(s.cells.data(), {c.cursor_row, 0, 6, 7}, caps, out);
        EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[2J" + c.expected + "\x1b[?25h");
    }
}

// On 24 rows the picture's bottom row is shown instead of its top one only
// while the cursor is shown there.
TEST(Presenter, TwentyFourRowsFollowTheCursor) {
    // Cursor row 24 is the 25th row, the one that does not fit on 24 rows. It shifts the view by
    // one unless 0x26 hides the cursor; row 23 is still visible from the top, and 25 rows need no
    // shift.
    struct row {
        int rows;
        uint8_t cursor_row;
        uint8_t start_line;
        int first_row;
    } const cases[] = {
        {24, 0, 6, 0}, {24, 23, 6, 0}, {24, 24, 6, 1}, {24, 24, 0x26, 0}, {25, 24, 6, 0},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, cursor row " << int(c.cursor_row));
        EXPECT_EQ(view_first_row({80, c.rows}, {c.cursor_row, 3, c.start_line, 7}), c.first_row);
    }
}

// The normal screen before the program's first clear: the terminal holds the
// user's lines and its cursor stands where the shell left it.
class ShellScreen : public ::testing::Test {
  protected:
    // `rows_agree` tells the presenter whether its row numbers match the terminal's. When false,
    // teletype text still goes out, but frames send nothing.
    void start(int row, int column, bool rows_agree = true) {
        present_shell_start(p, s.cells.data(),
                            {static_cast<uint8_t>(row), static_cast<uint8_t>(column), 6, 7},
                            rows_agree);
    }
    // What the teletype's characters send, each written in `attribute`.
    std::string type(std::string_view text, uint8_t attribute = 0x07) {
        std::string out;
        for (char c : text) {
            // Attribute in the high byte, character in the low one: 'h' in 0x1F is 0x1F68. The
            // cast to unsigned keeps a character from 0x80 up from spreading its sign bits over
            // the attribute.
            present_teletype(p, static_cast<uint16_t>(attribute << 8 | static_cast<uint8_t>(c)),
                             caps, out);
        }
        return out;
    }
    presenter p;
    screen s;
    terminal_capabilities caps{
        .default_07 = true, .terminal = {}, .repeat_utf8 = false, .lines = {}};
};

TEST_F(ShellScreen, TextGoesOutAsItIs) {
    struct row {
        int column;
        std::string text;
        uint8_t attribute;
        // One literal is split after the escape byte because a D directly behind it would be read
        // as another hex digit.
        std::string sent;
    };
    // Backspaces in column 0 send nothing, having nowhere to go. The coloured line resets before
    // its line feed, since a scroll may fill the new row with the background in force. From column
    // 78, "ab" fills the row to its last column, so an explicit line break comes before the "c".
    const row cases[] = {
        {0, "error: x\r\n", 0x07, "error: x\r\n"},
        {3, "ab\r\ncd", 0x07, "ab\r\ncd"},
        // A line feed alone keeps the column: index, not a new line.
        {3, "a\n", 0x07,
         "a\x1b"
         "D"},
        {0, "\b\ba\bb", 0x07, "a\bb"},
        {0, "hi\r\n", 0x1F, "\x1b[97;44mhi\r\x1b[0m\n"},
        {78, "abc", 0x07, "ab\r\nc"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " " << testing::PrintToString(c.text));
        // Column and colour carry over between calls, so each case needs a new presenter.
        p = presenter{};
        start(10, c.column);
        EXPECT_EQ(type(c.text, c.attribute), c.sent);
    }
}

TEST_F(ShellScreen, NothingIsRepaintedOrMoved) {
    start(12, 0);
    EXPECT_EQ(frame(p, s, {12, 0, 6, 7}, caps), "") << "the user's lines stay as they are";
    EXPECT_EQ(type("error: x\r\n"), "error: x\r\n");
    // The buffer now catches up with what the teletype sent: cursor row 12 is row 13 here.
    s.put(13, 1, "error: x", 0x07);
    EXPECT_EQ(frame(p, s, {13, 0, 6, 7}, caps), "") << "the text is on the terminal already";
    std::string end;
    present_final_cursor(p, {13, 0, 6, 7}, end);
    EXPECT_EQ(end, "");
}

// Whether anything waits to be drawn in place: the terminal is asked where
// its cursor stands only then, never for the teletype's text alone.
TEST_F(ShellScreen, OnlyChangesBesideTheTextWaitToBeDrawnInPlace) {
    start(24, 0, false);
    type("error: x\r\n");
    // The text was typed on the bottom row and its line feed scrolled it up, so it belongs in row
    // 24, not 25.
    s.put(24, 1, "error: x", 0x07);
    EXPECT_FALSE(present_frame_pending(p, s.cells.data(), {24, 0, 6, 7}, caps));
    EXPECT_TRUE(present_frame_pending(p, s.cells.data(), {3, 4, 6, 7}, caps)) << "cursor moved";
    EXPECT_TRUE(present_frame_pending(p, s.cells.data(), {24, 0, 0x26, 7}, caps)) << "hidden";
    s.put(5, 1, "box", 0x1F);
    EXPECT_TRUE(present_frame_pending(p, s.cells.data(), {24, 0, 6, 7}, caps)) << "a cell";
}

TEST_F(ShellScreen, BottomRowScrollsTheTerminal) {
    start(24, 0);
    EXPECT_EQ(type("one\r\ntwo\r\n"), "one\r\ntwo\r\n");
    // The emulated screen scrolled as the terminal did: both lines moved up
    // and nothing is sent for them.
    screen scrolled;
    // "one" was typed on row 25 and scrolled twice, "two" once, hence rows 23 and 24.
    scrolled.put(23, 1, "one", 0x07);
    scrolled.put(24, 1, "two", 0x07);
    EXPECT_EQ(frame(p, scrolled, {24, 0, 6, 7}, caps), "");
    // A change drawn in place after the scroll lands on the row it is on.
    scrolled.put(25, 5, "!", 0x07);
    EXPECT_NE(frame(p, scrolled, {24, 0, 6, 7}, caps).find("\x1b[25;5H!"), std::string::npos);
}

TEST_F(ShellScreen, WithoutTheTerminalsRowsNothingIsDrawnInPlace) {
    start(24, 0, false);
    EXPECT_EQ(type("error\r\n"), "error\r\n");
    // Both a changed cell and a moved cursor are waiting here, yet neither may be sent while the
    // terminal's rows are unknown.
    s.put(5, 1, "box", 0x1F);
    EXPECT_EQ(frame(p, s, {3, 4, 6, 7}, caps), "");
    std::string end;
    present_final_cursor(p, {3, 4, 6, 7}, end);
    EXPECT_EQ(end, "");
}

TEST_F(ShellScreen, ChangesInPlaceComeBackToTheCursor) {
    start(10, 0);
    s.put(2, 5, "Z", 0x4E);
    std::string out = frame(p, s, {10, 0, 6, 7}, caps);
    EXPECT_NE(out.find("\x1b[2;5H\x1b[93;41mZ"), std::string::npos) << out;
    // Cursor row 10 is terminal row 11; the column is left out because it defaults to 1.
    EXPECT_NE(out.find("\x1b[11H"), std::string::npos) << out;
    // The frame left the colours of the Z in force, so the next character in 0x07 starts with a
    // reset. It needs no move, as the cursor is already back in place.
    EXPECT_EQ(type("a"), "\x1b[0ma");
}

TEST(Presenter, NormalScreenShowsAttribute07InTheTerminalsColours) {
    presenter p;
    screen s;
    s.put(1, 1, "heading", 0x07);
    s.put(3, 1, "box", 0x4F);
    terminal_capabilities caps{
        .default_07 = true, .terminal = {}, .repeat_utf8 = false, .lines = {}};
    std::string out = frame(p, s, underline_at_home, caps);
    EXPECT_EQ(out.find("37;40"), std::string::npos) << out;
    // The reset before the clear already gives 0x07 its look, so the heading follows with no
    // colour sequence of its own.
    EXPECT_NE(out.find("\x1b[0m\x1b[H\x1b[2Jheading"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[97;41mbox"), std::string::npos) << out;
}

TEST(Presenter, FinalCursorStandsWhereTheProgramLeftItEvenHidden) {
    presenter p;
    screen s;
    frame(p, s, {8, 0, 0x26, 7});
    std::string out;
    present_final_cursor(p, {8, 0, 0x26, 7}, out);
    // Only the position is sent: row 8 becomes 9, and this call does not show the hidden cursor.
    EXPECT_EQ(out, "\x1b[9H");
}

} // namespace
