// The list keyboard loop on the virtual workstation: leave keys, moving
// between two lists, the incremental search, items supplied late, marks,
// discarded keys after a beep, and F1 help.
#include "lib/screen/screen.h"
#include "lib/window/window.h"
#include "platform/terminal/test_double.h"
#include "tests/lib/window/window_fixture.h"
#include "tests/support/input_script.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using WindowEngine = window_engine;
using TwoLists = two_lists;

// The result is the character for Esc, 27, and the scan code in the high byte for a key without
// one: F3's 3Dh gives 3D00h.
TEST_F(WindowEngine, LeaveKeysGiveKeyValues) {
    const std::vector<std::pair<uint16_t, int>> cases = {
        {key_esc, 27}, {key_f3, 0x3D00}, {key_f10, 0x4400}};
    for (const auto& [key, result] : cases) {
        SCOPED_TRACE(key);
        // The framework calls SetUp once per test, not once per case, so the loop calls it again
        // to begin each case from the fixture's starting state.
        SetUp();
        table = std::make_unique<item_table>(5);
        list = class_list();
        list.item_count = 5;
        // The list holds a pointer into the table's array, so the table has to live until win_run
        // returns. The fixture keeps it for that reason.
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        input_script run({key});
        // win_run tells whether an item is marked, not whether the run went well; this list has no
        // marks.
        EXPECT_FALSE(win_run(window));
        EXPECT_EQ(list.result, result);
        EXPECT_EQ(window.current_list, 1);
    }
}

// Both arrows beep and leave the highlight alone, since there is no other list to go to. The Down
// after them still works and takes item 0 to item 1.
TEST_F(WindowEngine, OneListWindowBeepsOnLeftAndRight) {
    run_class(5, {key_left, key_right, key_down});
    EXPECT_EQ(tones_sounded(), 2u);
    EXPECT_EQ(list.current_item, 1);
    EXPECT_EQ(list.result, 27);
}

TEST_F(TwoLists, FramesSideBySideAndTheKeyboardMovesBetweenThem) {
    // Shot k is the screen before key k. The first Right enters the programs and Down moves there
    // to item 1; the first Left returns to the students and the second beeps. The next Right
    // enters the programs again and the last one beeps, so Esc ends the run in list 2.
    input_script run({'a', key_right, key_down, key_left, key_left, key_right, key_right, key_esc});
    win_run(members);
    const screen_shot& start = run.shots.at(0);
    // clang-format off
    EXPECT_EQ(start.text(3, 2, 39), "\xDA" "Students" + c4(29) + "\xBF");
    // A frame is 39 columns wide: a corner, the 8 letters of the title, 29 line cells and a
    // corner. The left one covers columns 2 to 40 and the right one 41 to 79, so their inner
    // borders touch without sharing a cell.
    EXPECT_EQ(start.text(3, 41, 39), "\xDA" "Programs" + c4(29) + "\xBF");
    // clang-format on
    EXPECT_EQ(start.ch(10, 2), 0xB3);
    EXPECT_EQ(start.ch(10, 40), 0xB3);
    EXPECT_EQ(start.ch(10, 41), 0xB3);
    EXPECT_EQ(start.ch(10, 79), 0xB3);
    // Inside the borders 37 columns are left for items, 3 to 39 and 42 to 78. A shorter text is
    // filled up with blanks to that width.
    EXPECT_EQ(start.text(4, 3, 37), padded(left_items.texts[0], 37));
    EXPECT_EQ(start.text(4, 42, 37), padded(right_items.texts[0], 37));
    // The 8 cells of the indicator end on the last item column, 39 or 78, just before the frame's
    // corner.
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
    // Shot 1 is not in the table because it only follows the typed letter. Shot 3 follows Down in
    // the programs, which is why the highlight is then on row 5 there, and shot 4 follows the
    // first Left.
    for (const auto& [shot, left, right_first, right_second] : highlight) {
        SCOPED_TRACE("before key " + std::to_string(shot));
        EXPECT_EQ(run.shots.at(shot).attr(4, 3), left);
        EXPECT_EQ(run.shots.at(shot).attr(4, 42), right_first);
        EXPECT_EQ(run.shots.at(shot).attr(5, 42), right_second);
    }
    // Left on the first list and Right on the last beep; each list keeps its place.
    EXPECT_EQ(tones_sounded(), 2u);
    // The students stay at item 0, since the typed "a" already matches that item and no Down is
    // typed there.
    EXPECT_EQ(students.current_item, 0);
    EXPECT_EQ(programs.current_item, 1);
    // The ending key is read from the list that was active when it was pressed, here the programs.
    EXPECT_EQ(programs.result, 27);
    EXPECT_EQ(members.current_list, 2);
    // The "A" typed at the start is gone, because the move to the other list emptied it.
    EXPECT_STREQ(list_search_text(), "");

    // A second run resumes in the list that was active last.
    input_script again({key_down, key_esc});
    // The record carries current_list and each list its current_item from one run to the next, and
    // nothing is set back in between. The first shot therefore shows program 1 highlighted, on row
    // 5, and Down goes on to item 2.
    win_run(members);
    EXPECT_EQ(again.shots.at(0).attr(5, 42), highlight_attr);
    EXPECT_EQ(again.shots.at(0).attr(4, 3), item_attr);
    EXPECT_EQ(programs.current_item, 2);
    EXPECT_EQ(students.current_item, 0);
    EXPECT_EQ(members.current_list, 2);
}

TEST_F(TwoLists, AnEmptyListShowsNoHighlightWhileTheOtherWorks) {
    // Only the students are emptied. Down beeps there, Right still moves to the programs, and the
    // second Down and F3 work as usual in that list.
    students.item_count = 0;
    input_script run({key_down, key_right, key_down, key_f3});
    win_run(members);
    EXPECT_EQ(run.shots.at(0).attr(4, 3), empty_attr);
    // An empty list has neither a position line nor an indicator, so the bottom line of its frame
    // is bare over all 37 item columns.
    EXPECT_EQ(test_double_text_at(23, 3, 37), c4(37));
    EXPECT_EQ(tones_sounded(), 1u);
    EXPECT_EQ(programs.current_item, 1);
    EXPECT_EQ(programs.result, 0x3D00);
}

// One search text serves both lists; list_search_text takes no list. If it outlived a switch, "b"
// typed in the programs would be added to the "A" from the students and search for "AB".
TEST_F(TwoLists, SwitchingListsEmptiesTheSearchText) {
    const std::vector<std::pair<std::vector<uint16_t>, const char*>> cases = {
        {{'a', key_esc}, "A"},
        {{'a', key_right, key_esc}, ""},
        {{'a', key_right, 'b', key_esc}, "B"},
        {{key_right, 'b', key_left, key_esc}, ""},
    };
    for (const auto& [keys, search] : cases) {
        SCOPED_TRACE(search);
        SetUp();
        input_script run(typed(keys));
        win_run(members);
        EXPECT_STREQ(list_search_text(), search);
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

TEST_F(TwoLists, EndStaysShownBesideALongPositionLine) {
    item_table hundred(100);
    students.item_count = 100;
    students.items = hundred.items.data();
    // Eleven Downs take the highlight from item 0 to item 11, which the position line counts from
    // 1 and shows as 12. Item 11 is still on the first page of 19 rows, so there is more below and
    // the indicator has to stay.
    std::vector<uint16_t> keys(11, key_down);
    keys.push_back(key_esc);
    input_script run(typed(keys));
    win_run(members);
    // "Highlighted Item 12 of 100" and its four C4h cells reach column 32,
    // where "End" begins.
    EXPECT_EQ(test_double_text_at(23, 3, 37), "Highlighted Item 12 of 100" + c4(3) + "End\xC4PgDn");
}

// One list of typed keys and the state it must leave: the highlighted item, the search text kept
// in capitals, and the number of beeps over the whole case.
struct search_case {
    const char* name;
    std::vector<uint16_t> keys;
    int current;
    const char* search;
    size_t tones;
};

TEST_F(WindowEngine, IncrementalSearch) {
    // Items count from 0, so "Math 7" is item 7, "math 8" item 8 and "Music" item 9. The two
    // spellings of "math" show that case plays no part in the comparison.
    const std::vector<std::string> subjects = {"Algebra", "Art",       "Biology", "Chemistry",
                                               "Drama",   "Geography", "History", "Math 7",
                                               "math 8",  "Music",     "Physics"};
    // A character that no item continues with is refused: after "m", "z" beeps, the text stays "M"
    // and the highlight stays on item 7. One that matches further down moves on, so "mu" goes from
    // item 7 to item 9. A move by arrow key drops the text, and the next letter starts a new
    // search.
    const std::vector<search_case> cases = {
        {"m finds the first M", {'m'}, 7, "M", 0},
        {"M finds the first M", {'M'}, 7, "M", 0},
        {"m then z beeps and keeps M", {'m', 'z'}, 7, "M", 1},
        {"Down empties the text", {'m', 'z', key_down}, 8, "", 1},
        {"Up empties the text", {'m', key_up}, 6, "", 0},
        {"mu goes on to Music", {'m', 'u'}, 9, "MU", 0},
        {"math 8 over the case", {'m', 'a', 't', 'h', ' ', '8'}, 8, "MATH 8", 0},
        {"x matches nothing", {'x'}, 0, "", 1},
        {"ma stays on Math 7", {'m', 'a'}, 7, "MA", 0},
    };
    for (const search_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tones, the search text and the highlight are checked per case, so each case has to
        // begin without those of the one before.
        SetUp();
        item_table items(subjects);
        list = class_list();
        list.item_count = static_cast<int16_t>(subjects.size());
        list.items = items.items.data();
        window = full_window(class_title, class_keys, 1, &list);
        std::vector<uint16_t> keys = c.keys;
        // Esc ends the run and is the last key of the script, so before_last gives the screen as
        // the case's own keys left it.
        keys.push_back(key_esc);
        input_script run(typed(keys));
        win_run(window);
        EXPECT_EQ(list.current_item, c.current);
        EXPECT_STREQ(list_search_text(), c.search);
        EXPECT_EQ(tones_sounded(), c.tones);
        // While a search text stands, the cursor follows it on the highlighted item.
        const test_double_cursor_state cursor = run.before_last().cursor;
        EXPECT_EQ(!cursor.hidden, c.search[0] != '\0');
        if (c.search[0] != '\0') {
            // The eleven items fit on one page, so item k is on row 4 + k. The cursor stands just
            // right of the matched characters: for "MU" on item 9 that is row 13, column 3 + 2 =
            // 5.
            EXPECT_EQ(cursor.row, 4 + c.current);
            EXPECT_EQ(cursor.column, 3 + static_cast<int>(std::string(c.search).size()));
        }
    }
}

TEST_F(WindowEngine, SearchTextStopsAt77Characters) {
    // Both items begin with 120 times "A", so each typed character has a match, and only the limit
    // on the text's length can refuse one.
    std::vector<std::string> long_items = {std::string(120, 'A') + "1",
                                           std::string(120, 'A') + "2"};
    item_table items(long_items);
    list = class_list();
    list.item_count = 2;
    list.items = items.items.data();
    window = full_window(class_title, class_keys, 1, &list);
    // Round brackets make 80 copies of the letter; braces would make a list of two keys.
    std::vector<uint16_t> keys(80, 'a');
    keys.push_back(key_esc);
    input_script run(typed(keys));
    win_run(window);
    EXPECT_EQ(std::string(list_search_text()), std::string(77, 'A'));
    // Of the 80 characters typed, 77 are taken and the last three beep one by one.
    EXPECT_EQ(tones_sounded(), 3u);
    EXPECT_EQ(list.current_item, 0);
    // The cursor stays on the item's last cell.
    EXPECT_EQ(run.before_last().cursor.column, 78);
}

// Items 0 to 29, supplied on demand; item 5 is never supplied.
std::vector<std::pair<int, int>> supplier_calls;
// The table the list reads and the supplier fills. It is kept at file level because the supplier
// receives nothing but a range; a null entry means that the item has not been supplied yet.
const char* supplied[31];
std::vector<std::string> supplier_texts;

// Both ends of the range belong to it. Each call is recorded before the table is filled. Item 5 is
// passed over and keeps its null entry, so the engine asks for it again. The entries point into
// supplier_texts, which must not change while the list is in use.
void supply(int16_t first, int16_t last) {
    supplier_calls.emplace_back(first, last);
    for (int k = first; k <= last; ++k) {
        if (k != 5) {
            supplied[k] = supplier_texts[k].c_str();
        }
    }
}

// Moving the highlight past the page edge scrolls the list by one line and
// draws the one new row: an item whose table entry is changed just before the
// move keeps its old text on the screen, which a redrawn page would replace.
TEST_F(WindowEngine, MovingPastThePageEdgeScrollsAndDrawsOneRow) {
    // The keys up to the last one bring the highlight to the edge of the page; the entry is
    // changed just before that last key. The changed item must be on the page both before and
    // after the move, or its old text would prove nothing.
    struct edge_case {
        const char* name;
        std::vector<uint16_t> keys; // the last one crosses the page edge
        int changed;                // item whose entry changes before that key
        int current;
        int top;
    };
    // The page has 19 rows. Eighteen Downs bring the highlight to item 18 on the last row, and the
    // nineteenth crosses the edge, which makes item 1 the top.
    std::vector<uint16_t> down_to_edge(19, key_down);
    std::vector<uint16_t> up_to_edge = {key_end};
    // End goes to item 24 with item 6 at the top. Eighteen Ups reach item 6 on the first row, and
    // the nineteenth crosses to item 5.
    up_to_edge.insert(up_to_edge.end(), 19, key_up);
    const std::vector<edge_case> cases = {
        {"Down on the last row", down_to_edge, 5, 19, 1},
        {"Up on the first row", up_to_edge, 10, 5, 5},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        table = std::make_unique<item_table>(25);
        list = class_list();
        list.item_count = 25;
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        size_t next = 0;
        screen_shot moved;
        // The keys are fed by hand here, because the table has to change between two of them.
        // Being asked for a key means that the one before has been fully handled, so this is the
        // moment to change an entry or take a picture.
        test_double_on_key_wait([&] {
            if (next + 1 == c.keys.size()) {
                // Only the pointer in items is replaced. The old string stays in texts, and the
                // rows are compared with that further down.
                table->items[static_cast<size_t>(c.changed)] = "Changed";
            }
            // One wait after the last scripted key, the scroll is finished and Esc has not been
            // typed yet.
            if (next == c.keys.size()) {
                moved = screen_shot::take();
            }
            // Once the script is used up, each further wait gets Esc, so win_run comes to an end.
            test_double_push_key(next < c.keys.size() ? c.keys[next] : key_esc);
            ++next;
        });
        win_run(window);
        // The handler refers to local variables of this loop and must be gone before they are.
        test_double_on_key_wait(nullptr);
        EXPECT_EQ(list.current_item, c.current);
        EXPECT_EQ(list.top_item, c.top);
        EXPECT_EQ(tones_sounded(), 0u);
        for (int r = 4; r <= 22; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            // With item 1 at the top, the changed item 5 is on row 8 and must still show its old
            // text there. In the second case item 10 is on row 9, below top item 5.
            EXPECT_EQ(test_double_text_at(r, 3, 76),
                      padded(table->texts[static_cast<size_t>(c.top + r - 4)], 76));
            // The item that had the highlight is plain on its new row.
            EXPECT_EQ(moved.attr(r, 3), r == 4 + c.current - c.top ? highlight_attr : item_attr);
        }
    }
}

TEST_F(WindowEngine, ItemsAreSuppliedLateAPageOrAnItemAtATime) {
    supplier_texts.clear();
    // The texts, the table and the recorded calls are at file level and outlast a test, so they
    // are set back here. All entries must be null at the start, or the engine would find nothing
    // to ask for.
    for (int k = 0; k < 30; ++k) {
        supplier_texts.push_back("Supplied " + std::to_string(k));
        supplied[k] = nullptr;
    }
    supplier_calls.clear();
    list = class_list();
    list.item_count = 30;
    list.items = supplied;
    window = full_window(class_title, class_keys, 1, &list);
    input_script run({key_end, key_home, 's', key_esc});
    win_run(window, supply);
    // The search steps back over item 5, which stays empty: it starts no
    // "S", so the first S item found is 6.
    const std::vector<std::pair<int, int>> expected = {{0, 18}, {5, 18}, {19, 29}, {5, 18}, {5, 5}};
    EXPECT_EQ(list.current_item, 6);
    EXPECT_EQ(supplier_calls, expected);
    EXPECT_EQ(run.shots.at(0).text(4, 3, 11), "Supplied 0 ");
    // Item 5 is on row 9, since item 0 is on row 4. An item that was not supplied is drawn as 76
    // blanks.
    EXPECT_EQ(run.shots.at(0).text(9, 3, 76), std::string(76, ' '));
    EXPECT_EQ(run.shots.at(1).text(22, 3, 11), "Supplied 29");
}

// Each case contains exactly one Down, so item 1 is the current one at the end. The field marked
// is the expected return value of win_run.
struct mark_case {
    const char* name;
    bool monochrome;
    std::vector<uint16_t> keys;
    bool marked;
    uint8_t item0;   // attribute of item 0, not current
    uint8_t current; // attribute of item 1, current
};

TEST_F(WindowEngine, MarksAndTheirHighlights) {
    // clang-format off
    const std::vector<mark_case> cases = {
        {"colour: Ins, Down, Del", false, {key_ins, key_down, key_del}, true, 0x20, 0x04},
        {"colour: Down, Ins", false, {key_down, key_ins}, true, item_attr, 0x02},
        {"colour: Ins twice", false, {key_down, key_ins, key_ins}, false, item_attr,
         highlight_attr},
        {"colour: Del then Ins", false, {key_down, key_del, key_ins}, true, item_attr, 0x02},
        {"mode 7: Ins, Down, Del", true, {key_ins, key_down, key_del}, true, 0x0F, 0x89},
        {"mode 7: Down, Ins", true, {key_down, key_ins}, true, 0x07, 0x8F},
    };
    // clang-format on
    for (const mark_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is installed here and not by SetUp, because each case chooses between colour
        // and mode 7. The screen state is global and would otherwise keep what it learned from the
        // case before.
        test_double_install({.monochrome = c.monochrome});
        screen_state = screen_state_fields{};
        item_table items(5);
        // One byte per item, zero for no mark. The caller owns the array and the list writes to
        // it.
        uint8_t marks[5] = {};
        list = class_list();
        list.refused_scans = "";
        list.item_count = 5;
        list.items = items.items.data();
        list.marks = marks;
        window = full_window(class_title, class_keys, 1, &list);
        std::vector<uint16_t> keys = c.keys;
        keys.push_back(key_esc);
        input_script run(typed(keys));
        // The value depends on the marks standing at the end: Ins typed twice leaves none and
        // gives false, even though the list has a marks array.
        EXPECT_EQ(win_run(window), c.marked);
        const screen_shot& s = run.before_last();
        EXPECT_EQ(s.attr(4, 3), c.item0);
        EXPECT_EQ(s.attr(5, 3), c.current);
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

// Without a marks array there is nowhere to store a mark, so each of the two keys is refused with
// a beep.
TEST_F(WindowEngine, InsAndDelWithoutMarksBeep) {
    run_class(5, {key_ins, key_del});
    EXPECT_EQ(tones_sounded(), 2u);
}

TEST_F(WindowEngine, AKeyAfterABeepIsDiscardedWithTheOthersPending) {
    table = std::make_unique<item_table>(10);
    list = class_list();
    list.item_count = 10;
    list.items = table->items.data();
    window = full_window(class_title, class_keys, 1, &list);
    int waits = 0;
    // Type-ahead is what matters here: the Downs must already be pending when Up beeps. Esc is
    // pushed at each wait, so the run still ends if the beep discards the first one.
    test_double_on_key_wait([&waits] {
        if (waits++ == 0) {
            // Up at the top beeps; the Downs typed ahead behind it are dropped.
            test_double_type_ahead(key_up);
            test_double_type_ahead(key_down);
            test_double_type_ahead(key_down);
        }
        test_double_push_key(key_esc);
    });
    win_run(window);
    test_double_on_key_wait(nullptr);
    EXPECT_EQ(tones_sounded(), 1u);
    // Had the two Downs been kept, the highlight would be on item 2.
    EXPECT_EQ(list.current_item, 0);
    EXPECT_EQ(list.result, 27);
}

TEST_F(WindowEngine, F1ShowsTheHelpFileUntilEsc) {
    testing_support::temp_dir dir;
    const std::string present = (dir.path() / "ROSTVIEW.HLP").string();
    {
        // The inner block closes the stream, so the text is on disk before the help opens the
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
    // The box comes up only with a help record whose file can be read. Otherwise F1 beeps once and
    // the list goes on. The two tones of the first case match the two keys in the box that are not
    // Esc.
    const std::vector<help_case> cases = {
        {"help file", present.c_str(), true, true, 2, true},
        {"missing help file", missing.c_str(), true, true, 1, false},
        {"no help record", present.c_str(), false, true, 1, false},
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<uint8_t> area(5120);
        // The window gets only a pointer to this record, so the record and its area must live
        // until win_run returns.
        HelpRecord help{c.file, '^', area};
        table = std::make_unique<item_table>(5);
        list = class_list();
        list.item_count = 5;
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        window.help = c.record ? &help : nullptr;
        // With a box up: two keys that are not Esc, then Esc closes it.
        std::vector<uint16_t> keys = {key_f1};
        // The extra keys are added only when a box comes up. Without one, they would reach the
        // list itself and Esc would end the run too early.
        if (c.box) {
            keys.insert(keys.end(), {'x', key_down, key_esc});
        }
        keys.insert(keys.end(), {key_down, key_esc});
        input_script run(typed(keys));
        win_run(window);
        EXPECT_EQ(tones_sounded(), c.tones);
        // Keys read in the box do not move the list; the Down after it does.
        EXPECT_EQ(list.current_item, 1);
        EXPECT_EQ(list.result, 27);
        const screen_shot& before = run.shots.at(0);
        const screen_shot& after = run.before_last();
        if (c.box) {
            // Shot 1 is taken when the program waits for the key after F1, so the box is on the
            // screen.
            const screen_shot& box = run.shots.at(1);
            bool found = false;
            for (int r = 1; r <= 25 && !found; ++r) {
                const size_t at = box.rows[r - 1].find("Listhelp");
                if (at != std::string::npos) {
                    found = true;
                    // The position found counts from 0 and screen columns from 1.
                    EXPECT_EQ(box.attr(r, static_cast<int>(at) + 1), 0x20);
                }
            }
            EXPECT_TRUE(found);
        }
        // Closing the box gives the screen back; only the highlight moved.
        for (int r = 1; r <= 25; ++r) {
            // Rows 4 and 5 hold the two items the highlight moves between, and rows 3 and 23 are
            // the frame lines with indicators and position text. The last Down may change these,
            // so they are left out.
            if (r != 4 && r != 5 && r != 23 && r != 3) {
                EXPECT_EQ(after.rows[r - 1], before.rows[r - 1]) << "row " << r;
            }
        }
    }
}

TEST_F(WindowEngine, AViewOnlyListScrollsItsView) {
    struct view_case {
        const char* name;
        std::vector<uint16_t> keys;
        int top;
        bool home_pgup;
        bool end_pgdn;
        size_t tones;
    };
    // PgDn and End stop at different places. PgDn moves a whole page of 19, to top item 19, with
    // the last 11 items and blank rows below them. End fills the page and stops at 30 - 19 = 11.
    // In both, item 29 is in view, so "End PgDn" disappears and the same key again beeps.
    const std::vector<view_case> cases = {
        {"start", {}, 0, false, true, 0},
        {"Down scrolls one line", {key_down}, 1, true, true, 0},
        {"Up at the top beeps", {key_up}, 0, false, true, 1},
        {"PgDn", {key_pgdn}, 19, true, false, 0},
        {"PgDn at the last page beeps", {key_pgdn, key_pgdn}, 19, true, false, 1},
        {"End", {key_end}, 11, true, false, 0},
        {"End then Home", {key_end, key_home}, 0, false, true, 0},
        {"End twice beeps", {key_end, key_end}, 11, true, false, 1},
        {"PgDn PgUp", {key_pgdn, key_pgup}, 0, false, true, 0},
        {"typing beeps", {'a'}, 0, false, true, 1},
    };
    for (const view_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        table = std::make_unique<item_table>(30);
        list = class_list();
        list.item_count = 30;
        list.items = table->items.data();
        // A current item of -1 makes the list view only: keys move top_item, and -1 must still be
        // there at the end.
        list.current_item = -1;
        window = full_window(class_title, class_keys, 1, &list);
        std::vector<uint16_t> keys = c.keys;
        keys.push_back(key_esc);
        input_script run(typed(keys));
        win_run(window);
        EXPECT_EQ(list.current_item, -1);
        EXPECT_EQ(list.top_item, c.top);
        EXPECT_EQ(tones_sounded(), c.tones);
        EXPECT_EQ(test_double_text_at(3, 70, 9), c.home_pgup ? "Home\xC4PgUp" : c4(9));
        EXPECT_EQ(test_double_text_at(23, 71, 8), c.end_pgdn ? "End\xC4PgDn" : c4(8));
        const screen_shot& s = run.before_last();
        for (int r = 4; r <= 22; ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            // With top item 19, row 14 shows item 29 and row 15 would show item 30, which does not
            // exist; from there on the rows must be blank.
            const int item = c.top + r - 4;
            EXPECT_EQ(s.text(r, 3, 76),
                      item < 30 ? padded(table->texts[item], 76) : std::string(76, ' '));
            EXPECT_NE(s.attr(r, 3), highlight_attr);
        }
        // No position line.
        EXPECT_EQ(test_double_text_at(23, 3, 20), c4(20));
    }
}

} // namespace

// Each list's frame shows its own indicators: the students list keeps its
// "PgDn" when the window is run again with the programs list active, whose
// own flags had "PgDn" shown already.
TEST_F(TwoLists, EachFrameShowsItsOwnIndicatorsWhenTheOtherListIsActive) {
    // With 25 items on 19 rows, both lists have more below the page, so both frames need the
    // indicator.
    students.item_count = 25;
    programs.item_count = 25;
    {
        // This run only serves to make the programs the active list; its script is gone before the
        // next one is set up.
        input_script run({key_right, key_esc});
        win_run(members);
    }
    // If the second run started in the students, it would not show what this test is about, so
    // there is no point in going on.
    ASSERT_EQ(members.current_list, 2);
    input_script again({key_esc});
    win_run(members);
    const screen_shot& start = again.shots.at(0);
    EXPECT_EQ(start.text(23, 32, 8), "End\xC4PgDn");
    EXPECT_EQ(start.text(23, 71, 8), "End\xC4PgDn");
}
