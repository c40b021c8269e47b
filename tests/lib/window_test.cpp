// The window and list engine on the virtual workstation: frames, list
// layout, indicators, the keyboard loop, the search and the corner checks.
#include "lib/screen.h"
#include "lib/window.h"
#include "platform/test_double.h"
#include "tests/lib/screen_script.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

namespace {

// Text-mode attribute bytes: the high hex digit is the background and the low one the foreground.
// The four values differ, so a cell's attribute alone tells whether it was painted as frame, blank
// row, item or highlight.
constexpr uint8_t frame_attr = 0x12;
constexpr uint8_t empty_attr = 0x13;
constexpr uint8_t item_attr = 0x17;
constexpr uint8_t highlight_attr = 0x07;

// 38 characters long. The centring rule 1 + (78 - n + 2) / 2 puts it at 1 + 42 / 2 = column 22.
const char* const class_title = "List Classes/Students/Programs Utility";
const char* const class_keys = "[F1]=Help  [F3]=Print  [F10]=Investigate Highlighted  [Esc]=Exit";
// Builds a run of n horizontal line cells (C4h), the filler that borders show wherever no title,
// position text or indicator stands.
std::string c4(size_t n) { return std::string(n, '\xC4'); }

// Builds a fresh record with no items, no marks and no next list, since the value initialisation
// zeroes what is not set here. Tests fill in item_count and items themselves, and list numbers
// start at 1.
ListRecord class_list() {
    ListRecord l{};
    l.number = 1;
    l.title = "Current Classes";
    l.home_text = "Home";
    l.pgup_text = "PgUp";
    l.end_text = "End";
    l.pgdn_text = "PgDn";
    // The FFh byte marks where the number of the highlighted item goes, and the total is added at
    // the end: item 0 of 25 gives "Highlighted Item 1 of 25". The space after the escape ends it,
    // so the byte stays a single FFh.
    l.position_template = "Highlighted Item \xFF of ";
    l.leave_chars = "\x1B";
    // Each character is a keyboard scan code: 'D' is 44h (F10) and '=' is 3Dh (F3). A list left
    // this way gets the scan code in the high byte of its result, hence 0x4400 and 0x3D00, while
    // Esc gives its character code 27.
    l.leave_scans = "D=";
    // Scan codes again: 'R' is 52h (Ins) and 'S' is 53h (Del). The mark tests have to empty this
    // string before those two keys can set marks.
    l.refused_scans = "RS";
    return l;
}

// Describes a window over the whole 80 by 25 screen. It stores the given pointers, not copies, so
// the texts and the list records must outlive the win_run call that uses the window.
WindowRecord full_window(const char* title, const char* key_line, int lists, ListRecord* first) {
    WindowRecord w{};
    w.left = 1;
    w.top = 1;
    w.right = 80;
    w.bottom = 25;
    w.title = title;
    w.subtitle = "";
    w.key_line = key_line;
    w.frame_attr = frame_attr;
    w.empty_attr = empty_attr;
    w.item_attr = item_attr;
    w.highlight_attr = highlight_attr;
    w.mark1_attr = 0x20;
    w.mark2_attr = 0x40;
    w.list_count = static_cast<int16_t>(lists);
    // Counts from 1. A value of 0 makes win_run draw the window and return without reading a key.
    w.current_list = 1;
    w.first_list = first;
    return w;
}

// Item texts whose first letters ascend through the alphabet.
struct item_table {
    // Owns the characters that items points into. Changing texts afterwards, or copying the whole
    // table, would leave pointers to the wrong strings, so tests build a table once and use it in
    // place.
    std::vector<std::string> texts;
    std::vector<const char*> items;

    explicit item_table(int count) {
        for (int k = 0; k < count; ++k) {
            // Spreads the first letters evenly over the alphabet. With 30 items, items 0 and 1
            // give 'A' (26 / 30 = 0) and item 2 gives 'B' (52 / 30 = 1). With 100 items the last
            // gives 99 * 26 / 100 = 25, a 'Z'.
            texts.push_back(std::string(1, static_cast<char>('A' + k * 26 / (count > 0 ? count : 1))) +
                            " item " + std::to_string(k));
        }
        // Has to wait until all texts are in, because a growing vector moves its strings and their
        // c_str() pointers would go stale.
        point();
    }
    explicit item_table(std::vector<std::string> t) : texts(std::move(t)) { point(); }
    void point() {
        items.clear();
        for (const std::string& t : texts) {
            items.push_back(t.c_str());
        }
        // The null entry closes the array, and it means that data() points at a real element even
        // for a table of no items.
        items.push_back(nullptr);
    }
};

// Gives the text as a list row shows it: cut at width if longer, filled with blanks if shorter.
std::string padded(const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

class WindowEngine : public ::testing::Test {
  protected:
    // Resets both the workstation double and the engine's global screen state. Tests with a table
    // of cases call it again for each case, so that tone counts and screen contents start afresh.
    void SetUp() override {
        test_double_install();
        screen_state = screen_state_fields{};
    }

    // The class screen over `count` items, run with the keys (Esc appended).
    void run_class(int count, std::vector<uint16_t> keys) {
        // The table is kept in the fixture because list.items points into it, and tests read its
        // texts after the run to work out the expected rows.
        table = std::make_unique<item_table>(count);
        list = class_list();
        list.item_count = static_cast<int16_t>(count);
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        keys.push_back(bios::esc);
        // Destroys the previous script before the next one is constructed. A plain assignment
        // would construct the new one first and destroy the old one afterwards.
        script.reset();
        script = std::make_unique<key_script>(keys);
        win_run(window);
    }

    std::unique_ptr<item_table> table;
    ListRecord list{};
    WindowRecord window{};
    std::unique_ptr<key_script> script;
};

TEST_F(WindowEngine, ClassScreenLayoutCellByCell) {
    run_class(25, {});
    // The screen as it stood before the last key, here Esc, was read. The highlight and the key
    // line have to be checked on this shot because leaving the window removes both.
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
    EXPECT_EQ(s.attr(2, 22), item_attr);

    // The row adds up to 78 cells: corner, 15 title characters, 61 line cells, corner. The literal
    // is split after \xDA because the 'C' of "Current" is a hex digit and would be taken into the
    // escape.
    EXPECT_EQ(s.text(3, 2, 78), "\xDA" "Current Classes" + c4(61) + "\xBF");
    // The title has the frame colour with the intensity bit set, 0x12 | 0x08 = 0x1A. Column 18,
    // the first cell after the 15 letters, is back to the plain frame attribute.
    EXPECT_EQ(s.attr(3, 3), frame_attr | 0x08);
    EXPECT_EQ(s.attr(3, 18), frame_attr);
    // Nineteen item rows: rows 2 and 24 hold title and key line, and rows 3 and 23 hold the list's
    // borders. Item k of the page is in row 4 + k.
    for (int r = 4; r <= 22; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(s.ch(r, 2), 0xB3);
        EXPECT_EQ(s.ch(r, 79), 0xB3);
        EXPECT_EQ(s.text(r, 3, 76), padded(table->texts[r - 4], 76));
        const uint8_t expected = r == 4 ? highlight_attr : item_attr;
        EXPECT_EQ(s.attr(r, 3), expected);
        EXPECT_EQ(s.attr(r, 78), expected);
    }
    const std::string position = "Highlighted Item 1 of 25";
    // The position text takes columns 3 to 26 and "End" starts in column 71, which leaves 70 - 2 -
    // 24 = 44 line cells between them.
    EXPECT_EQ(s.text(23, 2, 78),
              "\xC0" + position + c4(70 - 2 - position.size()) + "End\xC4PgDn\xD9");
    EXPECT_EQ(s.attr(23, 5), frame_attr);

    const int n = static_cast<int>(std::string(class_keys).size());
    // Same centring as for the title: the 64 characters of the key line start in column 1 + 16 / 2
    // = 9.
    const int start = 1 + (78 - n + 2) / 2;
    EXPECT_EQ(s.text(24, start, n), class_keys);
    EXPECT_EQ(s.attr(24, start), item_attr);

    // On leaving, the key line is blanked and the highlight removed.
    EXPECT_EQ(test_double_text_at(24, 2, 78), std::string(78, ' '));
    EXPECT_EQ(test_double_attr(4, 3), item_attr);
    EXPECT_EQ(list.result, 27);
}

// One key sequence with the state and borders it must lead to. Both current and top count items
// from 0, while the position text counts from 1.
struct indicator_case {
    const char* name;
    std::vector<uint16_t> keys;
    int current;
    int top;
    std::string top_border;    // columns 70 to 78 of row 3
    std::string bottom_border; // columns 71 to 78 of row 23
};

// End puts the last item in the bottom row, so top is 25 - 19 = 6. PgDn moves both top and current
// by a full page of 19, which leaves only items 19 to 24 on the page: PgDn disappears, but End
// stays because item 19 is not the last.
TEST_F(WindowEngine, IndicatorsOf25ItemsIn19Rows) {
    const std::string home_pgup = "Home\xC4PgUp";
    const std::string end_pgdn = "End\xC4PgDn";
    const std::vector<indicator_case> cases = {
        {"start", {}, 0, 0, c4(9), end_pgdn},
        {"End", {bios::end}, 24, 6, home_pgup, c4(8)},
        {"Ctrl-End", {bios::ctrl_end}, 24, 6, home_pgup, c4(8)},
        {"End Home", {bios::end, bios::home}, 0, 0, c4(9), end_pgdn},
        {"End Ctrl-Home", {bios::end, bios::ctrl_home}, 0, 0, c4(9), end_pgdn},
        {"PgDn", {bios::pgdn}, 19, 19, home_pgup, "End" + c4(5)},
        {"PgDn PgUp", {bios::pgdn, bios::pgup}, 0, 0, c4(9), end_pgdn},
        {"Down x19 scrolls by one", std::vector<uint16_t>(19, bios::down), 19, 1, home_pgup, end_pgdn},
        {"Down Up", {bios::down, bios::up}, 0, 0, c4(9), end_pgdn},
    };
    for (const indicator_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        run_class(25, c.keys);
        EXPECT_EQ(list.current_item, c.current);
        EXPECT_EQ(list.top_item, c.top);
        // The borders can be read from the final screen, since leaving the window does not change
        // them. The highlight count below needs the shot taken before Esc.
        EXPECT_EQ(test_double_text_at(3, 70, 9), c.top_border);
        EXPECT_EQ(test_double_text_at(23, 71, 8), c.bottom_border);
        const std::string position = "Highlighted Item " + std::to_string(c.current + 1) + " of 25";
        EXPECT_EQ(test_double_text_at(23, 3, static_cast<int>(position.size()) + 1), position + "\xC4");
        // The page shows the items from top on, the current one highlighted.
        const screen_shot& s = script->before_last();
        EXPECT_EQ(s.text(4, 3, 76), padded(table->texts[c.top], 76));
        int highlighted = 0;
        for (int r = 4; r <= 22; ++r) {
            highlighted += s.attr(r, 3) == highlight_attr ? 1 : 0;
        }
        EXPECT_EQ(highlighted, 1);
        EXPECT_EQ(s.attr(4 + c.current - c.top, 3), highlight_attr);
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

// Ten Downs leave current at 10 and top at 0. PgDn moves top to 19, but current would become 29
// and is held at the last item, 24.
TEST_F(WindowEngine, PgDnFromTheMiddleShowsTheLastItemsAndBlankRows) {
    std::vector<uint16_t> keys(10, bios::down);
    keys.push_back(bios::pgdn);
    run_class(25, keys);
    EXPECT_EQ(list.current_item, 24);
    EXPECT_EQ(list.top_item, 19);
    for (int r = 4; r <= 22; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        // Items 19 to 24 fill rows 4 to 9. Row 9 holds the current item yet shows the plain item
        // attribute, because the highlight was taken off on leaving.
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

// The expected indicators before End is pressed, then the position and tone count after it. A
// current item of -1 stands for an empty list.
struct size_case {
    int count;
    bool end_at_start;
    bool pgdn_at_start;
    int current_after_end;
    int top_after_end;
    size_t tones;
};

// The sizes lie around the page of 19 rows. With 19 items there is no PgDn but End can still move;
// with 20, End scrolls by one. In lists of 0 or 1 items End cannot move and sounds one tone. For
// 100 items top becomes 100 - 19 = 81.
TEST_F(WindowEngine, EndOverListsOf0To100Items) {
    const std::vector<size_case> cases = {
        {0, false, false, -1, 0, 1},
        {1, false, false, 0, 0, 1},
        {19, true, false, 18, 0, 0},
        {20, true, true, 19, 1, 0},
        {100, true, true, 99, 81, 0},
    };
    for (const size_case& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        SetUp();
        run_class(c.count, {bios::end});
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
            // The length is 17 for "Highlighted Item ", 4 for " of ", 1 for the line cell after
            // it, and the digits of n twice, because End has made the current item the last one.
            EXPECT_EQ(test_double_text_at(23, 3, 22 + 2 * static_cast<int>(n.size())),
                      "Highlighted Item " + n + " of " + n + "\xC4");
        }
    }
}

// Each of the eleven keys costs exactly one tone and changes nothing. F3 must still leave, with
// its scan code as the result, so an empty list cannot trap the user.
TEST_F(WindowEngine, EmptyListRefusesEveryMoveAndCharacterButLeaves) {
    const std::vector<uint16_t> refused = {bios::down, bios::up, bios::pgdn, bios::pgup, bios::home,
                                           bios::end,  'a',      bios::ins,  bios::del,  bios::enter,
                                           bios::f1};
    std::vector<uint16_t> keys = refused;
    keys.push_back(bios::f3);
    table = std::make_unique<item_table>(0);
    list = class_list();
    window = full_window(class_title, class_keys, 1, &list);
    key_script run(keys);
    win_run(window);
    EXPECT_EQ(tones_sounded(), refused.size());
    EXPECT_EQ(list.current_item, -1);
    EXPECT_EQ(list.result, 0x3D00);
    for (const screen_shot& s : run.shots) {
        EXPECT_EQ(s.attr(4, 3), empty_attr);
    }
}

// The return value is false here because the list has no marks. How the window was left is told by
// the result of the active list.
TEST_F(WindowEngine, LeaveKeysGiveKeyValues) {
    const std::vector<std::pair<uint16_t, int>> cases = {
        {bios::esc, 27}, {bios::f3, 0x3D00}, {bios::f10, 0x4400}};
    for (const auto& [key, result] : cases) {
        SCOPED_TRACE(key);
        SetUp();
        table = std::make_unique<item_table>(5);
        list = class_list();
        list.item_count = 5;
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        key_script run({key});
        EXPECT_FALSE(win_run(window));
        EXPECT_EQ(list.result, result);
        EXPECT_EQ(window.current_list, 1);
    }
}

// Left and Right have no other list to go to and sound a tone each. The Down after them still
// works, so a refused key does not end or block the loop.
TEST_F(WindowEngine, OneListWindowBeepsOnLeftAndRight) {
    run_class(5, {bios::left, bios::right, bios::down});
    EXPECT_EQ(tones_sounded(), 2u);
    EXPECT_EQ(list.current_item, 1);
    EXPECT_EQ(list.result, 27);
}

// With current_list 0 the window is a backdrop: frame, title and key line are drawn and the key
// line is not blanked. The record names one item but has no item array, and its row is expected in
// the empty attribute. Empty indicator texts leave both borders as unbroken lines.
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
    WindowRecord w = full_window("Print/Save Options", "[F1]=Help  [F10]=Continue  [Esc]=Exit", 1, &form);
    w.current_list = 0;
    // No key is scripted: a key read would end the test process.
    EXPECT_FALSE(win_run(w));
    EXPECT_EQ(w.current_list, 0);
    EXPECT_EQ(test_double_text_at(24, 22, 37), "[F1]=Help  [F10]=Continue  [Esc]=Exit");
    EXPECT_EQ(test_double_text_at(3, 2, 78), "\xDA" + c4(76) + "\xBF");
    EXPECT_EQ(test_double_text_at(23, 2, 78), "\xC0" + c4(76) + "\xD9");
    EXPECT_EQ(test_double_attr(4, 3), empty_attr);
}

class TwoLists : public WindowEngine {
  protected:
    // Called again for each case of a test, which also puts back item positions and the active
    // list that an earlier run changed.
    void SetUp() override {
        WindowEngine::SetUp();
        students = class_list();
        students.title = "Students";
        students.leave_scans = "=";
        students.item_count = 30;
        students.items = left_items.items.data();
        students.next = &programs;
        // Copies the whole record, including the next pointer to programs itself. Setting next to
        // null below is needed to end the chain; otherwise the second list would link to itself.
        programs = students;
        programs.number = 2;
        programs.title = "Programs";
        programs.items = right_items.items.data();
        programs.next = nullptr;
        members = full_window("Students and Programs in Algebra", "[F1]=Help  [F3]=Print/Save  [Esc]=Exit", 2,
                              &students);
    }
    item_table left_items{30};
    item_table right_items{30};
    ListRecord students{};
    ListRecord programs{};
    WindowRecord members{};
};

// Each list gets 39 columns, 2 to 40 and 41 to 79, with 37 for the item text. Of the eight keys,
// the second Left and the second Right find no further list and sound the two tones.
TEST_F(TwoLists, FramesSideBySideAndTheKeyboardMovesBetweenThem) {
    key_script run({'a', bios::right, bios::down, bios::left, bios::left, bios::right, bios::right, bios::esc});
    win_run(members);
    const screen_shot& start = run.shots.at(0);
    EXPECT_EQ(start.text(3, 2, 39), "\xDA" "Students" + c4(29) + "\xBF");
    EXPECT_EQ(start.text(3, 41, 39), "\xDA" "Programs" + c4(29) + "\xBF");
    EXPECT_EQ(start.ch(10, 2), 0xB3);
    EXPECT_EQ(start.ch(10, 40), 0xB3);
    EXPECT_EQ(start.ch(10, 41), 0xB3);
    EXPECT_EQ(start.ch(10, 79), 0xB3);
    EXPECT_EQ(start.text(4, 3, 37), padded(left_items.texts[0], 37));
    EXPECT_EQ(start.text(4, 42, 37), padded(right_items.texts[0], 37));
    EXPECT_EQ(start.text(23, 32, 8), "End\xC4PgDn");
    EXPECT_EQ(start.text(23, 71, 8), "End\xC4PgDn");

    // The highlight is shown in the active list only.
    const std::vector<std::tuple<size_t, uint8_t, uint8_t, uint8_t>> highlight = {
        // shot, (4,3), (4,42), (5,42)
        {0, highlight_attr, item_attr, item_attr},
        {2, item_attr, highlight_attr, item_attr},
        {3, item_attr, item_attr, highlight_attr},
        {4, highlight_attr, item_attr, item_attr},
    };
    // A shot number is the index of the key about to be read. Shot 2 thus shows the screen after
    // 'a' and Right, and shot 3 the one after Down in the second list.
    for (const auto& [shot, left, right_first, right_second] : highlight) {
        SCOPED_TRACE("before key " + std::to_string(shot));
        EXPECT_EQ(run.shots.at(shot).attr(4, 3), left);
        EXPECT_EQ(run.shots.at(shot).attr(4, 42), right_first);
        EXPECT_EQ(run.shots.at(shot).attr(5, 42), right_second);
    }
    // Left on the first list and Right on the last beep; each list keeps its place.
    EXPECT_EQ(tones_sounded(), 2u);
    EXPECT_EQ(students.current_item, 0);
    EXPECT_EQ(programs.current_item, 1);
    EXPECT_EQ(programs.result, 27);
    EXPECT_EQ(members.current_list, 2);
    EXPECT_STREQ(list_search_text(), "");

    // A second run resumes in the list that was active last.
    key_script again({bios::down, bios::esc});
    win_run(members);
    // The place is kept in the records, not in the engine: members still has current_list 2 and
    // programs still has current_item 1, so the first shot shows row 5 highlighted before any key
    // is read.
    EXPECT_EQ(again.shots.at(0).attr(5, 42), highlight_attr);
    EXPECT_EQ(again.shots.at(0).attr(4, 3), item_attr);
    EXPECT_EQ(programs.current_item, 2);
    EXPECT_EQ(students.current_item, 0);
    EXPECT_EQ(members.current_list, 2);
}

// The first Down meets the empty list and sounds the one tone. Right still leads to the other
// list, where the next Down moves from item 0 to 1 and F3 leaves.
TEST_F(TwoLists, AnEmptyListShowsNoHighlightWhileTheOtherWorks) {
    students.item_count = 0;
    key_script run({bios::down, bios::right, bios::down, bios::f3});
    win_run(members);
    EXPECT_EQ(run.shots.at(0).attr(4, 3), empty_attr);
    EXPECT_EQ(test_double_text_at(23, 3, 37), c4(37));
    EXPECT_EQ(tones_sounded(), 1u);
    EXPECT_EQ(programs.current_item, 1);
    EXPECT_EQ(programs.result, 0x3D00);
}

// In the third case the result is "B" and not "AB": the text typed in one list must not become the
// start of a search in the other. Coming back does not restore it either, as the last case shows.
TEST_F(TwoLists, SwitchingListsEmptiesTheSearchText) {
    const std::vector<std::pair<std::vector<uint16_t>, const char*>> cases = {
        {{'a', bios::esc}, "A"},
        {{'a', bios::right, bios::esc}, ""},
        {{'a', bios::right, 'b', bios::esc}, "B"},
        {{bios::right, 'b', bios::left, bios::esc}, ""},
    };
    for (const auto& [keys, search] : cases) {
        SCOPED_TRACE(search);
        SetUp();
        key_script run(keys);
        win_run(members);
        EXPECT_STREQ(list_search_text(), search);
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

TEST_F(TwoLists, EndStaysShownBesideALongPositionLine) {
    item_table hundred(100);
    students.item_count = 100;
    students.items = hundred.items.data();
    key_script run(std::vector<uint16_t>(11, bios::down));
    // The leave key has to be added before win_run starts reading the script.
    run.keys.push_back(bios::esc);
    win_run(members);
    // "Highlighted Item 12 of 100" and its four C4h cells reach column 32,
    // where "End" begins.
    EXPECT_EQ(test_double_text_at(23, 3, 37), "Highlighted Item 12 of 100" + c4(3) + "End\xC4PgDn");
}

struct search_case {
    const char* name;
    std::vector<uint16_t> keys;
    int current;
    const char* search;
    size_t tones;
};

// Characters extend a case-blind search text, which is stored in capitals. One that matches
// nothing is dropped with a tone, while text and position stay. "math 8" rests on item 7 up to the
// blank, and the 8 moves it to item 8. Up and Down empty the text.
TEST_F(WindowEngine, IncrementalSearch) {
    const std::vector<std::string> subjects = {"Algebra", "Art",    "Biology", "Chemistry", "Drama",  "Geography",
                                               "History", "Math 7", "math 8",  "Music",     "Physics"};
    const std::vector<search_case> cases = {
        {"m finds the first M", {'m'}, 7, "M", 0},
        {"M finds the first M", {'M'}, 7, "M", 0},
        {"m then z beeps and keeps M", {'m', 'z'}, 7, "M", 1},
        {"Down empties the text", {'m', 'z', bios::down}, 8, "", 1},
        {"Up empties the text", {'m', bios::up}, 6, "", 0},
        {"mu goes on to Music", {'m', 'u'}, 9, "MU", 0},
        {"math 8 over the case", {'m', 'a', 't', 'h', ' ', '8'}, 8, "MATH 8", 0},
        {"x matches nothing", {'x'}, 0, "", 1},
        {"ma stays on Math 7", {'m', 'a'}, 7, "MA", 0},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        item_table items(subjects);
        list = class_list();
        list.item_count = static_cast<int16_t>(subjects.size());
        list.items = items.items.data();
        window = full_window(class_title, class_keys, 1, &list);
        std::vector<uint16_t> keys = c.keys;
        keys.push_back(bios::esc);
        key_script run(keys);
        win_run(window);
        EXPECT_EQ(list.current_item, c.current);
        EXPECT_STREQ(list_search_text(), c.search);
        EXPECT_EQ(tones_sounded(), c.tones);
        // While a search text stands, the cursor follows it on the highlighted item.
        const test_double_cursor_state cursor = run.before_last().cursor;
        EXPECT_EQ(!cursor.hidden, c.search[0] != '\0');
        if (c.search[0] != '\0') {
            EXPECT_EQ(cursor.row, 4 + c.current);
            // The item text starts in column 3, so the cursor stands on the first character after
            // the matched part: column 4 for "M", column 9 for "MATH 8".
            EXPECT_EQ(cursor.column, 3 + static_cast<int>(std::string(c.search).size()));
        }
    }
}

// Both items match any number of A's up to 120, so it is the length limit that stops the text. Of
// 80 keys 77 are taken and the other 3 sound a tone.
TEST_F(WindowEngine, SearchTextStopsAt77Characters) {
    std::vector<std::string> long_items = {std::string(120, 'A') + "1", std::string(120, 'A') + "2"};
    item_table items(long_items);
    list = class_list();
    list.item_count = 2;
    list.items = items.items.data();
    window = full_window(class_title, class_keys, 1, &list);
    key_script run(std::vector<uint16_t>(80, 'a'));
    run.keys.push_back(bios::esc);
    win_run(window);
    EXPECT_EQ(std::string(list_search_text()), std::string(77, 'A'));
    EXPECT_EQ(tones_sounded(), 3u);
    EXPECT_EQ(list.current_item, 0);
    // The cursor stays on the item's last cell.
    EXPECT_EQ(run.before_last().cursor.column, 78);
}

// Items 0 to 29, supplied on demand; item 5 is never supplied.
std::vector<std::pair<int, int>> supplier_calls;
// Filled by supply while the engine runs. A null entry means that the item has not been supplied
// yet, and the engine asks for it again when it needs it.
const char* supplied[31];
std::vector<std::string> supplier_texts;

// The callback handed to win_run. Both ends of the range are included, and each call is recorded
// so that the test can check how much was asked for and when.
void supply(int16_t first, int16_t last) {
    supplier_calls.emplace_back(first, last);
    for (int k = first; k <= last; ++k) {
        if (k != 5) {
            supplied[k] = supplier_texts[k].c_str();
        }
    }
}

// The arrays are globals, so they are reset first, and the texts must be complete before supply
// hands out pointers into them.
TEST_F(WindowEngine, ItemsAreSuppliedLateAPageOrAnItemAtATime) {
    supplier_texts.clear();
    for (int k = 0; k < 30; ++k) {
        supplier_texts.push_back("Supplied " + std::to_string(k));
        supplied[k] = nullptr;
    }
    supplier_calls.clear();
    list = class_list();
    list.item_count = 30;
    list.items = supplied;
    window = full_window(class_title, class_keys, 1, &list);
    key_script run({bios::end, bios::home, 's', bios::esc});
    win_run(window, supply);
    // The search steps back over item 5, which stays empty: it starts no
    // "S", so the first S item found is 6.
    const std::vector<std::pair<int, int>> expected = {{0, 18}, {5, 18}, {19, 29}, {5, 18}, {5, 5}};
    EXPECT_EQ(list.current_item, 6);
    EXPECT_EQ(supplier_calls, expected);
    EXPECT_EQ(run.shots.at(0).text(4, 3, 11), "Supplied 0 ");
    EXPECT_EQ(run.shots.at(0).text(9, 3, 76), std::string(76, ' '));
    EXPECT_EQ(run.shots.at(1).text(22, 3, 11), "Supplied 29");
}

struct mark_case {
    const char* name;
    bool monochrome;
    std::vector<uint16_t> keys;
    bool marked;
    uint8_t item0;   // attribute of item 0, not current
    uint8_t current; // attribute of item 1, current
};

// Ins sets the first mark and a second Ins clears it; Ins on an item marked with Del replaces that
// mark. In colour a highlighted mark turns its background into the text colour, 0x40 to 0x04 and
// 0x20 to 0x02. In mode 7 the highlight sets the top bit, 0x0F to 0x8F.
TEST_F(WindowEngine, MarksAndTheirHighlights) {
    const std::vector<mark_case> cases = {
        {"colour: Ins, Down, Del", false, {bios::ins, bios::down, bios::del}, true, 0x20, 0x04},
        {"colour: Down, Ins", false, {bios::down, bios::ins}, true, item_attr, 0x02},
        {"colour: Ins twice", false, {bios::down, bios::ins, bios::ins}, false, item_attr, highlight_attr},
        {"colour: Del then Ins", false, {bios::down, bios::del, bios::ins}, true, item_attr, 0x02},
        {"mode 7: Ins, Down, Del", true, {bios::ins, bios::down, bios::del}, true, 0x0F, 0x89},
        {"mode 7: Down, Ins", true, {bios::down, bios::ins}, true, 0x07, 0x8F},
    };
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        test_double_install({.monochrome = c.monochrome});
        screen_state = screen_state_fields{};
        item_table items(5);
        uint8_t marks[5] = {};
        list = class_list();
        // class_list refuses the scan codes of Ins and Del, and with that left in place no mark
        // could be set.
        list.refused_scans = "";
        list.item_count = 5;
        list.items = items.items.data();
        // One byte per item, zero for unmarked, owned by the caller. It needs at least item_count
        // elements.
        list.marks = marks;
        window = full_window(class_title, class_keys, 1, &list);
        std::vector<uint16_t> keys = c.keys;
        keys.push_back(bios::esc);
        key_script run(keys);
        // The return value tells whether an item is marked when the window is left; Ins pressed
        // twice gives false.
        EXPECT_EQ(win_run(window), c.marked);
        const screen_shot& s = run.before_last();
        EXPECT_EQ(s.attr(4, 3), c.item0);
        EXPECT_EQ(s.attr(5, 3), c.current);
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

// The colours in the window record do not reach the screen on this adapter. Fixed values replace
// them: 0x07 for frame and items, 0x0F for the list title and 0x70, reverse video, for the
// highlight.
TEST_F(WindowEngine, MonochromeAdapterColours) {
    test_double_install({.monochrome = true});
    run_class(25, {});
    const screen_shot& s = script->before_last();
    EXPECT_EQ(s.attr(1, 1), 0x07);
    EXPECT_EQ(s.attr(3, 3), 0x0F);
    EXPECT_EQ(s.attr(4, 3), 0x70);
    EXPECT_EQ(s.attr(5, 3), 0x07);
    EXPECT_EQ(s.attr(23, 3), 0x07);
}

// The list has no mark array and names both keys as refused, so each costs one tone.
TEST_F(WindowEngine, InsAndDelWithoutMarksBeep) {
    run_class(5, {bios::ins, bios::del});
    EXPECT_EQ(tones_sounded(), 2u);
}

TEST_F(WindowEngine, AKeyAfterABeepIsDiscardedWithTheOthersPending) {
    table = std::make_unique<item_table>(10);
    list = class_list();
    list.item_count = 10;
    list.items = table->items.data();
    window = full_window(class_title, class_keys, 1, &list);
    int waits = 0;
    // Keys are fed from the wait hook instead of a script so that several are pending at once when
    // Up sounds its tone. Each wait also pushes an Esc, so the loop finds a way out after the
    // others have been dropped.
    test_double_on_key_wait([&waits] {
        if (waits++ == 0) {
            // Up at the top beeps; the Downs typed ahead behind it are dropped.
            test_double_type_ahead(bios::up);
            test_double_type_ahead(bios::down);
            test_double_type_ahead(bios::down);
        }
        test_double_push_key(bios::esc);
    });
    win_run(window);
    // The hook holds a reference to the local waits, so it must be removed before the test
    // returns.
    test_double_on_key_wait(nullptr);
    EXPECT_EQ(tones_sounded(), 1u);
    EXPECT_EQ(list.current_item, 0);
    EXPECT_EQ(list.result, 27);
}

TEST_F(WindowEngine, TitlesAndTemplatesLongerThanTheListStayInsideTheWindow) {
    for (int count : {0, 1, 19, 20, 100}) {
        SCOPED_TRACE("count " + std::to_string(count));
        SetUp();
        scr_set_window(1, 1, 80, 25);
        // Foreground 0Eh on background 04h gives 0x4E, which the window does not use. Together
        // with the dots it shows up a stray character as well as a stray colour.
        vid_set_attr(0x0E, 0x04);
        for (int r = 1; r <= 25; ++r) {
            scr_put_field(std::string(80, '.'), r, 1, 82);
        }
        std::vector<std::string> texts;
        for (int k = 0; k < count; ++k) {
            texts.push_back(std::string(1, static_cast<char>('A' + k % 26)) + std::string(150, 'x'));
        }
        item_table items(texts);
        const std::string long_title(100, 'T');
        // At 100 characters it is wider than the whole window, which spans columns 5 to 70, and so
        // far wider than either list.
        ListRecord left = class_list();
        left.title = long_title.c_str();
        left.position_template = "A very long position line: item \xFF out of a total number of ";
        left.home_text = "Beginning of the list";
        left.pgup_text = "Previous page of items";
        left.item_count = static_cast<int16_t>(count);
        left.items = items.items.data();
        // Copied before left.next is set, so the copy keeps a null next and ends the chain. Both
        // records share one item array.
        ListRecord right = left;
        right.number = 2;
        left.next = &right;
        WindowRecord w = full_window(long_title.c_str(), long_title.c_str(), 2, &left);
        w.left = 5;
        w.right = 70;
        key_script run({bios::end, bios::pgup, bios::down, 'b', 'x', bios::right, bios::pgdn, bios::up,
                        bios::home, bios::left, bios::esc});
        win_run(w);
        for (int r = 1; r <= 25; ++r) {
            // The cells directly beside the window on both sides, and those at the screen edges,
            // where text running past a row's end would come out.
            for (int c : {1, 2, 3, 4, 71, 72, 79, 80}) {
                SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
                EXPECT_EQ(test_double_text_at(r, c, 1), ".");
                EXPECT_EQ(test_double_attr(r, c), 0x4E);
            }
        }
        // After all the moves the current item must lie in 0 to count - 1, or be exactly -1 for an
        // empty list.
        EXPECT_GE(left.current_item, count > 0 ? 0 : -1);
        EXPECT_LT(left.current_item, count > 0 ? count : 0);
        EXPECT_GE(left.top_item, 0);
    }
}

TEST_F(WindowEngine, F1ShowsTheHelpFileUntilEsc) {
    testing_support::temp_dir dir;
    const std::string present = (dir.path() / "ROSTVIEW.HLP").string();
    {
        // The inner block closes the stream, so the text is on disk before the engine opens the
        // file.
        std::ofstream out(present);
        out << "Listhelp";
    }
    const std::string missing = (dir.path() / "MISSING.HLP").string();
    struct help_case {
        const char* name;
        const char* file;
        bool record;
        bool save_area;
        size_t tones;
        bool box;
    };
    const std::vector<help_case> cases = {
        {"help file", present.c_str(), true, true, 2, true},
        {"missing help file", missing.c_str(), true, true, 1, false},
        {"no help record", present.c_str(), false, true, 1, false},
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<uint8_t> area(5120);
        HelpRecord help{c.file, '^', area};
        table = std::make_unique<item_table>(5);
        list = class_list();
        list.item_count = 5;
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        window.help = c.record ? &help : nullptr;
        // With a box up: two keys that are not Esc, then Esc closes it.
        std::vector<uint16_t> keys = {bios::f1};
        if (c.box) {
            // The two wrong keys sound the two tones expected for this case. Without a box these
            // keys are left out, and the single tone comes from F1 itself.
            keys.insert(keys.end(), {'x', bios::down, bios::esc});
        }
        keys.insert(keys.end(), {bios::down, bios::esc});
        key_script run(keys);
        win_run(window);
        EXPECT_EQ(tones_sounded(), c.tones);
        // Keys read in the box do not move the list; the Down after it does.
        EXPECT_EQ(list.current_item, 1);
        EXPECT_EQ(list.result, 27);
        const screen_shot& before = run.shots.at(0);
        const screen_shot& after = run.before_last();
        if (c.box) {
            // Shot 1 is taken after F1 and before 'x', while the box is up.
            const screen_shot& box = run.shots.at(1);
            bool found = false;
            for (int r = 1; r <= 25 && !found; ++r) {
                const size_t at = box.rows[r - 1].find("Listhelp");
                if (at != std::string::npos) {
                    found = true;
                    // find counts columns from 0 and attr from 1, hence the added 1.
                    EXPECT_EQ(box.attr(r, static_cast<int>(at) + 1), 0x20);
                }
            }
            EXPECT_TRUE(found);
        }
        // Closing the box gives the screen back; only the highlight moved.
        for (int r = 1; r <= 25; ++r) {
            // Rows 4 and 5 hold the items the highlight moved between, row 23 the position text
            // that went from 1 to 2, and row 3 the upper indicators. The other rows must match the
            // shot taken before F1.
            if (r != 4 && r != 5 && r != 23 && r != 3) {
                EXPECT_EQ(after.rows[r - 1], before.rows[r - 1]) << "row " << r;
            }
        }
    }
}

struct corner_case {
    const char* name;
    int left, top, right, bottom;
    const char* title;
    const char* key_line;
    int list_number;
};

// Each case starts from a full-screen window and spoils one thing. With title and key line, a
// bottom of 5 leaves row 3 alone for a list that needs two borders and an item row. With right at
// 4, the list's side borders take columns 2 and 3 and no column is left for text.
TEST(WindowCorners, OutOfRangeCornersEndTheProgramWithCode3) {
    // Runs the child by starting the test program anew instead of only forking, the style meant
    // for processes that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
