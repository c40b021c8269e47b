// The cursor writer of the screen layer on the virtual workstation.
#include "lib/screen/screen.h"
#include "platform/machine/video.h"
#include "platform/terminal/test_double.h"

#include <gtest/gtest.h>

namespace {

// Drives the vid_ functions and con_write, then reads the cells, attributes, tones and cursor back
// from the virtual workstation. Rows and columns count from 1 on a screen of 25 by 80.
// vid_get_cursor packs the row into the high byte and the column into the low one, and an
// attribute holds the background in its high four bits. SetUp renews both the workstation and the
// global screen_state, since the writer's attribute would otherwise pass from one test to the
// next.
class CursorWriter : public ::testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        screen_state = screen_state_fields{};
    }
};

TEST_F(CursorWriter, PutCharWritesInTheAttributeAndActsOnControlCharacters) {
    vid_set_attr(14, 1);
    vid_set_cursor(3, 78);
    // The count includes the line feed: two letters, the feed and two letters make 5.
    EXPECT_EQ(vid_put_string("ab\ncd"), 5);
    EXPECT_EQ(test_double_text_at(3, 78, 3), "ab ");
    EXPECT_EQ(test_double_text_at(4, 1, 3), "cd ");
    // Foreground 14 and background 1 give 1 << 4 | 14, which is 0x1E.
    EXPECT_EQ(test_double_attr(3, 78), 0x1E);
    EXPECT_EQ(vid_get_cursor(), 4 << 8 | 3);

    // A bell beeps and leaves the cell alone; backspace and return only move.
    EXPECT_EQ(vid_put_char(0x07), 0x07);
    EXPECT_EQ(test_double_text_at(4, 3, 1), " ");
    ASSERT_EQ(test_double_tones().size(), 1u);
    vid_put_char(0x08);
    EXPECT_EQ(vid_get_cursor(), 4 << 8 | 2);
    vid_put_char(0x0D);
    EXPECT_EQ(vid_get_cursor(), 4 << 8 | 1);
    EXPECT_EQ(test_double_text_at(4, 1, 2), "cd");
}

TEST_F(CursorWriter, LineFeedGoesToColumnOneOfTheNextRowAndScrollsAtTheBottom) {
    vid_set_cursor(10, 40);
    vid_put_char('\n');
    EXPECT_EQ(vid_get_cursor(), 11 << 8 | 1);

    vid_set_cursor(1, 1);
    vid_put_string("top");
    vid_set_cursor(25, 80);
    // Moving on from column 80 of row 25 would need a row 26, so everything moves up: the Z ends
    // on row 24, "top" leaves row 1 and the cursor stands at column 1 of row 25.
    vid_put_char('Z'); // the last cell: the screen scrolls up one row
    EXPECT_EQ(vid_get_cursor(), 25 << 8 | 1);
    EXPECT_EQ(test_double_text_at(24, 80, 1), "Z");
    EXPECT_EQ(test_double_text_at(1, 1, 3), "   ");
}

TEST_F(CursorWriter, ReplaceCharKeepsTheCellsAttributeAndTheCursor) {
    vid_set_attr(4, 2);
    vid_set_cursor(5, 5);
    vid_put_char('x');
    // Writing the x moved the cursor on, so it is set back to the same cell. The current attribute
    // then becomes 0x07, and the 0x24 read below can only be the cell's own.
    vid_set_cursor(5, 5);
    vid_set_attr(7, 0);
    EXPECT_EQ(vid_replace_char('y'), 'y');
    EXPECT_EQ(test_double_text_at(5, 5, 1), "y");
    EXPECT_EQ(vid_read_attr(), 0x24);
    EXPECT_EQ(vid_get_cursor(), 5 << 8 | 5);
}

TEST_F(CursorWriter, ClearScreenUsesTheAttributeAndLeavesTheCursor) {
    vid_put_string("text");
    vid_set_cursor(7, 9);
    vid_set_attr(15, 1);
    vid_clear_screen();
    EXPECT_EQ(test_double_text(), "");
    EXPECT_EQ(test_double_attr(1, 1), 0x1F);
    EXPECT_EQ(test_double_attr(25, 80), 0x1F);
    EXPECT_EQ(vid_get_cursor(), 7 << 8 | 9);
}

TEST_F(CursorWriter, CursorShapeHideAndShow) {
    vid_set_cursor_shape(4, 7);
    EXPECT_EQ(vid_get_cursor_shape(), 0x0407);
    vid_hide_cursor();
    // The shape holds the start line in the high byte and the end line in the low one. Hiding sets
    // bit 0x20 of the start: 0x04 becomes 0x24.
    EXPECT_EQ(vid_get_cursor_shape(), 0x2407);
    EXPECT_TRUE(test_double_cursor().hidden);
    vid_show_cursor();
    EXPECT_EQ(vid_get_cursor_shape(), 0x0407);
    EXPECT_FALSE(test_double_cursor().hidden);
    // The top three bits of both values are dropped, so 0xE6 and 0xE7 come back as 6 and 7 and the
    // hidden bit cannot slip in through the start line.
    vid_set_cursor_shape(0xE6, 0xE7);
    vid_show_cursor();
    EXPECT_EQ(vid_get_cursor_shape(), 0x0607);
}

TEST_F(CursorWriter, VideoModesOfTheColourAndMonochromeWorkstation) {
    struct row {
        bool monochrome;
        uint8_t mode;
        int supported;
    };
    const row cases[] = {{false, 3, 1},    {false, 2, 1}, {false, 7, 0}, {false, 0x13, 0},
                         {false, 0x40, 0}, {true, 7, 1},  {true, 3, 0}};
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.monochrome ? "monochrome" : "colour") << " mode " << int(c.mode));
        test_double_install({.monochrome = c.monochrome});
        EXPECT_EQ(vid_get_mode(), c.monochrome ? 7 : 3);
        EXPECT_EQ(vid_mode_supported(c.mode), c.supported);
        // Text on the screen tells the two outcomes apart: a mode that was set clears it, a
        // refused one leaves it.
        vid_put_string("keep");
        EXPECT_EQ(vid_set_mode(c.mode), c.supported);
        // An unsupported mode changes nothing; setting a mode clears the screen.
        EXPECT_EQ(test_double_text(), c.supported ? "" : "keep");
    }
}

TEST_F(CursorWriter, VideoModesProbedWithoutTheFunctionalityTable) {
    struct row {
        bool monochrome;
        uint8_t mode;
        int supported;
    };
    const row cases[] = {
        {false, 0, 1},    {false, 3, 1},    {false, 6, 1},    {false, 7, 0},
        {false, 8, 0},    {false, 0x0C, 0}, {false, 0x0D, 1}, {false, 0x10, 1},
        {false, 0x11, 0}, {true, 7, 1},     {true, 3, 0},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.monochrome ? "monochrome" : "colour") << " mode " << int(c.mode));
        // With the functionality table absent, vid_mode_supported has to find its answer another
        // way, and the monochrome workstation must still refuse mode 3.
        test_double_install({.monochrome = c.monochrome, .functionality_info = false});
        EXPECT_EQ(vid_mode_supported(c.mode), c.supported);
    }
}

TEST_F(CursorWriter, SignedNumbersCountTheirDigits) {
    const std::pair<int16_t, const char*> cases[] = {
        {0, "0"}, {42, "42"}, {-7, "-7"}, {32767, "32767"}, {-32768, "-32768"}};
    for (auto [value, text] : cases) {
        SCOPED_TRACE(value);
        test_double_install();
        int digits = vid_put_number(value);
        EXPECT_EQ(test_double_text(), text);
        // The sign is not counted: "-32768" has 6 characters but gives 5. That value also has no
        // positive counterpart in int16_t, so its digits need a wider or unsigned type.
        EXPECT_EQ(digits, static_cast<int>(std::string(text).size()) - (value < 0 ? 1 : 0));
    }
}

TEST_F(CursorWriter, KeepdirsTakesItsAttributeFromRow25) {
    // Each cell is a character byte followed by its attribute byte, so 24 * 80 * 2 + 1 is the
    // attribute of row 25, column 1.
    video_memory(0xB800)[24 * 80 * 2 + 1] = 0x4F;
    vid_take_start_attr();
    EXPECT_EQ(screen_state.attribute, 0x4F);
}

TEST_F(CursorWriter, ConWriteUsesTheTeletypeWithoutAttribute) {
    vid_set_attr(0, 7);
    vid_clear_screen();
    vid_set_cursor(2, 1);
    // Two line feeds take the cursor from row 2 to column 1 of row 4.
    con_write("Break in This Program\nPress any key\n");
    EXPECT_EQ(test_double_row(2).substr(0, 21), "Break in This Program");
    EXPECT_EQ(test_double_row(3).substr(0, 13), "Press any key");
    EXPECT_EQ(test_double_attr(2, 1), 0x70); // the cell keeps its attribute
    EXPECT_EQ(vid_get_cursor(), 4 << 8 | 1);
}

} // namespace
