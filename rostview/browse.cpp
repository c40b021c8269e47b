/*
 * Runs the class list and, below it, the screen with one class's students and programs, and makes
 * reports from these lists. browse_classes runs the class list once and acts on the key that ended
 * it, so a caller that wants the list again calls it again until exit_requested is set. For a
 * chosen class, investigate loads the member tables, points both lists at them, repeats the
 * members screen after each report and then releases the tables. The list and window records are
 * static, so the highlighted class survives from call to call until browse_reset. The item tables
 * hold bare pointers into strings owned elsewhere and must be filled again whenever those strings
 * change.
 */
#include "rostview/browse.h"

#include "lib/msgbox/msgbox.h"
#include "lib/screen/screen.h"
#include "rostview/members.h"
#include "rostview/report.h"
#include "rostview/report_options.h"
#include "rostview/workarea.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

browse_state_fields browse_state;

namespace {

using item_table = std::array<const char*, table_capacity>;

// The list engine takes C text tables; these point into the text tables of
// the catalogue and the members while a screen runs.
item_table class_items{};
// Valid only between load_students and release_members, as the strings pointed to belong to the
// member tables; the same holds for the programs.
item_table student_items{};
item_table program_items{};

// Never set: Ins and Del are refused in every list of the class browser.
std::array<uint8_t, table_capacity> shared_marks{};
std::array<uint8_t, table_capacity> program_marks{};

// The report of one F3, from its lines to its release: the report lines of
// the members screen, the rows cut out of the lines and their count.
struct report_fields {
    // Filled for the student and program reports only; the class report takes its lines straight
    // from the catalogue.
    text_table lines;
    report_row_table rows;
    int line_count = 0;
};
report_fields report;

constexpr std::size_t members_title_size = 80;
// members_window points at this buffer, so writing a new title here is enough to change the
// window's.
char members_title[members_title_size] = {};

// The blank after \xFF also ends the escape: a hex digit put directly behind it would be read as
// part of the number.
constexpr const char* position_template = "Highlighted Item \xFF of ";
constexpr key_set ins_del = scan_set({key_ins, key_del});

// The key line shown and the keys that leave the list come from the same table, so a key added
// there appears in both. The lists and windows keep pointers into these constants, which therefore
// need static storage.
constexpr auto class_key_line = key_line_of(class_screen_keys);
constexpr key_set class_leave_chars = leave_chars_of(class_screen_keys);
constexpr key_set class_leave_scans = leave_scans_of(class_screen_keys);
constexpr auto members_key_line = key_line_of(members_screen_keys);
constexpr key_set members_leave_chars = leave_chars_of(members_screen_keys);
constexpr key_set members_leave_scans = leave_scans_of(members_screen_keys);

// items and item_count are missing here because browse_classes sets them before each run.
ListRecord class_list{
    .number = 1,
    .marks = shared_marks.data(),
    .title = "Current Classes",
    .home_text = "Home",
    .pgup_text = "PgUp",
    .end_text = "End",
    .pgdn_text = "PgDn",
    .position_template = position_template,
    .leave_chars = class_leave_chars.c_str(),
    .leave_scans = class_leave_scans.c_str(),
    .refused_scans = ins_del.c_str(),
};

WindowRecord class_window{
    .left = 1,
    .top = 1,
    .right = 80,
    .bottom = 25,
    .title = "List Classes/Students/Programs Utility",
    .subtitle = "",
    .key_line = class_key_line.c_str(),
    .help = &browse_state.program_help,
    .frame_attr = 0x17,
    .empty_attr = 0x17,
    .item_attr = 0x17,
    .highlight_attr = 0x07,
    .mark1_attr = 0x20,
    .mark2_attr = 0x40,
    .list_count = 1,
    .current_list = 1,
    .first_list = &class_list,
};

// Defined before students_list, which links to it through next, although it is the second list of
// the window.
ListRecord programs_list{
    .number = 2,
    .marks = program_marks.data(),
    .title = "Programs",
    .home_text = "Home",
    .pgup_text = "PgUp",
    .end_text = "End",
    .pgdn_text = "PgDn",
    .position_template = position_template,
    .leave_chars = members_leave_chars.c_str(),
    .leave_scans = members_leave_scans.c_str(),
    .refused_scans = ins_del.c_str(),
};

ListRecord students_list{
    .number = 1,
    .marks = shared_marks.data(),
    .title = "Students",
    .home_text = "Home",
    .pgup_text = "PgUp",
    .end_text = "End",
    .pgdn_text = "PgDn",
    .position_template = position_template,
    .leave_chars = members_leave_chars.c_str(),
    .leave_scans = members_leave_scans.c_str(),
    .refused_scans = ins_del.c_str(),
    .next = &programs_list,
};

// current_list changes with use: investigate reads it after a run to learn which list ended the
// screen, and browse_reset puts it back to 1.
WindowRecord members_window{
    .left = 1,
    .top = 1,
    .right = 80,
    .bottom = 25,
    .title = members_title,
    .subtitle = "",
    .key_line = members_key_line.c_str(),
    .help = &browse_state.program_help,
    .frame_attr = 0x17,
    .empty_attr = 0x17,
    .item_attr = 0x17,
    .highlight_attr = 0x07,
    .mark1_attr = 0x20,
    .mark2_attr = 0x40,
    .list_count = 2,
    .current_list = 1,
    .first_list = &students_list,
};

constexpr std::string_view please_wait = "Please Wait..";

constexpr std::string_view nothing_to_report = "Nothing to Print/Save$b[Esc]=Continue$b";

// Only opens the box; the caller waits as it needs to and then calls msg_close.
void show_notice(std::string_view text) {
    msg_show(text, static_cast<uint16_t>(text.size()), '$', 'N', browser_memory.work_area);
}

// Writes the whole table, with null from count on, so that no pointer of an earlier, longer list
// is left behind.
void point_items(item_table& items, const text_table& texts, int count) {
    for (int i = 0; i < table_capacity; ++i)
        items[i] = i < count ? texts[i].c_str() : nullptr;
}

// Builds the report of `count` lines, hands it to the Print/Save step and
// gives everything back.
void run_report(std::span<const std::string> lines, int count, char kind, char mode) {
    report.line_count = count;
    auto layout = report_build(report.line_count, report.rows, lines, kind);
    report_options(report.rows, report.line_count, *layout, print_help_file, save_help_file, mode);
    // Takes the same count, rows and layout that were built, so it has to come after
    // report_options has finished with them and before the count returns to 0.
    report_release(report.line_count, report.rows, layout);
    report.line_count = 0;
}

// Pads but does not cut: with width 14 a text of 10 bytes gets 4 blanks, and one of 20 stays
// whole.
std::string padded(std::string_view text, std::size_t width) {
    std::string line(text);
    if (line.size() < width) line.append(width - line.size(), ' ');
    return line;
}

// The box of a class with no students or no programs; only Esc closes it,
// other keys are dropped without a tone.
void tell_empty_class() {
    // The case of both lists empty is tested first; otherwise the programs case would catch it and
    // say nothing of the students.
    std::string_view text;
    if (members.student_count == 0 && members.program_count == 0)
        text = "There are no students or programs in this class at this time.$b[Esc] = Continue$b";
    else if (members.program_count == 0)
        text = "There are no programs in this class at this time.$b[Esc] = Continue$b";
    else if (members.student_count == 0)
        text = "There are no students in this class at this time.$b[Esc] = Continue$b";
    else
        return;
    show_notice(text);
    while (kbd_wait() != key_value(key_esc)) {
    }
    msg_close();
}

void fill_member_list(ListRecord& list, item_table& items, const text_table& texts, int count) {
    point_items(items, texts, count);
    list.item_count = static_cast<int16_t>(count);
    // An empty list gets a null table rather than a table of nulls, and its current_item is left
    // alone.
    list.items = count > 0 ? items.data() : nullptr;
    if (count > 0) list.current_item = 0;
}

// Cuts the title to 79 bytes and the closing zero. The fixed words take 25, which leaves 54 for
// the description.
void set_members_title(const std::string& description) {
    const std::string title = "Students and Programs in " + description;
    const std::size_t length = std::min(title.size(), members_title_size - 1);
    std::copy_n(title.begin(), length, members_title);
    members_title[length] = '\0';
}

// F3 on the members screen: the report of the list that had the keyboard.
void report_members(const ListRecord& list) {
    if (list.number == 1 && members.student_count > 0) {
        const int count = student_report_lines(report.lines);
        run_report(report.lines, count, 'S', 'N');
        // The rows are cut out of these lines, so the lines go only after run_report has released
        // the rows.
        text_table_release(report.lines);
    } else if (list.number == 2 && members.program_count > 0) {
        const int count = program_report_lines(report.lines);
        run_report(report.lines, count, 'P', 'N');
        text_table_release(report.lines);
    } else {
        show_notice(nothing_to_report);
        kbd_wait();
        msg_close();
    }
}

// F10: reads the members of the highlighted class and runs the members
// screen until Esc; the member tables live only while it runs.
void investigate(std::string_view user_id) {
    tmr_wait(0);
    show_notice(please_wait);
    // Taken once, so that both loads and the title speak of the same class.
    const int selected = class_list.current_item;
    load_students(user_id, selected);
    load_programs(user_id, selected);
    tmr_wait(18);
    msg_close();

    fill_member_list(students_list, student_items, members.student_lines, members.student_count);
    fill_member_list(programs_list, program_items, members.program_names, members.program_count);
    // This box only informs: the members screen opens afterwards even when both lists are empty.
    tell_empty_class();
    set_members_title(catalogue.class_descriptions[selected]);

    for (;;) {
        // Both windows share program_help, so the file name has to be set before each run for the
        // screen about to open.
        browse_state.program_help.file_name = members_help_file;
        win_run(members_window);
        const ListRecord& ended = members_window.current_list == 2 ? programs_list : students_list;
        // A result without an action compares as different from report too, and so ends the screen
        // like Esc.
        if (action_of(members_screen_keys, ended.result) != browse_action::report) break;
        report_members(ended);
    }
    // The item tables still point into the released strings after this, so the lists are detached
    // from them at once.
    release_members();
    students_list.items = nullptr;
    programs_list.items = nullptr;
}

} // namespace

void browse_reset() {
    browse_state.exit_requested = false;
    class_list.current_item = 0;
    class_list.top_item = 0;
    members_window.current_list = 1;
    for (ListRecord* list : {&students_list, &programs_list}) {
        list->items = nullptr;
        list->item_count = 0;
        list->current_item = 0;
        list->top_item = 0;
    }
}

void browse_classes(int class_count, std::string_view user_id) {
    // An adapter without mode 3 keeps the mode it has.
    if (const uint8_t mode = vid_get_mode(); mode != 2 && mode != 3 && mode != 7)
        (void)vid_set_mode(3);
    vid_set_attr(7, 1);
    vid_clear_screen();
    vid_hide_cursor();
    browse_state.exit_requested = false;

    // Keeps the loops within the tables: a negative count becomes 0 and one above table_capacity
    // is cut to it. The report below uses the same limited count.
    const int count = std::clamp(class_count, 0, table_capacity);
    point_items(class_items, catalogue.class_descriptions, count);
    class_list.items = class_items.data();
    class_list.item_count = static_cast<int16_t>(count);
    browse_state.program_help.file_name = classes_help_file;
    win_run(class_window);

    // The list leaves only on the table's keys, so every result has its action.
    switch (action_of(class_screen_keys, class_list.result).value_or(browse_action::help)) {
    case browse_action::leave: browse_state.exit_requested = true; break;
    case browse_action::report: run_report(catalogue.class_descriptions, count, 'C', 'Y'); break;
    case browse_action::investigate:
        // Without a highlighted item the index is negative and would reach outside the class
        // descriptions in investigate.
        if (class_list.current_item >= 0) investigate(user_id);
        break;
    case browse_action::help: break;
    }
}

// Clears the whole table first, so no line of an earlier report remains past the count. Id and
// name are joined before the sort, which keeps each name with its id; the caller releases the
// lines.
int student_report_lines(text_table& lines) {
    std::fill(lines.begin(), lines.end(), std::string());
    const int count = std::clamp(members.student_count, 0, table_capacity);
    for (int i = 0; i < count; ++i)
        lines[i] = padded(members.student_ids[i], 17) + members.student_names[i];
    shell_sort_pair(lines, {}, count);
    return count;
}

// Built like the student lines but with the id padded to 14, and left in the order in which the
// programs were loaded.
int program_report_lines(text_table& lines) {
    std::fill(lines.begin(), lines.end(), std::string());
    const int count = std::clamp(members.program_count, 0, table_capacity);
    for (int i = 0; i < count; ++i)
        lines[i] = padded(members.program_ids[i], 14) + members.program_names[i];
    return count;
}
