/*
 * Drives the class list and the members screen with scripted keys and compares the virtual
 * terminal with expected rows, boxes, colours and tones. A test writes class folders, fills the
 * catalogue with load_classes and then browses. Element n of seen_screens and seen_boxes is what
 * stood there when key n was awaited, so the effect of a key shows in element n + 1. A call of
 * browse_classes ends with Esc on the class screen, but also when the members screen is left, so
 * some tests call it again. The catalogue and the highlighted class carry over between such calls.
 */
#include "tests/rostview/browse_fixture.h"

#include "tests/rostview/box_reader.h"

#include "lib/screen/keyboard.h"
#include "rostview/browse.h"
#include "rostview/members.h"

#include <gmock/gmock.h>

namespace {

using rostview_testing::browse_screens;
using rostview_testing::expect_rows;
using rostview_testing::picture;
using rostview_testing::program_line;
using rostview_testing::student_record;
using rostview_testing::utf8;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// Takes a string rather than a char because a frame glyph such as "═" is several bytes long in
// UTF-8; n counts glyphs, not bytes.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Row 1 to 25 of a full-screen window, the rows between its frame lines
// given as what stands between the two side borders.
std::vector<std::string> framed(const std::vector<std::string>& inner) {
    // Two frame lines are added, so `inner` must hold 23 rows to match the 25 that picture
    // returns. A wrong number is reported by the size check in expect_rows.
    std::vector<std::string> rows{"╔" + repeat("═", 78) + "╗"};
    for (const auto& row : inner)
        rows.push_back("║" + row + "║");
    rows.push_back("╚" + repeat("═", 78) + "╝");
    return rows;
}

// Row `row` of a screen text as its code page 437 cells.
std::string cell_row(const std::string& screen_text, int row) {
    // Steps over row - 1 line feeds, so the text must have at least `row` rows. The result has one
    // byte per cell, which lets callers turn a column into an index: column c is at c - 1. In
    // UTF-8 the frame glyphs would shift everything after them.
    std::size_t start = 0;
    for (int r = 1; r < row; ++r)
        start = screen_text.find('\n', start) + 1;
    // In the last row no line feed is found; the count is then huge and substr stops at the end of
    // the text.
    return screen_text.substr(start, screen_text.find('\n', start) - start);
}

std::string pad(const std::string& text, int width) {
    // The text must not be longer than the width, since the unsigned subtraction would wrap. Bytes
    // are counted, so frame glyphs are added outside of pad.
    return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

class BrowseScreens : public browse_screens {
  protected:
    // Two classes, sorted as "algebra I" before "Biology"; Algebra has two
    // students and two programs, Biology one of each.
    void two_classes() {
        // Written in the opposite of the expected order, as are the students and programs of the
        // other class, so that an unsorted list would be noticed.
        make_class("KVX2", "Biology", {student_record("Young, Ann", "AYOUNG")},
                   {program_line("Cells", "CELL1")});
        // The line "; menu" is no program line and must not turn up in the list, which has two
        // entries.
        make_class(
            "KVX1", "algebra I",
            {student_record("Smith, Tom", "TSMITH"), student_record("Adams, Eve", "EADAMS")},
            {"; menu", program_line("Word Processing", "WP51"), program_line("Fractions", "FRAC")});
        ASSERT_EQ(load_classes("T1"), 2);
    }
};

// The key lines and leave sets that the screens derive from their key tables
// are the ones the class browser documents for its lists.
TEST(BrowseKeys, TheKeyTablesGiveTheDocumentedLinesAndSets) {
    // A key set is compared as a string of codes. "\x1B" is the character of Esc; function keys
    // have no character and are known by their scan codes, 44h ('D') for F10 and 3Dh ('=') for F3.
    // F1 is in the key line but in neither set, because help opens over the list without ending
    // it.
    struct screen_case {
        const char* name;
        fixed_text<80> line;
        key_set leave_chars, leave_scans;
        std::string_view documented_line, documented_chars, documented_scans;
    };
    const screen_case cases[] = {
        {"class screen", key_line_of(class_screen_keys), leave_chars_of(class_screen_keys),
         leave_scans_of(class_screen_keys),
         "[F1]=Help  [F3]=Print  [F10]=Investigate Highlighted  [Esc]=Exit", "\x1B", "D="},
        {"members screen", key_line_of(members_screen_keys), leave_chars_of(members_screen_keys),
         leave_scans_of(members_screen_keys), "[F1]=Help  [F3]=Print/Save  [Esc]=Exit", "\x1B",
         "="},
    };
    for (const screen_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.line.view(), c.documented_line);
        EXPECT_EQ(c.leave_chars.view(), c.documented_chars);
        EXPECT_EQ(c.leave_scans.view(), c.documented_scans);
    }
}

// Every key that ends a list of a browse screen has its own action: none
// falls through to another key's.
TEST(BrowseKeys, EveryLeaveKeyHasItsAction) {
    // The key goes through key_value and int16_t to get the form in which action_of takes it.
    // Comparing with the entry's own action catches two entries that share a key value, as the
    // later one would get the action of the earlier.
    for (const auto& entry : class_screen_keys) {
        SCOPED_TRACE(entry.label);
        EXPECT_EQ(action_of(class_screen_keys, static_cast<int16_t>(key_value(entry.key))),
                  entry.action);
    }
    // A key outside the table has no action at all, rather than a default one.
    EXPECT_EQ(action_of(class_screen_keys, static_cast<int16_t>(key_value(key_f2))), std::nullopt);
}

TEST_F(BrowseScreens, ClassScreenRows) {
    two_classes();
    browse({key_esc});
    ASSERT_EQ(seen_screens.size(), 1u);
    // The title has 38 characters, so 20 blanks centre it in the 78 columns between the borders;
    // the key line has 64 and gets 7.
    std::vector<std::string> inner{
        pad(std::string(20, ' ') + "List Classes/Students/Programs Utility", 78),
        "┌Current Classes" + repeat("─", 61) + "┐",
        "│" + pad("algebra I", 76) + "│",
        "│" + pad("Biology", 76) + "│",
    };
    // The list has 19 item rows, screen rows 4 to 22; two are taken by the classes.
    for (int i = 0; i < 17; ++i)
        inner.push_back("│" + std::string(76, ' ') + "│");
    // The bottom line adds up to the full width: corner, 23 characters of position, 45 + 3 + 5 and
    // the other corner make 78.
    inner.push_back("└Highlighted Item 1 of 2" + repeat("─", 45) + "End" + repeat("─", 5) + "┘");
    inner.push_back(pad(std::string(7, ' ') +
                            "[F1]=Help  [F3]=Print  [F10]=Investigate Highlighted  [Esc]=Exit",
                        78));
    expect_rows(picture(seen_screens[0]), framed(inner));
    EXPECT_TRUE(browse_state.exit_requested);
}

TEST_F(BrowseScreens, ClassScreenColours) {
    two_classes();
    answer_key_waits({});
    // Colours are checked inside the key wait, while the screen is up, because seen_screens keeps
    // text without attributes. The handler must push a key itself, or the wait would not end. In
    // an attribute the high digit is the background and the low digit the text colour: 17h is grey
    // on blue, 1Fh white on blue.
    test_double_on_key_wait([] {
        EXPECT_EQ(test_double_attr(1, 1), 0x17);   // window frame
        EXPECT_EQ(test_double_attr(2, 30), 0x17);  // title
        EXPECT_EQ(test_double_attr(3, 3), 0x1F);   // list title, bright
        EXPECT_EQ(test_double_attr(4, 3), 0x07);   // highlight bar
        EXPECT_EQ(test_double_attr(5, 3), 0x17);   // other items
        EXPECT_EQ(test_double_attr(10, 40), 0x17); // empty rows
        test_double_push_key(key_esc);
    });
    browse_classes(catalogue.class_count, "T1");
}

TEST_F(BrowseScreens, MembersScreenRowsAfterF10) {
    two_classes();
    // Read before the screens run, so that the difference at the end includes the time of the wait
    // box.
    const uint32_t before = test_double_ticks();
    type_keys({key_f10, key_esc});
    browse_classes(catalogue.class_count, "T1");
    ASSERT_EQ(seen_screens.size(), 2u);
    EXPECT_FALSE(browse_state.exit_requested)
        << "Esc on the members screen goes back to the class screen";

    // Each list is 39 columns wide with its borders, 37 inside. A student row fills them exactly:
    // the name padded to 25, then the ID padded to 10 in parentheses.
    std::vector<std::string> inner{
        pad(std::string(22, ' ') + "Students and Programs in algebra I", 78),
        "┌Students" + repeat("─", 29) + "┐┌Programs" + repeat("─", 29) + "┐",
        "│" + pad("Adams, Eve               (EADAMS    )", 37) + "││" + pad("Fractions", 37) + "│",
        "│" + pad("Smith, Tom               (TSMITH    )", 37) + "││" + pad("Word Processing", 37) +
            "│",
    };
    for (int i = 0; i < 17; ++i)
        inner.push_back("│" + std::string(37, ' ') + "││" + std::string(37, ' ') + "│");
    // Both lists hold two entries and so end in the same line: 1 + 23 + 6 + 3 + 5 + 1 = 39
    // columns.
    const std::string bottom =
        "└Highlighted Item 1 of 2" + repeat("─", 6) + "End" + repeat("─", 5) + "┘";
    inner.push_back(bottom + bottom);
    inner.push_back(pad(std::string(20, ' ') + "[F1]=Help  [F3]=Print/Save  [Esc]=Exit", 78));
    expect_rows(picture(seen_screens[1]), framed(inner));
    // The wait box of F10 stayed up at least 18 ticks; Esc released the
    // class's tables.
    EXPECT_GE(test_double_ticks() - before, 18u);
    EXPECT_EQ(members.student_count, 0);
    EXPECT_EQ(members.program_count, 0);
}

// The attributes of the first item row of the left and the right list at
// each key wait: 07h where the highlight bar stands.
class ListHighlights : public BrowseScreens {
  protected:
    // Takes the place of type_keys: attributes are noted at each key wait, and seen_screens and
    // seen_boxes stay empty. Column 3 is the first item cell of the left list and column 42 that
    // of the right. On the class screen a single list spans both columns, so the two values agree
    // there.
    void type_keys_noting_highlights(const std::vector<uint16_t>& keys) {
        script.emplace(typed(keys), [this] {
            highlights.emplace_back(test_double_attr(4, 3), test_double_attr(4, 42));
            second_row.push_back(test_double_attr(5, 3));
        });
    }
    using attrs = std::pair<uint8_t, uint8_t>;
    std::vector<attrs> highlights;
    // Row 5 holds the second item, which on the class screen of two_classes is Biology.
    std::vector<uint8_t> second_row;
};

TEST_F(ListHighlights, TheClassScreenComesBackWithTheInvestigatedClassHighlighted) {
    two_classes();
    // The first call uses three keys and ends with the Esc on the members screen. The last Esc is
    // left for the second call, whose class screen is wait 3.
    type_keys_noting_highlights({key_down, key_f10, key_esc, key_esc});
    browse_classes(catalogue.class_count, "T1");
    // Nothing has been drawn since the first call returned, so the members screen can still be
    // read from the terminal.
    EXPECT_THAT(picture(test_double_text())[1], HasSubstr("Students and Programs in Biology"));
    browse_classes(catalogue.class_count, "T1");
    ASSERT_EQ(second_row.size(), 4u);
    EXPECT_EQ(second_row[3], 0x07) << "Biology highlighted again";
    EXPECT_TRUE(browse_state.exit_requested);
}

TEST_F(ListHighlights, LeftAndRightMoveTheKeyboardAndTheNextClassKeepsIt) {
    two_classes();
    // Waits 0, 5 and 6 are on the class screen. At 6 the bar has gone down to Biology, so row 4
    // shows 17h in both columns. Waits 1 and 2 are equal because Left had nowhere to go, 3 and 4
    // because Right had nowhere to go. Wait 7 finds the bar in the right list, where the first
    // class left it.
    type_keys_noting_highlights(
        {key_f10, key_left, key_right, key_right, key_esc, key_down, key_f10, key_left, key_esc});
    browse_classes(catalogue.class_count, "T1");
    browse_classes(catalogue.class_count, "T1");
    // Class screen; students (Left beeps); programs (Right beeps); the next
    // class starts in programs, Left goes back to students.
    EXPECT_THAT(highlights, ElementsAre(attrs{0x07, 0x07}, attrs{0x07, 0x17}, attrs{0x07, 0x17},
                                        attrs{0x17, 0x07}, attrs{0x17, 0x07}, attrs{0x07, 0x07},
                                        attrs{0x17, 0x17}, attrs{0x17, 0x07}, attrs{0x07, 0x17}));
    ASSERT_EQ(test_double_tones().size(), 2u);
    EXPECT_EQ(test_double_tones()[0].frequency, 300u);
    EXPECT_EQ(test_double_tones()[0].ticks, 4u);
}

TEST_F(BrowseScreens, EnterInsAndDelBeep) {
    two_classes();
    // Three refused keys on each screen make six tones. Eight waits for eight keys show that none
    // of the refused keys left its screen.
    browse({key_enter, key_ins, key_del, key_f10, key_enter, key_ins, key_del, key_esc});
    EXPECT_EQ(test_double_tones().size(), 6u);
    EXPECT_EQ(seen_screens.size(), 8u);
}

TEST_F(BrowseScreens, EmptyClassBoxesCloseOnlyOnEscWithoutATone) {
    struct empty_case {
        std::string description;
        bool students;
        bool programs;
        const char* text;
    };
    // The descriptions begin with A, B and C so that the sorted catalogue has the order of this
    // table, and case i is class i.
    const std::vector<empty_case> cases = {
        {"A: empty", false, false, "There are no students or programs in this class at this time."},
        {"B: no programs", true, false, "There are no programs in this class at this time."},
        {"C: no students", false, true, "There are no students in this class at this time."},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        // Without students no user file is written. The menu file does exist in each case and
        // merely has no program line, so the box for a missing file stays out of this test.
        make_class("KVX" + std::to_string(i), c.description,
                   c.students ? std::vector{student_record("Young, Ann", "AYOUNG")}
                              : std::vector<std::string>{},
                   {"; menu", c.programs ? program_line("Cells", "CELL1") : "; none"});
    }
    ASSERT_EQ(load_classes("T1"), 3);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.text);
        // Each browse adds to both lists; they are emptied so that index 0 is the F10 of this
        // round.
        seen_screens.clear();
        seen_boxes.clear();
        test_double_install();
        browse({key_f10, 'x', key_enter, key_esc, key_esc});
        ASSERT_EQ(seen_screens.size(), 5u);
        // Waits 1 to 3 belong to 'x', Enter and the first Esc. All three find the box still up, so
        // the first two keys did not close it.
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(seen_boxes[k], std::string(c.text) + " [Esc] = Continue") << "key " << k;
        EXPECT_EQ(seen_boxes[4], "");
        EXPECT_THAT(seen_screens[4], HasSubstr("Students and Programs in " + c.description));
        EXPECT_TRUE(test_double_tones().empty()) << "x and Enter are dropped without a tone";
        // An empty list shows no highlight and no position line.
        const std::string bottom = cell_row(seen_screens[4], 23);
        // The cells count from 0: index 2 is column 3, just inside the left list, and index 41 is
        // column 42 in the right one. Each list with an entry has one, hence "1 of 1"; for an
        // empty list the comparison must be false.
        EXPECT_EQ(bottom.substr(2, 23) == "Highlighted Item 1 of 1", c.students);
        EXPECT_EQ(bottom.substr(41, 23) == "Highlighted Item 1 of 1", c.programs);
        // Moves the highlight to the next class, where the F10 of the next round finds it.
        browse({key_down, key_esc});
    }
}

TEST_F(BrowseScreens, NothingToPrintOnAnEmptyList) {
    make_class("KVX1", "Lab", {}, {program_line("Cells", "CELL1")});
    ASSERT_EQ(load_classes("T1"), 1);
    // The first Esc closes the box about missing students. F3 then acts on the student list, which
    // has the keyboard at the start, although the class does have a program.
    browse({key_f10, key_esc, key_f3, 'q', key_esc});
    ASSERT_EQ(seen_screens.size(), 5u);
    EXPECT_EQ(seen_boxes[3], "Nothing to Print/Save [Esc]=Continue");
    EXPECT_EQ(seen_boxes[4], "") << "any key closes it";
    EXPECT_THAT(seen_screens[4], HasSubstr("Students and Programs in Lab"));
}

TEST_F(BrowseScreens, MembersTitleIsCutTo79) {
    const std::string description = std::string(30, 'a') + std::string(30, 'b');
    make_class("KVX1", description, {student_record("Young, Ann", "AYOUNG")},
               {program_line("Cells", "C1")});
    ASSERT_EQ(load_classes("T1"), 1);
    browse({key_f10, key_esc, key_esc});
    // The fixed words take 25 of the 78 columns between the borders, leaving 53 for the
    // description: its 30 'a' and 23 of its 'b'.
    const std::string title = "Students and Programs in " + description.substr(0, 53);
    EXPECT_EQ(picture(seen_screens[1])[1], "║" + title + "║");
}

TEST_F(BrowseScreens, EachVisitReadsTheClassFilesAnew) {
    make_class("KVX1", "Lab", {student_record("Young, Ann", "AYOUNG")},
               {program_line("Cells", "C1")});
    ASSERT_EQ(load_classes("T1"), 1);
    browse({key_f10, key_esc});
    // The student file is replaced without another load_classes, so the new name can come only
    // from reading it again when the class is opened.
    write("Classes/T1/KVX1/KVX1.use", student_record("Zorn, Max", "MZORN"));
    browse({key_f10, key_esc, key_esc});
    // The first browse waits twice, so the second starts at element 2 and its members screen is
    // element 3.
    EXPECT_THAT(seen_screens[1], HasSubstr("Young, Ann"));
    EXPECT_THAT(seen_screens[3], HasSubstr("Zorn, Max"));
    EXPECT_THAT(seen_screens[3], Not(HasSubstr("Young, Ann")));
}

TEST_F(BrowseScreens, MissingMenuFileShowsNotFoundThenNoProgramsBox) {
    make_class("KVX1", "Lab", {student_record("Young, Ann", "AYOUNG")}, {}, false);
    ASSERT_EQ(load_classes("T1"), 1);
    // Each of the two boxes takes one Esc, first the missing file, then the empty program list;
    // the third Esc leaves the members screen.
    browse({key_f10, key_esc, key_esc, key_esc});
    ASSERT_EQ(seen_screens.size(), 4u);
    EXPECT_THAT(seen_boxes[1], HasSubstr("S.MNU, was not found."));
    EXPECT_EQ(seen_boxes[2], "There are no programs in this class at this time. [Esc] = Continue");
    EXPECT_THAT(seen_screens[3], HasSubstr("Young, Ann"));
}

TEST_F(BrowseScreens, F1ShowsTheHelpOfEachScreen) {
    two_classes();
    // Waits 1 and 2 are in the help of the class screen and wait 5 in that of the members screen.
    // 'x' is typed at wait 1 and must leave the box as it was.
    browse({key_f1, 'x', key_esc, key_f10, key_f1, key_esc, key_esc});
    ASSERT_EQ(seen_screens.size(), 7u);
    EXPECT_THAT(seen_boxes[1], HasSubstr("Your Classes"));
    EXPECT_EQ(seen_boxes[2], seen_boxes[1]) << "only Esc closes help";
    EXPECT_EQ(seen_boxes[3], "");
    EXPECT_EQ(seen_screens[3], seen_screens[0]) << "the screen under the help box is back";
    EXPECT_THAT(seen_boxes[5], HasSubstr("Students and Programs"));
    EXPECT_THAT(seen_boxes[5], HasSubstr("Left and Right move between the two lists"));
    EXPECT_EQ(seen_boxes[6], "");
    EXPECT_EQ(test_double_tones().size(), 1u) << "the 'x' in the help box";
}

TEST_F(BrowseScreens, F1WithoutHelpFileOnlyBeeps) {
    two_classes();
    // Removes the copy that SetUp put into the temporary current directory; the file in the source
    // tree is not touched.
    std::filesystem::remove(cwd.path() / classes_help_file);
    browse({key_f1, key_esc});
    ASSERT_EQ(seen_screens.size(), 2u);
    EXPECT_EQ(seen_screens[1], seen_screens[0]);
    EXPECT_EQ(test_double_tones().size(), 1u);
}

TEST_F(BrowseScreens, StudentReportLinesAreSortedByIdAndLeaveTheTablesAlone) {
    make_class("KVX1", "Lab",
               {student_record("Smith, Tom", "TSMITH"), student_record("Adams, Eve", "EADAMS"),
                student_record("Brown, Al", "abrown")},
               {program_line("Word Processing", "WP51"), program_line("Cells", "C1")});
    ASSERT_EQ(load_classes("T1"), 1);
    // The tables are filled directly, without a screen; 0 is the index of the only class in the
    // catalogue.
    load_students("T1", 0);
    load_programs("T1", 0);
    const std::vector<std::string> names_before(members.student_names.begin(),
                                                members.student_names.begin() + 3);
    text_table lines;
    // Lies beyond the three lines to come. It must be gone afterwards, as a report has to clear
    // what the table held before.
    lines[5] = "left over";
    ASSERT_EQ(student_report_lines(lines), 3);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 4),
                ElementsAre(pad("abrown", 17) + pad("Brown, Al", 25),
                            pad("EADAMS", 17) + pad("Adams, Eve", 25),
                            pad("TSMITH", 17) + pad("Smith, Tom", 25), ""));
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(
        std::vector<std::string>(members.student_names.begin(), members.student_names.begin() + 3),
        names_before);

    // The table still holds three student lines. Two programs are written, so the third entry must
    // come back empty.
    ASSERT_EQ(program_report_lines(lines), 2);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 3),
                ElementsAre(pad("C1", 14) + "Cells", pad("WP51", 14) + "Word Processing", ""));
}

} // namespace
