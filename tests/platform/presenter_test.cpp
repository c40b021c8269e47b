// The presenter: what it sends for a picture, a change, and no change.
#include "platform/cp437.h"
#include "platform/presenter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A text-mode picture held as character and attribute byte pairs, blank in 0x07 at the start.
// Tests edit it with fill and put, then pass it to frame along with a presenter that remembers
// what it last sent, so the order of frame calls decides what each one returns.
struct screen {
    std::vector<uint8_t> cells = std::vector<uint8_t>(video_buffer_bytes);
    screen() { fill(' ', 0x07); }
    void fill(uint8_t ch, uint8_t attribute) {
        for (std::size_t i = 0; i < cells.size(); i += 2) {
            cells[i] = ch;
            cells[i + 1] = attribute;
        }
    }
    void put(int row, int column, std::string_view text, uint8_t attribute) {
        for (char c : text) {
            // Row and column count from 1: row 10, column 5 gives (9 * 80 + 4) * 2 = byte 1448.
            // Nothing is clipped, so text past column 80 runs on into the next row, and the caller
            // must keep it inside the buffer.
            std::size_t at = static_cast<std::size_t>((row - 1) * 80 + (column - 1)) * 2;
            cells[at] = static_cast<uint8_t>(c);
            cells[at + 1] = attribute;
            ++column;
        }
    }
};

// Position counts from 0 here, unlike put: {4, 9} is sent as row 5, column 10.
constexpr cursor_info underline_at_home{0, 0, 6, 7};

std::string frame(presenter& p, const screen& s, const cursor_info& c = underline_at_home,
                  presenter_caps caps = {}) {
    // Starts empty on each call, so the result holds this frame's bytes alone.
    std::string out;
    present_frame(p, s.cells.data(), c, caps, out);
    return out;
}

TEST(Presenter, UnchangedScreenSendsNothing) {
    presenter p;
    screen s;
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

TEST(Presenter, ColoursFollowThePcOrder) {
    struct row {
        uint8_t attribute;
        const char* sgr;
    };
    // The low digit is the foreground and the next three bits the background, with blue as 1 and
    // red as 4, the reverse of the SGR order. So 0x1F gives 97 on 44, and in 0x9C the top bit adds
    // blink (5).
    const row cases[] = {
        {0x07, "\x1b[0;37;40m"}, {0x1F, "\x1b[0;97;44m"},   {0x4E, "\x1b[0;93;41m"},
        {0x70, "\x1b[0;30;47m"}, {0x9C, "\x1b[0;91;44;5m"}, {0x03, "\x1b[0;36;40m"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.attribute));
        EXPECT_EQ(attribute_sgr(c.attribute, true), c.sgr);
    }
}

TEST(Presenter, MonochromeRendering) {
    struct row {
        uint8_t attribute;
        const char* sgr;
    };
    // Without colour, 0x1F keeps only its bold; the blue background leaves no trace.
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
        // 0x00 draws as a space, so a glyph does not always lead back to its code; the round trip
        // is checked for the upper half only.
        if (c.ch >= 0x80) {
            EXPECT_EQ(unicode_to_cp437(cp437_to_unicode(c.ch)), c.ch);
        }
    }
}

TEST(Presenter, CursorMovesShapesAndHiding) {
    presenter p;
    screen s;
    // Takes the first full paint out of the way, so the later strings hold cursor changes only.
    frame(p, s);
    std::string moved = frame(p, s, {4, 9, 6, 7});
    EXPECT_NE(moved.find("\x1b[5;10H"), std::string::npos) << moved;
    std::string block = frame(p, s, {4, 9, 4, 7});
    EXPECT_NE(block.find("\x1b[2 q"), std::string::npos) << block;
    std::string hidden = frame(p, s, {4, 9, 0x24, 7});
    EXPECT_EQ(hidden, "\x1b[?25l");
    EXPECT_EQ(frame(p, s, {4, 9, 0x24, 7}), "");
    // The last visible shape was the block, so showing the cursor again must also send the
    // underline.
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
    // Row 5 already holds 'A' + 5 = 'F', so only the attribute differs; moving the bar touches 2 *
    // 76 = 152 of 2000 cells.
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
    std::string request;
    // The request replaces the picture on the terminal, so the presenter must forget the frame it
    // sent before, though the screen itself never changes.
    present_enlarge_request(p, request);
    EXPECT_NE(request.find("80 x 25"), std::string::npos);
    std::string again;
    present_enlarge_request(p, again);
    EXPECT_EQ(again, "");
    // Back to a large terminal: every cell is sent again.
    EXPECT_GT(frame(p, s).size(), 2000u);
}

} // namespace
