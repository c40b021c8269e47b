// The mouse in the window and list engine and the message box, on the
// virtual workstation: the wheel and clicks in one and two lists, a double
// click as the list's function leave key, clicks on key line labels, and a
// box's "[Esc]" line.
#include "lib/msgbox/msgbox.h"
#include "lib/screen/keyboard.h"
#include "lib/screen/screen.h"
#include "lib/window/window.h"
#include "platform/terminal/test_double.h"
#include "tests/lib/window/window_fixture.h"
#include "tests/support/input_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using WindowEngine = window_engine;
using TwoLists = two_lists;

// The class list's rows: items on screen rows 4 to 22, columns 3 to 78.
constexpr int first_row = 4;
// Any column from 3 to 78 would do, since a click picks an item by its row.
constexpr int list_column = 20;

// The script is a member and not a local variable, so that a test can still read its shots after
// the run has returned.
class ListMouse : public WindowEngine {
  protected:
    // The class screen over `count` items, run with the inputs.
    void run_class_with(int count, std::vector<script_input> inputs) {
        table = std::make_unique<item_table>(count);
        list = class_list();
        list.item_count = static_cast<int16_t>(count);
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        // Esc ends the runs whose inputs do not leave the list themselves. After a double click
        // the run is already over and this Esc is not needed.
        inputs.push_back(key_esc);
        // Assigning alone would build the new script before destroying the old one. Letting go of
        // the old one first keeps its clean-up from falling into the life of the new.
        run.reset();
        run = std::make_unique<input_script>(std::move(inputs));
        win_run(window);
    }
    std::unique_ptr<input_script> run;
};

// The result is 27 where the added Esc ended the run and 4400h, F10's value, where a double click
// did. Items count from 0, and current is -1 for an empty list.
struct list_mouse_case {
    const char* name;
    int count;
    std::vector<script_input> inputs;
    int current;
    int top;
    int result;
    size_t tones;
};

TEST_F(ListMouse, WheelAndClicksInTheClassList) {
    const int r = first_row;
    // One notch moves the highlight three items, wherever on the item rows the pointer is. A notch
    // that meets the end goes as far as it can and beeps once: from item 2 up to item 0. Seven
    // notches give item 21, which pulls the top to 21 - 18 = 3. A click counts from the top item,
    // so after PgDn the third row is item 19 + 2 = 21.
    const list_mouse_case cases[] = {
        {"wheel down: three rows", 25, {wheel_down(r + 5, list_column)}, 3, 0, 27, 0},
        {"two notches", 25, {wheel_down(r, 5), wheel_down(r, 70)}, 6, 0, 27, 0},
        {"wheel up at the top: one tone", 25, {wheel_up(r + 2, list_column)}, 0, 0, 27, 1},
        {"wheel up after Down", 25, {key_down, key_down, wheel_up(r, list_column)}, 0, 0, 27, 1},
        {"wheel down to the last item: one tone",
         25,
         {key_end, key_up, wheel_down(r, list_column)},
         24,
         6,
         27,
         1},
        {"wheel scrolls past the page",
         25,
         {wheel_down(r, 3), wheel_down(r, 3), wheel_down(r, 3), wheel_down(r, 3), wheel_down(r, 3),
          wheel_down(r, 3), wheel_down(r, 3)},
         21,
         3,
         27,
         0},
        {"wheel over the title row", 25, {wheel_down(2, list_column)}, 0, 0, 27, 0},
        {"wheel over the frame", 25, {wheel_down(r, 2)}, 0, 0, 27, 0},
        {"click on the fifth row", 25, {click(r + 4, list_column)}, 4, 0, 27, 0},
        {"click on the last column", 25, {click(r + 1, 78)}, 1, 0, 27, 0},
        {"click after PgDn", 25, {key_pgdn, click(r + 2, list_column)}, 21, 19, 27, 0},
        {"click below the last item", 5, {click(r + 10, list_column)}, 0, 0, 27, 0},
        {"release and right button do nothing",
         25,
         {release(r + 3, list_column), right_click(r + 3, 5)},
         0,
         0,
         27,
         0},
        {"click then double click: F10",
         25,
         {click(r + 2, list_column), double_click(r + 2, list_column)},
         2,
         0,
         0x4400,
         0},
        {"double click on another row first selects it",
         25,
         {double_click(r + 7, list_column)},
         7,
         0,
         0x4400,
         0},
        {"double click below the items", 5, {double_click(r + 8, list_column)}, 0, 0, 27, 0},
        {"empty list", 0, {click(r, list_column), wheel_down(r, list_column)}, -1, 0, 27, 1},
    };
    for (const list_mouse_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Each case hands over a copy of its inputs, to which the Esc is added, so the table of
        // cases is unchanged.
        run_class_with(c.count, c.inputs);
        EXPECT_EQ(list.current_item, c.current);
        EXPECT_EQ(list.top_item, c.top);
        EXPECT_EQ(list.result, c.result);
        EXPECT_EQ(tones_sounded(), c.tones);
    }
}

TEST_F(ListMouse, AClickedItemIsDrawnHighlightedAndTheSearchTextEmptied) {
    // The letter comes first so that there is a search text when the click arrives. Shot 2 is
    // taken after the click and before Down, which then moves from item 3 to item 4.
    run_class_with(25, {'b', click(first_row + 3, list_column), key_down});
    const screen_shot& after_click = run->shots.at(2);
    EXPECT_EQ(after_click.attr(first_row + 3, 3), highlight_attr);
    EXPECT_EQ(after_click.attr(first_row, 3), item_attr);
    // The position line counts from 1, so item 3 is shown as 4.
    EXPECT_EQ(after_click.text(23, 3, 20), "Highlighted Item 4 o");
    EXPECT_STREQ(list_search_text(), "");
    EXPECT_EQ(list.current_item, 4);
}

// The current items of both lists are given, since a click in one must leave the place in the
// other alone. Lists are numbered from 1, items from 0.
struct two_list_case {
    const char* name;
    std::vector<script_input> inputs;
    int students_current;
    int programs_current;
    int current_list;
    int result; // of the list active last
};

TEST_F(TwoLists, ClicksWheelAndDoubleClicksOnBothLists) {
    const int r = first_row;
    // A click, a notch or a double click on the other list's items first makes that list active
    // and then acts there. The item columns are tried at their ends, 39 for the students and 3 and
    // 42 for the first cells; 40 and 41 are borders and do nothing. A double click here gives
    // 3D00h, F3, where the class list gives F10, and needs no Esc.
    const two_list_case cases[] = {
        {"click on a program", {click(r + 2, 50), key_esc}, 0, 2, 2, 27},
        {"click on a student", {click(r + 3, 10), key_esc}, 3, 0, 1, 27},
        {"wheel over the programs", {wheel_down(r, 60), key_esc}, 0, 3, 2, 27},
        {"back to the students by a click",
         {click(r + 2, 50), click(r + 5, 39), key_esc},
         5,
         2,
         1,
         27},
        {"double click on a program: F3",
         {click(r + 4, 42), double_click(r + 4, 42)},
         0,
         4,
         2,
         0x3D00},
        {"double click on a student from the programs",
         {key_right, double_click(r + 1, 3)},
         1,
         0,
         1,
         0x3D00},
        {"a click between the frames", {click(r, 40), click(r, 41), key_esc}, 0, 0, 1, 27},
        {"Right after a click on the programs beeps",
         {click(r, 60), key_right, key_esc},
         0,
         0,
         2,
         27},
    };
    for (const two_list_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        input_script run(c.inputs);
        win_run(members);
        EXPECT_EQ(students.current_item, c.students_current);
        EXPECT_EQ(programs.current_item, c.programs_current);
        EXPECT_EQ(members.current_list, c.current_list);
        // Only the list that was active at the end holds the key that ended the run.
        EXPECT_EQ((c.current_list == 2 ? programs : students).result, c.result);
    }
}

TEST_F(TwoLists, OnlyTheClickedListShowsTheHighlight) {
    input_script run({click(first_row + 2, 50), key_esc});
    win_run(members);
    const screen_shot& after = run.shots.at(1);
    // The click was in column 50, but the highlight covers the item's whole width and is checked
    // in its first column, 42.
    EXPECT_EQ(after.attr(first_row + 2, 42), highlight_attr);
    EXPECT_EQ(after.attr(first_row, 3), item_attr);
    EXPECT_EQ(tones_sounded(), 0u);
}

// The column of a label's first character on the key line (row 24).
int label_column(const std::string& label) {
    // The position found counts from 0 and columns from 1. A label that is not on the row gives 0,
    // which is no column of the screen.
    return static_cast<int>(test_double_row(24).find(label)) + 1;
}

TEST_F(ListMouse, AClickOnAKeyLineLabelIsItsKey) {
    struct label_case {
        const char* label;
        int offset; // from the label's '['
        int result;
        size_t tones;
    };
    // The whole label can be clicked, not just the part in brackets: offsets 0 and 9 are the first
    // and last characters of "[F3]=Print". "[F1]=Help" has 9 characters, so offset 10 is the
    // second blank after it, and offset 10 from "[Esc]=Exit" is the first cell to its right.
    const label_case cases[] = {
        {"[F3]=Print", 0, 0x3D00, 0},
        {"[F3]=Print", 9, 0x3D00, 0},
        {"[F10]=Investigate Highlighted", 20, 0x4400, 0},
        {"[Esc]=Exit", 5, 27, 0},
        {"[F1]=Help", 2, 27, 1},   // F1 without a help record: the tone, then Esc
        {"[F1]=Help", 10, 27, 0},  // the blanks between labels
        {"[Esc]=Exit", 10, 27, 0}, // right of the last label
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.label << " + " << c.offset);
        SetUp();
        test_double_install();
        table = std::make_unique<item_table>(5);
        list = class_list();
        list.item_count = 5;
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        // The labels' places are those of the drawn key line.
        WindowRecord drawn = window;
        // List number 0 makes win_run draw the window without waiting for input. This is done on a
        // copy, so that the real window still starts in its list.
        drawn.current_list = 0;
        win_run(drawn);
        // The column has to be read from the screen before the script is made, so the key line
        // must already be drawn by then.
        const int column = label_column(c.label) + c.offset;
        // Where the click means nothing or only beeps, this Esc ends the run with 27; where the
        // label is a leave key, the run is over before it.
        input_script clicks({click(24, column), key_esc});
        win_run(window);
        EXPECT_EQ(list.result, c.result);
        EXPECT_EQ(tones_sounded(), c.tones);
    }
}

TEST_F(ListMouse, TheKeyLineIsNoTargetOnceTheWindowLeftIt) {
    run_class_with(5, {key_f10});
    // Only after F10 has really ended the run is the key line out of use, so the test stops here
    // if it has not.
    ASSERT_EQ(list.result, 0x4400);
    // The key line is blanked; a click there now means nothing.
    input_script clicks({click(24, 12), key_esc});
    // The click is passed over and the wait goes on to Esc, which comes back as the value 1Bh and
    // not as the BIOS code.
    EXPECT_EQ(kbd_wait(), key_value(key_esc));
}

class BoxMouse : public WindowEngine {
  protected:
    void show(std::string_view text) {
        // A string_view need not end in a zero, so the length goes along, as 16 bits. The area is
        // a member and stays alive from here until msg_close.
        msg_show(text, static_cast<uint16_t>(text.size()), '$', 'N', area);
    }
    std::vector<uint8_t> area = std::vector<uint8_t>(5120);
};

TEST_F(BoxMouse, OnlyTheEscLineOfAnOpenBoxCounts) {
    // The box of 26 x 8 at columns 28 to 53, rows 9 to 16; "[Esc] = Continue"
    // on row 15 from column 33.
    const std::string_view text =
        "There are no classes for this user at this time.$b[Esc] = Continue$b";
    struct box_case {
        const char* name;
        std::vector<script_input> inputs;
        uint16_t key;
    };
    // "[Esc] = Continue" has 16 characters and covers columns 33 to 48, so 48 still counts as Esc
    // and 49 does not. What does not count is skipped without a tone, and the wait returns the
    // next real key.
    const box_case cases[] = {
        {"on [Esc]", {click(15, 33)}, key_value(key_esc)},
        {"on the line's last character", {click(15, 48)}, key_value(key_esc)},
        {"right of the line, then Esc", {click(15, 49), key_esc}, key_value(key_esc)},
        {"on the body, then on the line", {click(11, 35), click(15, 40)}, key_value(key_esc)},
        {"the wheel and other buttons", {wheel_down(15, 40), right_click(15, 40), 'x'}, 'x'},
        {"a key line label under the box is nothing", {click(24, 12), 'y'}, 'y'},
    };
    for (const box_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // A window without lists draws the key line and returns. It has to come before the box, so
        // that the last case clicks on a row that does hold a label.
        WindowRecord backdrop = full_window(class_title, class_keys, 0, nullptr);
        win_run(backdrop);
        show(text);
        // The clicks use fixed positions, so the line must be exactly here for them to mean
        // anything.
        ASSERT_EQ(test_double_text_at(15, 33, 16), "[Esc] = Continue");
        input_script run(c.inputs);
        EXPECT_EQ(kbd_wait(), c.key);
        // The returned key alone cannot tell a click taken as Esc from the scripted Esc behind it.
        // That all inputs were read shows that the click in column 49 was passed over.
        EXPECT_TRUE(run.all_read());
        msg_close();
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

TEST_F(BoxMouse, AfterTheBoxTheKeyLineCountsAgain) {
    WindowRecord backdrop = full_window(class_title, class_keys, 0, nullptr);
    // This puts the labels on the key line; the box then makes them dead, and msg_close must bring
    // them back.
    win_run(backdrop);
    show("Nothing to Print/Save$b[Esc]=Continue$b");
    msg_close();
    input_script run({click(24, label_column("[F3]=Print") + 1)});
    // No list is running, so it is kbd_wait itself that turns the click into the key. F3 has no
    // character, so its value equals its BIOS code and needs no conversion.
    EXPECT_EQ(kbd_wait(), key_f3);
}

} // namespace
