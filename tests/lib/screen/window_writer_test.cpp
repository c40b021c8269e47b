// The direct-video window writer on the virtual screen.
#include "lib/screen/screen.h"
#include "platform/terminal/test_double.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class WindowWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        screen_state = screen_state_fields{};
        vid_set_attr(7, 0);
    }
};

TEST_F(WindowWriter, GotoOvershootWrapsAndScrollsOnce) {
    struct row {
        int goto_row, goto_column;
        int screen_row, screen_column; // where the next character lands
        bool scrolled;
    };
    // Window columns 11 to 30 (width 20), rows 6 to 10 (height 5).
    const row cases[] = {
        {1, 1, 6, 11, false},
        {1, 21, 7, 11, false}, // one column right of the window: next row, first column
        {1, 60, 7, 11, false}, // however far it overshot
        {6, 5, 10, 15, true},  // one row below: last row, after one scroll
        {40, 5, 10, 15, true}, // still only one scroll
        {5, 21, 10, 11, true}, // last row, right of the window: wrap, then scroll
        {0, 1, 5, 11, false},  // row 0 is the row above the window
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scr_goto(" << c.goto_row << ", " << c.goto_column << ")");
        test_double_install();
        scr_set_window(11, 6, 30, 10);
        // A mark on the window's top row shows whether the window scrolled.
        scr_goto(1, 2);
        scr_put_char('T');
        scr_goto(c.goto_row, c.goto_column);
        scr_put_char('X');
        EXPECT_EQ(test_double_text_at(c.screen_row, c.screen_column, 1), "X");
        EXPECT_EQ(screen_state.row, c.screen_row);
        EXPECT_EQ(screen_state.column, c.screen_column + 1);
        EXPECT_EQ(test_double_text_at(6, 12, 1), c.scrolled ? " " : "T");
        // Nothing outside the window moves when it scrolls.
        EXPECT_EQ(test_double_text_at(5, 11, 1), c.goto_row == 0 ? "X" : " ");
    }
}

TEST_F(WindowWriter, StringAsWideAsTheWindowNeitherWrapsNorScrolls) {
    scr_set_window(1, 1, 10, 2);
    scr_goto(2, 1);
    scr_put_string("ABCDEFGHIJ");
    EXPECT_EQ(test_double_text_at(1, 1, 10), "          ");
    EXPECT_EQ(test_double_text_at(2, 1, 11), "ABCDEFGHIJ ");
    // The position stands one column right of the window and stays there.
    EXPECT_EQ(screen_state.column, 11);
    scr_put_char('Z');
    EXPECT_EQ(screen_state.column, 11);
    EXPECT_EQ(test_double_text_at(3, 1, 1), " ");
}

TEST_F(WindowWriter, StringStopsAtZeroAndWritesControlCharactersAsGlyphs) {
    scr_set_window(1, 1, 80, 25);
    scr_goto(1, 1);
    scr_put_string(std::string_view("\x10\n\x11\0XY", 6));
    EXPECT_EQ(test_double_text_at(1, 1, 5), "\x10\n\x11  ");
}

TEST_F(WindowWriter, FieldWritesWidthMinusTwoCells) {
    struct row {
        const char* text;
        int width;
        const char* expected; // the cells from the field's column on
    };
    const row cases[] = {
        {"abc", 7, "abc  #"}, {"abcdefg", 7, "abcde#"}, {"abc", 2, "######"},
        {"", 4, "  ####"},    {"line", 6, "line##"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "scr_put_field(\"" << c.text << "\", width " << c.width << ")");
        test_double_install();
        scr_set_window(1, 1, 80, 25);
        scr_goto(3, 1);
        scr_put_string("######");
        scr_put_field(c.text, 3, 1, c.width);
        EXPECT_EQ(test_double_text_at(3, 1, 6), c.expected);
        // The stored position names the field's first cell, the offset points past it.
        EXPECT_EQ(screen_state.row, 3);
        EXPECT_EQ(screen_state.column, 1);
        EXPECT_EQ(screen_state.offset, (2 * 80 + (c.width - 2)) * 2);
    }
}

TEST_F(WindowWriter, NumbersInDecimal) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {1990, "1990"}, {65535, "65535"}};
    for (auto [value, text] : cases) {
        SCOPED_TRACE(value);
        test_double_install();
        scr_set_window(1, 1, 80, 25);
        scr_goto(1, 1);
        scr_put_number(value);
        EXPECT_EQ(test_double_text_at(1, 1, 6),
                  std::string(text) + std::string(6 - std::strlen(text), ' '));
    }
}

TEST_F(WindowWriter, CellsTakeTheCurrentAttribute) {
    vid_set_attr(15, 1);
    EXPECT_EQ(screen_state.attribute, 0x1F);
    vid_set_attr(7, 1);
    EXPECT_EQ(screen_state.attribute, 0x17);
    vid_set_attr(15, 17); // truncated to 8 bits
    EXPECT_EQ(screen_state.attribute, 0x1F);
    scr_set_window(1, 1, 80, 25);
    scr_goto(4, 4);
    scr_put_cell('A');
    EXPECT_EQ(test_double_text_at(4, 4, 1), "A");
    EXPECT_EQ(test_double_attr(4, 4), 0x1F);
    EXPECT_EQ(screen_state.column, 4); // scr_put_cell does not move
}

TEST_F(WindowWriter, ClearAndScrollStayInsideTheWindow) {
    scr_set_window(1, 1, 80, 25);
    vid_set_attr(7, 0);
    for (int r = 1; r <= 4; ++r) {
        scr_goto(r, 1);
        scr_put_string("row" + std::to_string(r) + "....");
    }
    vid_set_attr(0, 7);
    scr_set_window(2, 2, 5, 3);
    scr_scroll_up();
    EXPECT_EQ(test_double_row(1).substr(0, 8), "row1....");
    EXPECT_EQ(test_double_row(2).substr(0, 8), "row3....");
    EXPECT_EQ(test_double_row(3).substr(0, 8), "r    ...");
    EXPECT_EQ(test_double_attr(3, 2), 0x70);
    EXPECT_EQ(test_double_attr(3, 6), 0x07);
    scr_scroll_down();
    EXPECT_EQ(test_double_row(2).substr(0, 8), "r    ...");
    EXPECT_EQ(test_double_row(3).substr(0, 8), "row3....");
    scr_clear();
    EXPECT_EQ(test_double_row(3).substr(0, 8), "r    ...");
    EXPECT_EQ(test_double_row(4).substr(0, 8), "row4....");
}

TEST_F(WindowWriter, MonochromeAdapterSwitchesToB000WithoutSynchronisation) {
    scr_set_window(1, 1, 80, 25);
    EXPECT_EQ(screen_state.video_segment, 0xB800);
    EXPECT_EQ(screen_state.retrace_port, 0x3DA);
    test_double_install({.monochrome = true});
    EXPECT_EQ(vid_get_mode(), 7);
    scr_set_window(1, 1, 80, 25);
    EXPECT_EQ(screen_state.video_segment, 0xB000);
    EXPECT_EQ(screen_state.retrace_port, 0);
    scr_goto(2, 3);
    scr_put_char('M');
    EXPECT_EQ(test_double_text_at(2, 3, 1), "M");
}

TEST_F(WindowWriter, WritesOutsideTheBufferAreDropped) {
    scr_set_window(1, 1, 80, 25);
    scr_goto(0, 0); // the cell before the buffer
    scr_put_char('!');
    scr_goto(25, 80);
    scr_put_char('A');
    scr_put_char('B'); // one right of the window: past the end of the buffer
    EXPECT_EQ(test_double_text_at(25, 80, 1), "A");
    EXPECT_EQ(scr_load_word(4000), 0);
    scr_store_word(3998, 0x4E41);
    EXPECT_EQ(scr_load_word(3998), 0x4E41);
    EXPECT_EQ(test_double_attr(25, 80), 0x4E);
}

} // namespace
