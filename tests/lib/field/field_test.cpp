// The field editor on the virtual workstation: text fields with their
// indicators and scrolling, insert and overwrite mode, choice rings, moving
// through a form, F1 help and the cursor shapes.
#include "lib/field/field.h"
#include "lib/screen/screen.h"
#include "lib/window/window.h"
#include "platform/terminal/test_double.h"
#include "tests/support/input_script.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Drives form_edit with scripted keys and mouse events on a terminal test double and compares
// buffers, drawn cells, colours, cursor and tones with expected values. The fixture resets the
// double, gives the inputs to an input_script and calls form_edit, which answers through its
// return value and through form_first and field_number, both updated in place. The script takes a
// picture of the screen at each wait for input, before it supplies the next one, so shots[n] shows
// the effect of the first n inputs. Table-driven tests run many cases in one fixture object and
// therefore call SetUp or reset again for each case.
constexpr int field_row = 9;
constexpr int field_column = 30;
constexpr char left_more = '\x11';
constexpr char right_more = '\x10';

// The characters 21h to 7Fh: every printable character but the blank.
std::string no_blank_allowed() {
    std::string s;
    // The counter is an int because a signed char can't go past 7Fh, so the condition would never
    // become false.
    for (int c = 0x21; c <= 0x7F; ++c) {
        s += static_cast<char>(c);
    }
    return s;
}

// Fields keep just a pointer to these characters, so both strings live at namespace scope and
// outlast every field that uses them.
const std::string allowed = no_blank_allowed();
const std::string allowed_with_blank = " " + no_blank_allowed();

// A text field with its own buffer.
struct text_field {
    // One byte longer than the capacity and filled with zeros, so a text that fills the field
    // still ends in a zero.
    std::vector<char> buffer;
    input_field field{};

    // The text must not be longer than the capacity, since it is copied unchecked. `chars` must
    // outlive the field, which stores its c_str(); a temporary string would leave `allowed`
    // dangling.
    text_field(int row, int width, int capacity, const std::string& text,
               const std::string& chars = allowed)
        : buffer(static_cast<size_t>(capacity) + 1, '\0') {
        // Copies no terminator; the zeros already in the buffer end the text.
        std::memcpy(buffer.data(), text.data(), text.size());
        field.row = static_cast<int16_t>(row);
        field.column = field_column;
        field.width = static_cast<int16_t>(width);
        field.max_length = static_cast<int16_t>(capacity);
        // Points into this object's own buffer. A copy of the object would still edit the buffer
        // of the original.
        field.text = buffer.data();
        field.allowed = chars.c_str();
        field.help_file = "";
    }
    std::string text() const { return buffer.data(); }
};

// The Print/Save dialog's choice ring on row 13: two fields of 18 cells,
// each the other's next and previous choice, with their own texts.
struct choice_ring {
    // 18 characters and the terminating zero, matching the width and max_length set below.
    char print_text[19] = " Print the Report ";
    char save_text[19] = "  Save to a File  ";
    input_field print{};
    input_field save{};

    choice_ring() {
        for (input_field* f : {&print, &save}) {
            f->row = 13;
            f->column = field_column;
            f->width = 18;
            f->max_length = 18;
            f->allowed = allowed.c_str();
        }
        print.text = print_text;
        save.text = save_text;
        // With two members, next and previous are the same field, so Right and Left both switch to
        // the other choice.
        print.next_choice = print.prev_choice = &save;
        save.next_choice = save.prev_choice = &print;
    }
    // The fields point at each other and at the text arrays inside this object, so a copy would
    // refer back to the original.
    choice_ring(const choice_ring&) = delete;
    choice_ring& operator=(const choice_ring&) = delete;
};

class FieldEditor : public ::testing::Test {
  protected:
    void SetUp() override { reset(false); }

    void reset(bool monochrome) {
        test_double_install({.monochrome = monochrome});
        // Screen state is global and would otherwise carry over from the case before.
        screen_state = screen_state_fields{};
        // Foreground 7 on background 1 is attribute 0x17, the colour the tests expect of a field
        // that isn't being edited.
        vid_set_attr(7, 1);
    }

    // Runs the form from `first` with the keys; the last key must end it.
    uint16_t run(input_field* first, std::vector<uint16_t> keys, int start_field = 1) {
        // The old script must go first. Its destructor clears the key-wait callback, so if it were
        // destroyed by the assignment below, after the new script had registered itself, the new
        // script would never be called.
        script.reset();
        script = std::make_unique<input_script>(typed(keys));
        form_first = first;
        field_number = start_field;
        // The two strings list the keys that end the form: plain characters, here Esc (1Bh), and
        // scan codes of extended keys, here F10 (44h). An extended key comes back with its scan
        // code in the high byte, so F10 returns 0x4400 and Esc 0x1B.
        return form_edit(form_first, field_number, "\x1B", "\x44", '[', ']', left_more, right_more,
                         '$', "MISSING.HLP", save_area);
    }

    // The same with keys and mouse events.
    uint16_t run_inputs(input_field* first, std::vector<script_input> inputs) {
        // Both scripts use the same single callback, so either one's destructor would cut off a
        // newer script. After this call `script` is null, and pictures are found in inputs_run.
        script.reset();
        inputs_run.reset();
        inputs_run = std::make_unique<input_script>(std::move(inputs));
        form_first = first;
        field_number = 1;
        return form_edit(form_first, field_number, "\x1B", "\x44", '[', ']', left_more, right_more,
                         '$', "MISSING.HLP", save_area);
    }

    // F1 needs this buffer; given an empty one, the editor beeps and opens no help box.
    std::vector<uint8_t> save_area = std::vector<uint8_t>(5120);
    std::unique_ptr<input_script> script;
    std::unique_ptr<input_script> inputs_run;
    // Passed to form_edit by reference. It changes when another choice of a ring in first place is
    // chosen, so tests read the chosen field from it.
    input_field* form_first = nullptr;
    int field_number = 0;
};

// The view is width + 2 characters long. Cursor columns are screen columns: with width 10, the
// cells are 30 to 39 and the right indicator is 40.
struct edit_case {
    const char* name;
    int width;
    int capacity;
    std::string initial;
    std::vector<uint16_t> keys; // Esc is appended
    std::string text;
    std::string view;  // left indicator, the cells, right indicator
    int cursor_column; // before Esc
    size_t tones;
    bool blank_allowed = false;
};

std::vector<uint16_t> typed(const std::string& s) {
    // Meant for ASCII: where char is signed, a byte above 7Fh would widen to FFxxh and look like
    // an extended key.
    return {s.begin(), s.end()};
}

// Takes the left operand by value and appends to that copy, so key lists can be joined inside the
// case tables.
std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Positions count from 1 and the view scrolls to keep the cursor visible. With 15 characters in a
// 10-cell field, End puts the cursor on position 16 and shows 7 to 16. Nine Lefts reach the first
// cell, position 7; the tenth scrolls to 6 to 15, "FGHIJKLMNO". When 21 letters go into capacity
// 20, the last is dropped without a tone and the cursor rests on the closing bracket, column 40.
TEST_F(FieldEditor, TextFieldKeys) {
    // The indicators are joined on as strings of their own. Written inside a literal, an escape
    // such as \x11 would swallow the hex letters after it, as in "\x11BCDEF".
    const std::string r = std::string(1, right_more);
    const std::string l = std::string(1, left_more);
    // clang-format off
    const std::vector<edit_case> cases = {
        {"10/10 full: End goes onto the right indicator", 10, 10, "ABCDEFGHIJ", {key_end},
         "ABCDEFGHIJ", "[ABCDEFGHIJ]", 40, 0},
        {"10/10 full: typing on the indicator does nothing", 10, 10, "ABCDEFGHIJ", {key_end, 'X'},
         "ABCDEFGHIJ", "[ABCDEFGHIJ]", 40, 0},
        {"10/10 full: Backspace there deletes the tenth", 10, 10, "ABCDEFGHIJ",
         {key_end, 'X', key_backspace}, "ABCDEFGHI", "[ABCDEFGHI ]", 39, 0},
        {"10/20 empty shows right-more", 10, 20, "", {}, "", "[          " + r, 30, 0},
        {"10/20: the tenth character scrolls", 10, 20, "", typed("ABCDEFGHIJ"), "ABCDEFGHIJ",
         l + "BCDEFGHIJ " + r, 39, 0},
        {"10/20: Home brings back the bracket", 10, 20, "",
         typed("ABCDEFGHIJ") + std::vector<uint16_t>{key_home}, "ABCDEFGHIJ", "[ABCDEFGHIJ" + r,
         30, 0},
        {"10/20 holding 10: End scrolls to 2..11", 10, 20, "ABCDEFGHIJ", {key_end}, "ABCDEFGHIJ",
         l + "BCDEFGHIJ " + r, 39, 0},
        {"10/20 filled to 20: the last one moves onto the bracket", 10, 20, "",
         typed("ABCDEFGHIJKLMNOPQRSTU"), "ABCDEFGHIJKLMNOPQRST", l + "KLMNOPQRST]", 40, 0},
        {"overwrite the last character, End, type", 10, 20, "ABC",
         {key_right, key_right, 'Z', key_end, 'Q'}, "ABZQ", "[ABZQ      " + r, 34, 0},
        {"insert into a full buffer loses the last", 10, 10, "ABCDEFGHIJ", {key_ins, 'X'},
         "XABCDEFGHI", "[XABCDEFGHI]", 31, 0},
        {"insert on the last cell scrolls", 10, 20, "ABCDEFGHI", {key_end, key_ins, 'X'},
         "ABCDEFGHIX", l + "BCDEFGHIX " + r, 39, 0},
        {"insert in the middle", 10, 20, "ABCD", {key_right, key_ins, 'X'}, "AXBCD",
         "[AXBCD     " + r, 32, 0},
        {"overwrite from the start", 10, 10, "ABCDEFGHIJ", {'Z'}, "ZBCDEFGHIJ", "[ZBCDEFGHIJ]", 31,
         0},
        {"Del at the end does nothing", 10, 20, "ABC", {key_end, key_del}, "ABC",
         "[ABC       " + r, 33, 0},
        {"Del in the middle", 10, 20, "ABCDEF", {key_right, key_right, key_del}, "ABDEF",
         "[ABDEF     " + r, 32, 0},
        {"Backspace at position 1 beeps", 10, 20, "ABC", {key_backspace}, "ABC",
         "[ABC       " + r, 30, 1},
        {"Backspace after the text", 10, 20, "ABC", {key_end, key_backspace}, "AB",
         "[AB        " + r, 32, 0},
        {"Right at the end without blanks beeps", 10, 20, "ABC", {key_end, key_right}, "ABC",
         "[ABC       " + r, 33, 1},
        {"Right at the end with blanks extends", 10, 20, "ABC", {key_end, key_right, 'x'},
         "ABC x", "[ABC x     " + r, 35, 0, true},
        {"a blank outside the allowed set beeps", 10, 20, "AB", {' '}, "AB", "[AB        " + r, 30,
         1},
        {"Left at position 1 does nothing", 10, 20, "AB", {key_left}, "AB", "[AB        " + r, 30,
         0},
        {"Left scrolls back from a scrolled view", 10, 20, "ABCDEFGHIJKLMNO",
         std::vector<uint16_t>{key_end} + std::vector<uint16_t>(10, key_left),
         "ABCDEFGHIJKLMNO", l + "FGHIJKLMNO" + r, 30, 0},
        {"Backspace on the first cell of a scrolled view", 10, 20, "ABCDEFGHIJKLMNO",
         std::vector<uint16_t>{key_end} + std::vector<uint16_t>(9, key_left) +
             std::vector<uint16_t>{key_backspace},
         "ABCDEGHIJKLMNO", l + "GHIJKLMNO " + r, 30, 0},
        {"Home on a scrolled view", 10, 20, "ABCDEFGHIJKLMNO", {key_end, key_home},
         "ABCDEFGHIJKLMNO", "[ABCDEFGHIJ" + r, 30, 0},
        {"a key with scan code 85h is refused", 10, 20, "AB", {0x8500, 0x8600}, "AB",
         "[AB        " + r, 30, 2},
        {"other extended keys beep", 10, 20, "AB", {key_pgdn, key_f3}, "AB", "[AB        " + r,
         30, 2},
    };
    // clang-format on
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Both arms are lvalues of the same type, so the reference binds to one of the global
        // strings and not to a temporary.
        text_field f(field_row, c.width, c.capacity, c.initial,
                     c.blank_allowed ? allowed_with_blank : allowed);
        EXPECT_EQ(run(&f.field, c.keys + std::vector<uint16_t>{key_esc}), 0x1B);
        EXPECT_EQ(f.text(), c.text);
        // Starts one column before the cells and takes two more than the width, to include both
        // indicators.
        EXPECT_EQ(script->before_last().text(field_row, field_column - 1, c.width + 2), c.view);
        EXPECT_EQ(script->before_last().cursor.column, c.cursor_column);
        EXPECT_EQ(script->before_last().cursor.row, field_row);
        EXPECT_EQ(tones_sounded(), c.tones);
        // Left, the field shows its text from position 1 again.
        EXPECT_EQ(test_double_text_at(field_row, field_column, std::min(c.width, 10)),
                  (c.text + std::string(10, ' ')).substr(0, std::min(c.width, 10)));
    }
}

TEST_F(FieldEditor, F10EndsTheFormWithItsKeyValue) {
    // Typing starts in overwrite mode at position 1, so the five characters of "x.txt" replace
    // both characters of "H:".
    text_field f(field_row, 38, 38, "H:");
    EXPECT_EQ(run(&f.field, typed("x.txt") + std::vector<uint16_t>{key_f10}), 0x4400);
    EXPECT_EQ(f.text(), "x.txt");
    EXPECT_EQ(field_number, 1);
}

TEST_F(FieldEditor, ChoiceRingOfTwo) {
    struct choice_case {
        const char* name;
        std::vector<uint16_t> keys;
        // Selects the field that form_first must point to at the end and whose text must be on the
        // screen.
        bool save_chosen;
        size_t tones;
    };
    // clang-format off
    const std::vector<choice_case> cases = {
        {"nothing", {}, false, 0},
        {"Right", {key_right}, true, 0},
        {"Right twice", {key_right, key_right}, false, 0},
        {"Left", {key_left}, true, 0},
        {"letters and editing keys beep",
         {'a', key_home, key_end, key_ins, key_del, key_backspace}, false, 6},
        {"Tab stays in the only field",
         {key_right, key_tab, key_enter, key_down, key_shift_tab}, true, 0},
    };
    // clang-format on
    for (const choice_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        choice_ring ring;
        input_field& print = ring.print;
        input_field& save = ring.save;
        // Both choices occupy the same cells, and F1 would ask for the help of whichever one is
        // current.
        print.help_file = save.help_file = "";
        EXPECT_EQ(run(&print, c.keys + std::vector<uint16_t>{key_f10}), 0x4400);
        input_field* expected = c.save_chosen ? &save : &print;
        EXPECT_EQ(form_first, expected);
        // Column 29 and 20 cells: the 18 cells of the choice between its brackets.
        EXPECT_EQ(script->before_last().text(13, 29, 20), "[" + std::string(expected->text) + "]");
        EXPECT_TRUE(script->before_last().cursor.hidden);
        EXPECT_EQ(tones_sounded(), c.tones);
        // The letters and editing keys must not have touched the texts of the choices.
        EXPECT_STREQ(ring.print_text, " Print the Report ");
        EXPECT_STREQ(ring.save_text, "  Save to a File  ");
    }
}

TEST_F(FieldEditor, RefusedCharactersAfterFFhNeverEndTheField) {
    // Tab and Backspace stand behind FFh in the set. Such a character is refused with a tone when
    // it would otherwise act as a move, while Backspace still deletes.
    const std::string chars = allowed + "\xFF\t\b";
    text_field f(field_row, 10, 20, "", chars);
    // Tab beeps and the cursor stays behind the A; B is typed and deleted, then C follows, giving
    // "AC". Had Tab left the field, the form would have wrapped to position 1 and B would have
    // overwritten the A.
    run(&f.field, {'A', key_tab, 'B', key_backspace, 'C', key_esc});
    EXPECT_EQ(f.text(), "AC");
    EXPECT_EQ(tones_sounded(), 1u);
}

TEST_F(FieldEditor, AChoiceTakesItsPlaceInTheChain) {
    choice_ring ring;
    input_field& print = ring.print;
    input_field& save = ring.save;
    text_field name(9, 38, 38, "H:");
    // Only Print is linked to the name field. The editor has to move both links to Save when Save
    // is chosen, as checked below.
    print.next_field = &name.field;
    name.field.prev_field = &print;

    // Save chosen, on to the name, back to the choice (now Save), Print chosen.
    run(&print, {key_right, key_tab, 'x', key_shift_tab, key_right, key_left, key_f10});
    EXPECT_EQ(form_first, &save);
    EXPECT_EQ(field_number, 1);
    EXPECT_EQ(name.field.prev_field, &save);
    EXPECT_EQ(save.next_field, &name.field);
    EXPECT_EQ(name.text(), "x:");
    EXPECT_EQ(test_double_text_at(13, field_column, 18), "  Save to a File  ");
}

// The x shows where the cursor was: it must turn up in field ends_in and nowhere else.
struct move_case {
    const char* name;
    int start;
    std::vector<uint16_t> keys; // then 'x' and Esc
    int ends_in;
};

TEST_F(FieldEditor, MovingThroughAFormWraps) {
    const std::vector<move_case> cases = {
        {"Tab from the last goes to the first", 3, {key_tab}, 1},
        {"Shift-Tab from the first goes to the last", 1, {key_shift_tab}, 3},
        {"Up from the first goes to the last", 1, {key_up}, 3},
        {"Enter and Down go on", 1, {key_enter, key_down}, 3},
        {"Tab three times comes round", 1, {key_tab, key_tab, key_tab}, 1},
        {"a field number past the end starts in 1", 7, {}, 1},
        {"Up goes back", 2, {key_up}, 1},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        text_field a(5, 10, 10, "");
        text_field b(7, 10, 10, "");
        text_field d(11, 10, 10, "");
        // The chain is open at both ends: the first field has no predecessor and the last no
        // successor. Wrapping round is the work of the editor, not of the links.
        a.field.next_field = &b.field;
        b.field.prev_field = &a.field;
        b.field.next_field = &d.field;
        d.field.prev_field = &b.field;
        run(&a.field, c.keys + std::vector<uint16_t>{'x', key_esc}, c.start);
        EXPECT_EQ(field_number, c.ends_in);
        const text_field* fields[] = {&a, &b, &d};
        for (int k = 1; k <= 3; ++k) {
            SCOPED_TRACE("field " + std::to_string(k));
            EXPECT_EQ(fields[k - 1]->text(), k == c.ends_in ? "x" : "");
            // The field being edited is shown in the edit attribute.
            const int row = fields[k - 1]->field.row;
            // 0x0F marks the current field in colour mode. Once the form has ended, all three
            // fields must be back in 0x17.
            EXPECT_EQ(script->before_last().attr(row, field_column), k == c.ends_in ? 0x0F : 0x17);
            EXPECT_EQ(test_double_attr(row, field_column), 0x17);
        }
        // Moving between fields leaves the first field alone; this form has no choice ring that
        // could replace it.
        EXPECT_EQ(form_first, &a.field);
    }
}

TEST_F(FieldEditor, TheEleventhFieldIsNeitherDrawnNorReachable) {
    // Each field is allocated on its own because its neighbours store its address; growing a
    // vector of plain objects would move them and break the links.
    std::vector<std::unique_ptr<text_field>> fields;
    for (int k = 0; k < 11; ++k) {
        // Rows 2, 4 and so on: the tenth field is on row 20 and the eleventh on row 22.
        fields.push_back(
            std::make_unique<text_field>(2 + 2 * k, 5, 5, "F" + std::to_string(k + 1)));
        if (k > 0) {
            fields[k]->field.prev_field = &fields[k - 1]->field;
            fields[k - 1]->field.next_field = &fields[k]->field;
        }
    }
    // A form holds ten fields, so Shift-Tab from the first wraps to the tenth, where x turns "F10"
    // into "x10". Tab then goes to the first field and not to the eleventh.
    run(&fields[0]->field, {key_shift_tab, 'x', key_tab, key_esc});
    EXPECT_EQ(fields[9]->text(), "x10");
    EXPECT_EQ(field_number, 1);
    // Width equals capacity, so nothing can lie beyond the cells and both indicators are brackets.
    EXPECT_EQ(test_double_text_at(20, field_column - 1, 7), "[x10  ]");
    EXPECT_EQ(test_double_text_at(22, field_column - 1, 7), "       ");
    EXPECT_EQ(fields[10]->text(), "F11");
}

TEST_F(FieldEditor, F1ShowsTheHelpFileOrTheFallbackInAnErrorBox) {
    testing_support::temp_dir dir;
    const std::string present = (dir.path() / "FIELD.HLP").string();
    const std::string missing = (dir.path() / "MISSING.HLP").string();
    {
        // The inner block closes the stream, so the text is in the file before the form opens it.
        std::ofstream out(present);
        out << "Type the name of the file.";
    }
    // The attribute tells the two boxes apart: 0x20 for help that was found, 0x4F for the error
    // box.
    struct help_case {
        const std::string* file;
        const char* shown;
        uint8_t box_attr;
    };
    const std::vector<help_case> cases = {
        {&present, "Type the name", 0x20},
        {&missing, "MISSING.HLP", 0x4F},
    };
    for (const help_case& c : cases) {
        SCOPED_TRACE(*c.file);
        SetUp();
        text_field f(field_row, 10, 20, "");
        f.field.help_file = c.file->c_str();
        const std::string before = test_double_text();
        // The first Esc closes the box and the second ends the form. In between, B must land right
        // behind the A.
        run(&f.field, {'A', key_f1, 'q', key_esc, 'B', key_esc});
        // Pictures 0 and 1 precede A and F1; number 2, taken before the q, is the first with the
        // box open.
        const screen_shot& box = script->shots.at(2);
        const std::string screen = [&box] {
            std::string all;
            for (const std::string& row : box.rows) {
                all += row;
            }
            return all;
        }();
        // The rows are joined without separators, 80 characters each, so an offset converts back
        // to a 1-based row and column: offset 1000 is row 13, column 41.
        const size_t at = screen.find(c.shown);
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(box.attr(static_cast<int>(at / 80) + 1, static_cast<int>(at % 80) + 1),
                  c.box_attr);
        // Esc closed the box; other keys beeped; editing went on where it was.
        EXPECT_EQ(tones_sounded(), 1u);
        EXPECT_EQ(f.text(), "AB");
        EXPECT_EQ(script->before_last().text(field_row, field_column, 3), "AB ");
        EXPECT_EQ(script->before_last().cursor.column, field_column + 2);
        EXPECT_EQ(test_double_text().find(c.shown), std::string::npos);
    }
}

TEST_F(FieldEditor, F1WithoutASaveAreaOnlyBeeps) {
    text_field f(field_row, 10, 20, "");
    // Built directly because run() would pass the fixture's save area.
    script = std::make_unique<input_script>(std::vector<script_input>{key_f1, key_esc});
    input_field* first = &f.field;
    int number = 1;
    form_edit(first, number, "\x1B", "\x44", '[', ']', left_more, right_more, '$', "MISSING.HLP",
              {});
    EXPECT_EQ(tones_sounded(), 1u);
    // Compares the picture before Esc with the one before F1: the refused help must not have drawn
    // anything.
    EXPECT_EQ(script->before_last().rows, script->shots.at(0).rows);
}

struct shape_case {
    bool monochrome;
    uint8_t edit_attr;
    uint8_t overwrite_start, overwrite_end;
    uint8_t insert_start, insert_end;
};

TEST_F(FieldEditor, InsSwitchesTheCursorShape) {
    for (const shape_case& c :
         {shape_case{false, 0x0F, 6, 7, 4, 7}, shape_case{true, 0x70, 11, 12, 6, 12}}) {
        SCOPED_TRACE(c.monochrome ? "monochrome" : "colour");
        reset(c.monochrome);
        // Taken after the reset, which installs a new double for the chosen display, so this is
        // the shape the form must restore.
        const test_double_cursor_state entry = test_double_cursor();
        text_field f(field_row, 10, 20, "AB");
        run(&f.field, {key_ins, key_ins, key_esc});
        const std::vector<screen_shot>& s = script->shots;
        // Shot 0 precedes the first Ins, shot 1 the second, and shot 2 shows overwrite mode again.
        EXPECT_EQ(s[0].cursor.start_line, c.overwrite_start);
        EXPECT_EQ(s[0].cursor.end_line, c.overwrite_end);
        EXPECT_EQ(s[1].cursor.start_line, c.insert_start);
        EXPECT_EQ(s[1].cursor.end_line, c.insert_end);
        EXPECT_EQ(s[2].cursor.start_line, c.overwrite_start);
        EXPECT_EQ(s[2].cursor.end_line, c.overwrite_end);
        EXPECT_EQ(s[0].attr(field_row, field_column), c.edit_attr);
        EXPECT_EQ(test_double_cursor().start_line, entry.start_line);
        EXPECT_EQ(test_double_cursor().end_line, entry.end_line);
    }
}

TEST_F(FieldEditor, WaitKeyInBeepsUntilAListedKey) {
    test_double_push_keys({'a', key_f3, 'q'});
    // The a and F3 are refused with a tone each before q is accepted.
    EXPECT_EQ(wait_key_in("xq"), 'q');
    EXPECT_EQ(tones_sounded(), 2u);
    test_double_push_key(key_f3);
    // An extended key is matched by its scan code, and that code alone is returned. F3 has scan
    // code 3Dh, which is also the character "=", so the caller can't tell the two apart.
    EXPECT_EQ(wait_key_in("="), 0x3D);
}

} // namespace

namespace {

// The character typed after the clicks overwrites the one under the cursor and so shows which
// position a click chose.
struct click_case {
    const char* name;
    std::vector<script_input> inputs; // then Esc
    std::string first_text;
    std::string second_text;
    int ends_in;
};

// Two fields: "HELLO WORLD" (width 20) on the field row, and
// "ABCDEFGHIJKLMNO" (width 10, capacity 20) two rows below.
TEST_F(FieldEditor, AClickInAFieldPutsTheCursorThere) {
    const int r = field_row;
    const int c = field_column;
    // A click past the end goes to the position right after the text, so X is appended. In the
    // scrolled case, Tab and End show positions 7 to 16, and a click on the first cell hits the G
    // at 7. The indicators don't belong to the field: clicks at c - 1 and c + 20 leave the cursor
    // at position 1, as do the wheel and the right button.
    const click_case cases[] = {
        {"on the fifth cell", {click(r, c + 4), 'X'}, "HELLX WORLD", "ABCDEFGHIJKLMNO", 1},
        {"beyond the text", {click(r, c + 15), 'X'}, "HELLO WORLDX", "ABCDEFGHIJKLMNO", 1},
        {"in the other field", {click(r + 2, c + 2), 'Z'}, "HELLO WORLD", "ABZDEFGHIJKLMNO", 2},
        {"back into the first",
         {click(r + 2, c + 2), click(r, c + 1), 'Y'},
         "HYLLO WORLD",
         "ABCDEFGHIJKLMNO",
         1},
        {"in a scrolled view",
         {key_tab, key_end, click(r + 2, c), 'X'},
         "HELLO WORLD",
         "ABCDEFXHIJKLMNO",
         2},
        {"outside every field",
         {click(r + 1, c + 4), click(r, c - 1), click(r, c + 20), 'X'},
         "XELLO WORLD",
         "ABCDEFGHIJKLMNO",
         1},
        {"wheel and right button",
         {wheel_down(r, c + 4), right_click(r, c + 4), 'X'},
         "XELLO WORLD",
         "ABCDEFGHIJKLMNO",
         1},
    };
    for (const click_case& k : cases) {
        SCOPED_TRACE(k.name);
        SetUp();
        text_field a(r, 20, 20, "HELLO WORLD");
        text_field b(r + 2, 10, 20, "ABCDEFGHIJKLMNO");
        a.field.next_field = &b.field;
        b.field.prev_field = &a.field;
        std::vector<script_input> inputs = k.inputs;
        inputs.push_back(key_esc);
        EXPECT_EQ(run_inputs(&a.field, inputs), 0x1B);
        EXPECT_EQ(a.text(), k.first_text);
        EXPECT_EQ(b.text(), k.second_text);
        EXPECT_EQ(field_number, k.ends_in);
        // Clicks that hit nothing are ignored silently, unlike refused keys.
        EXPECT_EQ(tones_sounded(), 0u);
    }
}

// The form on a draw-only window: a click on "[F10]=Continue" ends it as
// F10 would.
TEST_F(FieldEditor, AClickOnTheKeyLineEndsTheForm) {
    ListRecord form_list{};
    form_list.number = 1;
    form_list.item_count = 1;
    WindowRecord w{};
    w.left = 1;
    w.top = 1;
    w.right = 80;
    w.bottom = 25;
    w.title = "Print/Save Options";
    w.key_line = "[F1]=Help  [F10]=Continue  [Esc]=Exit";
    w.list_count = 1;
    w.first_list = &form_list;
    // Must come before run_inputs, which doesn't clear the screen: the form finds the key line
    // already drawn on row 24.
    win_run(w);
    // find counts from 0, screen columns from 1.
    const int column = static_cast<int>(test_double_row(24).find("[F10]")) + 1;
    text_field a(field_row, 20, 20, "NAME");
    // "[F10]=" takes six cells, so column + 6 is the C of "Continue": the label counts as well as
    // the key name. No Esc follows, so the click itself has to end the form.
    EXPECT_EQ(run_inputs(&a.field, {click(24, column + 6)}), 0x4400);
    EXPECT_EQ(a.text(), "NAME");
}

} // namespace
