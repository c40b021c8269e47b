// The teacher's view of the catalogue: the class screen (one list of the
// class descriptions) and, for an investigated class, the members screen
// (students and programs side by side). Both screens print their list; the
// members screen also saves it, through the Print/Save options dialog.
#pragma once

#include "lib/window/key_line.h"
#include "lib/window/window.h"
#include "rostview/catalogue.h"

#include <string_view>

// What the screens share with the entry.
struct browse_state_fields {
    // Cleared each time browse_classes starts; set when the teacher leaves
    // the class list with Esc. The main loop runs browse_classes while it is
    // clear.
    bool exit_requested = false;
    // The program's one help binding, shared by both screens: the entry
    // fills its lead-in character ('^') and save area (work_area) at start,
    // the screens set the help file name before each run.
    HelpRecord program_help{};
};
extern browse_state_fields browse_state;

// Help files of the screens and of the Print/Save dialog (current directory).
inline constexpr const char* classes_help_file = "ROSTVIEW.HLP";
inline constexpr const char* members_help_file = "ROSTVIE1.HLP";
inline constexpr const char* print_help_file = "ROSTVPRT.HLP";
inline constexpr const char* save_help_file = "ROSTVSAV.HLP";

// What a key of the browse screens does. help is the window engine's F1.
enum class browse_action { help, report, investigate, leave };

// The class screen's keys and the members screen's keys: their key lines,
// the leave sets of their lists and what browse_classes does with the key
// that ended a list all come from these tables. A double click on a class
// investigates it.
inline constexpr key_table<browse_action, 4> class_screen_keys{{
    {"[F1]=Help", key_f1, browse_action::help},
    {"[F3]=Print", key_f3, browse_action::report},
    {"[F10]=Investigate Highlighted", key_f10, browse_action::investigate, true},
    {"[Esc]=Exit", key_esc, browse_action::leave},
}};
inline constexpr key_table<browse_action, 3> members_screen_keys{{
    {"[F1]=Help", key_f1, browse_action::help},
    {"[F3]=Print/Save", key_f3, browse_action::report},
    {"[Esc]=Exit", key_esc, browse_action::leave},
}};

// Puts both screens into their state at program start: the first class
// highlighted, the students list getting the keyboard first, no member
// tables shown.
void browse_reset();

// One visit of the class list over the first class_count entries of the
// catalogue: F1 help, F3 prints the class report at once, F10 shows the
// members screen of the highlighted class until Esc there, Esc sets
// exit_requested. Returns after each of these so the caller redraws the
// class screen with the same class highlighted. No memory for a report
// line: std::bad_alloc, which the entry turns into the out-of-memory stop.
void browse_classes(int class_count, std::string_view user_id);

// Report lines of the members held by the member tables, one per table
// entry; the rest of `lines` is emptied. Students: the id of each student
// in file order, blank-filled to 17 characters, then the name field, the
// lines sorted with shell_sort_pair. Programs: the id blank-filled to 14
// characters, then the title, in list order. Both return the line count.
int student_report_lines(text_table& lines);
int program_report_lines(text_table& lines);
