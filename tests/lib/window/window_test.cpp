// The window and list engine on the virtual workstation: frames, list
// layout and pages, scroll indicators and position lines, the draw-only
// window, writes kept inside the window, and the corner checks.
#include "lib/screen/screen.h"
#include "lib/window/window.h"
#include "platform/terminal/test_double.h"
#include "tests/lib/window/window_fixture.h"
#include "tests/support/input_script.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using WindowEngine = window_engine;

// Runs 25 items with Esc alone and checks two states: the shot taken before leaving, with
// highlight and key line still drawn, and the final screen after win_run has returned. Rows and
// columns count from 1, and text(row, column, length) reads along one row.
TEST_F(WindowEngine, ClassScreenLayoutCellByCell) {
    run_class(25, {});
    const screen_shot& s = script->before_last();

    EXPECT_EQ(s.ch(1, 1), 0xC9);
    EXPECT_EQ(s.text(1, 2, 78), std::string(78, '\xCD'));
    EXPECT_EQ(s.ch(1, 80), 0xBB);
    EXPECT_EQ(s.ch(25, 1), 0xC8);
    EXPECT_EQ(s.text(25, 2, 78), std::string(78, '\xCD'));
    EXPECT_EQ(s.ch(25, 80), 0xBC);
    for (int r = 2; r <= 24; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(s.ch(r, 1), 0xBA);
        EXPECT_EQ(s.ch(r, 80), 0xBA);
        EXPECT_EQ(s.attr(r, 1), frame_attr);
    }
    // A 38-character title starts in column 22, in the item attribute.
    EXPECT_EQ(s.text(2, 21, 40), " " + std::string(class_title) + " ");
    // The inner width is 78, so (78 - 38) / 2 = 20 blanks precede the title from column 2 on.
    EXPECT_EQ(s.attr(2, 22), item_attr);

    // clang-format off
    EXPECT_EQ(s.text(3, 2, 78), "\xDA" "Current Classes" + c4(61) + "\xBF");
    // clang-format on
    EXPECT_EQ(s.attr(3, 3), frame_attr | 0x08);
    EXPECT_EQ(s.attr(3, 18), frame_attr);
    // The list frame takes rows 3 and 23, which leaves 19 item rows; row r shows item r - 4.
    for (int r = 4; r <= 22; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(s.ch(r, 2), 0xB3);
        EXPECT_EQ(s.ch(r, 79), 0xB3);
        EXPECT_EQ(s.text(r, 3, 76), padded(table->texts[r - 4], 76));
        const uint8_t expected = r == 4 ? highlight_attr : item_attr;
        // The first and last text columns are both checked, because the highlight must span the
        // full 76 columns and not just the text.
        EXPECT_EQ(s.attr(r, 3), expected);
        EXPECT_EQ(s.attr(r, 78), expected);
    }
    const std::string position = "Highlighted Item 1 of 25";
    // The position line has 24 characters, so 44 line characters follow it and End starts in
    // column 71: 1 + 24 + 44 + 8 + 1 = 78.
    EXPECT_EQ(s.text(23, 2, 78),
              "\xC0" + position + c4(70 - 2 - position.size()) + "End\xC4PgDn\xD9");
    EXPECT_EQ(s.attr(23, 5), frame_attr);

    const int n = static_cast<int>(std::string(class_keys).size());
    // The key line has 64 characters, giving 1 + (78 - 64 + 2) / 2 = column 9, with seven blanks
    // on either side inside the frame.
    const int start = 1 + (78 - n + 2) / 2;
    EXPECT_EQ(s.text(24, start, n), class_keys);
    EXPECT_EQ(s.attr(24, start), item_attr);

    // On leaving, the key line is blanked and the highlight removed.
    EXPECT_EQ(test_double_text_at(24, 2, 78), std::string(78, ' '));
    EXPECT_EQ(test_double_attr(4, 3), item_attr);
    // A key with a character code is reported as that code, here 27 for Esc.
    EXPECT_EQ(list.result, 27);
}

// One key sequence with the state expected after it. Item numbers count from 0 here, while the
// position line shows them from 1.
struct indicator_case {
    const char* name;
    std::vector<uint16_t> keys;
    int current;
    int top;
    std::string top_border;    // columns 70 to 78 of row 3
    std::string bottom_border; // columns 71 to 78 of row 23
};

TEST_F(WindowEngine, IndicatorsOf25ItemsIn19Rows) {
    const std::string home_pgup = "Home\xC4PgUp";
    const std::string end_pgdn = "End\xC4PgDn";
    // End fills the page with the last items, so top is 25 - 19 = 6. PgDn moves a whole page to 19
    // and shows six items, which leaves End but no PgDn in the border. Nineteen Downs scroll by a
    // single row, so top is 1 and items remain below the page.
    const std::vector<indicator_case> cases = {
        {"start", {}, 0, 0, c4(9), end_pgdn},
        {"End", {key_end}, 24, 6, home_pgup, c4(8)},
        {"Ctrl-End", {key_ctrl_end}, 24, 6, home_pgup, c4(8)},
        {"End Home", {key_end, key_home}, 0, 0, c4(9), end_pgdn},
        {"End Ctrl-Home", {key_end, key_ctrl_home}, 0, 0, c4(9), end_pgdn},
        {"PgDn", {key_pgdn}, 19, 19, home_pgup, "End" + c4(5)},
        {"PgDn PgUp", {key_pgdn, key_pgup}, 0, 0, c4(9), end_pgdn},
        {"Down x19 scrolls by one", std::vector<uint16_t>(19, key_down), 19, 1, home_pgup,
         end_pgdn},
        {"Down Up", {key_down, key_up}, 0, 0, c4(9), end_pgdn},
    };
    for (const indicator_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reinstalls the terminal and clears the screen state, so no case inherits the screen or
        // tones of the one before.
        SetUp();
        run_class(25, c.keys);
        EXPECT_EQ(list.current_item, c.current);
        EXPECT_EQ(list.top_item, c.top);
        EXPECT_EQ(test_double_text_at(3, 70, 9), c.top_border);
        EXPECT_EQ(test_double_text_at(23, 71, 8), c.bottom_border);
        const std::string position = "Highlighted Item " + std::to_string(c.current + 1) + " of 25";
        // Reads one cell past the text: after End and Home the line shrinks from "25 of 25" to "1
        // of 25", and a digit left over would show there.
        EXPECT_EQ(test_double_text_at(23, 3, static_cast<int>(position.size()) + 1),
                  position + "\xC4");
        // The page shows the items from top on, the current one highlighted.
        const screen_shot& s = script->before_last();
        EXPECT_EQ(s.text(4, 3, 76), padded(table->texts[c.top], 76));
        int highlighted = 0;
        for (int r = 4; r <= 22; ++r) {
            highlighted += s.attr(r, 3) == highlight_attr ? 1 : 0;
        }
        EXPECT_EQ(highlighted, 1);
        // The row follows from the distance to the top item: after End, 4 + 24 - 6 = 22.
        EXPECT_EQ(s.attr(4 + c.current - c.top, 3), highlight_attr);
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

// From item 10 a page down would reach 29, so the current item stops at 24 while the top still
// moves a whole page to 19. Items 19 to 24 fill rows 4 to 9 and the other 13 rows must be blanked.
// The final screen is read, so the current item's row is back in the item attribute.
TEST_F(WindowEngine, PgDnFromTheMiddleShowsTheLastItemsAndBlankRows) {
    std::vector<uint16_t> keys(10, key_down);
    keys.push_back(key_pgdn);
    run_class(25, keys);
    EXPECT_EQ(list.current_item, 24);
    EXPECT_EQ(list.top_item, 19);
    for (int r = 4; r <= 22; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        if (r <= 9) {
            EXPECT_EQ(test_double_text_at(r, 3, 76), padded(table->texts[19 + r - 4], 76));
            EXPECT_EQ(test_double_attr(r, 3), item_attr);
        } else {
            EXPECT_EQ(test_double_text_at(r, 3, 76), std::string(76, ' '));
            EXPECT_EQ(test_double_attr(r, 3), empty_attr);
            EXPECT_EQ(test_double_attr(r, 78), empty_attr);
        }
    }
}

// The two flags describe the bottom border before End is pressed, the other fields the state after
// it.
struct size_case {
    int count;
    bool end_at_start;
    bool pgdn_at_start;
    int current_after_end;
    int top_after_end;
    size_t tones;
};

// The sizes lie around the 19-row page. With 0 or 1 items End has nowhere to go and sounds a tone.
// Nineteen items just fit, so End is offered but PgDn is not; the twentieth brings PgDn and makes
// the top 20 - 19 = 1. For 100 items the top becomes 81.
TEST_F(WindowEngine, EndOverListsOf0To100Items) {
    // clang-format off
    const std::vector<size_case> cases = {
        {0, false, false, -1, 0, 1},
        {1, false, false, 0, 0, 1},
        {19, true, false, 18, 0, 0},
        {20, true, true, 19, 1, 0},
        {100, true, true, 99, 81, 0},
    };
    // clang-format on
    for (const size_case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        SetUp();
        run_class(c.count, {key_end});
        const screen_shot& start = script->shots.at(0);
        EXPECT_EQ(start.text(23, 71, 3) == "End", c.end_at_start);
        EXPECT_EQ(start.text(23, 75, 4) == "PgDn", c.pgdn_at_start);
        EXPECT_EQ(list.current_item, c.current_after_end);
        EXPECT_EQ(list.top_item, c.top_after_end);
        EXPECT_EQ(tones_sounded(), c.tones);
        if (c.count == 0) {
            // No position line, no indicators, no highlight.
            EXPECT_EQ(test_double_text_at(23, 3, 76), c4(76));
            EXPECT_EQ(test_double_text_at(3, 18, 61), c4(61));
            EXPECT_EQ(start.attr(4, 3), empty_attr);
        } else {
            const std::string n = std::to_string(c.count);
            // The fixed parts take 17 + 4 characters and the line character after them one, hence
            // 22 plus both numbers: 28 for a count of 100.
            EXPECT_EQ(test_double_text_at(23, 3, 22 + 2 * static_cast<int>(n.size())),
                      "Highlighted Item " + n + " of " + n + "\xC4");
        }
    }
}

// Presses eleven keys that an empty list must refuse with one tone apiece, then leaves with F3.
// The script is built here because run_class would append Esc.
TEST_F(WindowEngine, EmptyListRefusesEveryMoveAndCharacterButLeaves) {
    const std::vector<uint16_t> refused = {key_down, key_up,    key_pgdn, key_pgup,
                                           key_home, key_end,   'a',      key_ins,
                                           key_del,  key_enter, key_f1};
    std::vector<uint16_t> keys = refused;
    keys.push_back(key_f3);
    table = std::make_unique<item_table>(0);
    list = class_list();
    window = full_window(class_title, class_keys, 1, &list);
    input_script run(typed(keys));
    win_run(window);
    EXPECT_EQ(tones_sounded(), refused.size());
    // An empty list has no current item, which is reported as -1 and not 0.
    EXPECT_EQ(list.current_item, -1);
    // A key without a character code is reported with its scan code in the high byte, 3Dh for F3.
    EXPECT_EQ(list.result, 0x3D00);
    for (const screen_shot& s : run.shots) {
        EXPECT_EQ(s.attr(4, 3), empty_attr);
    }
}

// A current list of 0 makes win_run draw the window and return false without reading a key. The
// empty list title and indicator texts must leave both list borders unbroken.
TEST_F(WindowEngine, DrawOnlyWindowReadsNoKeyAndKeepsTheKeyLine) {
    ListRecord form{};
    form.number = 1;
    form.item_count = 1;
    form.title = "";
    form.home_text = form.pgup_text = form.end_text = form.pgdn_text = "";
    form.current_item = 1;
    form.top_item = 1;
    form.leave_chars = "\x1B";
    form.leave_scans = "";
    WindowRecord w =
        full_window("Print/Save Options", "[F1]=Help  [F10]=Continue  [Esc]=Exit", 1, &form);
    w.current_list = 0;
    // No key is scripted: a key read would end the test process.
    EXPECT_FALSE(win_run(w));
    EXPECT_EQ(w.current_list, 0);
    // Unlike after an interactive run, the key line is still there. Its 37 characters start at 1 +
    // (78 - 37 + 2) / 2 = 22, the odd blank falling on the right.
    EXPECT_EQ(test_double_text_at(24, 22, 37), "[F1]=Help  [F10]=Continue  [Esc]=Exit");
    EXPECT_EQ(test_double_text_at(3, 2, 78), "\xDA" + c4(76) + "\xBF");
    EXPECT_EQ(test_double_text_at(23, 2, 78), "\xC0" + c4(76) + "\xD9");
    EXPECT_EQ(test_double_attr(4, 3), empty_attr);
}

TEST_F(WindowEngine, MonochromeAdapterColours) {
    // Replaces the colour terminal that SetUp installed; run_class does not install one again, so
    // the setting holds for the run.
    test_double_install({.monochrome = true});
    run_class(25, {});
    const screen_shot& s = script->before_last();
    EXPECT_EQ(s.attr(1, 1), 0x07);
    EXPECT_EQ(s.attr(3, 3), 0x0F);
    // The highlight, 07h in the colour records, has to become reverse video here, since ordinary
    // items are already shown in 07h.
    EXPECT_EQ(s.attr(4, 3), 0x70);
    EXPECT_EQ(s.attr(5, 3), 0x07);
    EXPECT_EQ(s.attr(23, 3), 0x07);
}

// Fills the screen with dots, then runs a window over columns 5 to 70 whose titles, key line,
// position line and items are all longer than it is wide. The keys visit both lists and page,
// scroll and type letters. Any dot or attribute changed outside the window shows a write that was
// not clipped.
TEST_F(WindowEngine, TitlesAndTemplatesLongerThanTheListStayInsideTheWindow) {
    for (int count : {0, 1, 19, 20, 100}) {
        SCOPED_TRACE("count " + std::to_string(count));
        SetUp();
        scr_set_window(1, 1, 80, 25);
        vid_set_attr(0x0E, 0x04);
        for (int r = 1; r <= 25; ++r) {
            scr_put_field(std::string(80, '.'), r, 1, 82);
        }
        std::vector<std::string> texts;
        for (int k = 0; k < count; ++k) {
            texts.push_back(std::string(1, static_cast<char>('A' + k % 26)) +
                            std::string(150, 'x'));
        }
        item_table items(texts);
        const std::string long_title(100, 'T');
        ListRecord left = class_list();
        left.title = long_title.c_str();
        left.position_template = "A very long position line: item \xFF out of a total number of ";
        left.home_text = "Beginning of the list";
        left.pgup_text = "Previous page of items";
        left.item_count = static_cast<int16_t>(count);
        left.items = items.items.data();
        // The copy is made while next is still null; made after the link below, the second list
        // would point to itself.
        ListRecord right = left;
        right.number = 2;
        left.next = &right;
        WindowRecord w = full_window(long_title.c_str(), long_title.c_str(), 2, &left);
        w.left = 5;
        w.right = 70;
        input_script run({key_end, key_pgup, key_down, 'b', 'x', key_right, key_pgdn, key_up,
                          key_home, key_left, key_esc});
        win_run(w);
        for (int r = 1; r <= 25; ++r) {
            for (int c : {1, 2, 3, 4, 71, 72, 79, 80}) {
                SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
                EXPECT_EQ(test_double_text_at(r, c, 1), ".");
                // Foreground 0Eh on background 04h, as set before the fill.
                EXPECT_EQ(test_double_attr(r, c), 0x4E);
            }
        }
        // For an empty list the two bounds together allow just -1.
        EXPECT_GE(left.current_item, count > 0 ? 0 : -1);
        EXPECT_LT(left.current_item, count > 0 ? count : 0);
        EXPECT_GE(left.top_item, 0);
    }
}

// Centring works within the columns between the two borders: 10 characters in 21 to 40 have 18
// columns and start at 21 + (18 - 10 + 2) / 2 = 26. A text of 79 is cut to 78 and starts in column
// 2.
TEST_F(WindowEngine, CentredTextsAreCutToTheInnerWidth) {
    struct centre_case {
        size_t length;
        int left, right;
        int start; // screen column of the first character
        size_t shown;
    };
    const std::vector<centre_case> cases = {
        {38, 1, 80, 22, 38}, {79, 1, 80, 2, 78},   {78, 1, 80, 2, 78},
        {1, 1, 80, 40, 1},   {10, 21, 40, 26, 10},
    };
    for (const centre_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " in " + std::to_string(c.left) + ".." +
                     std::to_string(c.right));
        SetUp();
        std::string text;
        for (size_t k = 0; k < c.length; ++k) {
            // The running alphabet makes a text cut at the wrong end or shifted by one differ from
            // the expected start.
            text += static_cast<char>('a' + k % 26);
        }
        scr_set_window(c.left, 1, c.right, 25);
        ui_centre_text(text.c_str(), c.left, c.right, 2);
        EXPECT_EQ(test_double_text_at(2, c.start, static_cast<int>(c.shown)),
                  text.substr(0, c.shown));
        // For a text of full width the two neighbouring cells are the border columns 1 and 80,
        // which must stay blank.
        EXPECT_EQ(test_double_text_at(2, c.start - 1, 1), " ");
        EXPECT_EQ(test_double_text_at(2, c.start + static_cast<int>(c.shown), 1), " ");
    }
}

struct corner_case {
    const char* name;
    int left, top, right, bottom;
    const char* title;
    const char* key_line;
    int list_number;
};

// Uses plain TEST because the terminal is set up inside the child process that each case runs in.
// The threadsafe style starts the test program afresh for that child.
TEST(WindowCorners, OutOfRangeCornersEndTheProgramWithCode3) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // With bottom 5, title and key line leave one row for a list whose frame alone needs two. With
    // right 4, the list borders take columns 2 and 3 and no item column remains. A list number of
    // 3 ends the program the same way, though the corners are in range.
    const std::vector<corner_case> cases = {
        {"bottom - top < 2", 1, 1, 80, 2, "", "", 1},
        {"left 79", 79, 1, 80, 25, "", "", 1},
        {"right 81", 1, 1, 81, 25, "", "", 1},
        {"top 24", 1, 24, 80, 25, "", "", 1},
        {"left > right", 50, 1, 40, 25, "", "", 1},
        {"no room for the list rows", 1, 1, 80, 5, "Title", "Keys", 1},
        {"no room for the list columns", 1, 1, 4, 25, "", "", 1},
        {"list number 3", 1, 1, 80, 25, "", "", 3},
    };
    for (const corner_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the exit code and the message on the child's standard error must match. Should
        // win_run return, the child exits with 0 and the case fails.
        EXPECT_EXIT(
            {
                test_double_install();
                test_double_print_screen_at_exit(true);
                test_double_push_key('x');
                ListRecord l = class_list();
                l.number = static_cast<int16_t>(c.list_number);
                WindowRecord w = full_window(c.title, c.key_line, 1, &l);
                w.left = static_cast<int16_t>(c.left);
                w.top = static_cast<int16_t>(c.top);
                w.right = static_cast<int16_t>(c.right);
                w.bottom = static_cast<int16_t>(c.bottom);
                win_run(w);
                std::exit(0);
            },
            ::testing::ExitedWithCode(3), "Invalid Corners Specified for Window in");
    }
}

} // namespace
