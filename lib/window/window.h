// The window and list engine: full-screen windows with a double-line frame,
// a centred title, subtitle and key line, holding one or two framed,
// scrolling lists with a highlight bar, position line, scroll indicators,
// F1 help, incremental search and optional marks.
//
// Callers describe a screen in static records (WindowRecord, ListRecord,
// HelpRecord), fill the item tables and call win_run. All drawing goes
// through the direct-video window writer of lib/screen/screen.h; rows and columns
// are 1-based screen coordinates. The engine keeps one set of state for the
// window being run, so windows must not be run inside one another.
#pragma once

#include "platform/machine/mouse.h"

#include <cstdint>
#include <span>

// Key sets are NUL-terminated texts: a character set holds character codes,
// a scan set holds scan codes (the scan set "D=" is F10 and F3). A null
// pointer is an empty set.

// Called for the item texts first..last (0-based, inclusive) whose table
// entries are null; it is expected to fill those entries. Called with (n, n)
// for one item and with (n, last visible item) when a page is drawn.
using ItemSupplier = void (*)(int16_t first, int16_t last);

// What F1 shows: the help file (a KVXMSG text) with its markup lead-in
// character, shown in a help box that saves the screen into save_area.
// Several windows may share one record; callers change file_name between
// screens.
struct HelpRecord {
    const char* file_name = nullptr;
    char lead_in = ' ';
    std::span<uint8_t> save_area; // empty: no save area
};

struct ListRecord {
    int16_t number = 0;     // 1 = left list, 2 = right list: place and geometry
    int16_t item_count = 0; // items in the list
    // Item texts; a null entry is asked from the ItemSupplier before use and
    // shows as an empty text when it stays null. Null table: blank rows.
    const char* const* items = nullptr;
    // One byte per item, 0 unmarked, 1 mark 1, 2 mark 2; null: no marks.
    uint8_t* marks = nullptr;
    const char* title = nullptr; // in the list's top border
    // Scroll indicators in the top (home, pgup) and bottom (end, pgdn) border;
    // null or empty: not shown.
    const char* home_text = nullptr;
    const char* pgup_text = nullptr;
    const char* end_text = nullptr;
    const char* pgdn_text = nullptr;
    // Position line in the bottom border; the byte FFh stands for the
    // current item number, the item count follows the text.
    const char* position_template = nullptr;
    int16_t current_item = 0;          // 0-based; negative: no highlight (view only)
    int16_t top_item = 0;              // 0-based number of the first visible item
    const char* leave_chars = nullptr; // keys that end the list
    const char* leave_scans = nullptr;
    const char* refused_chars = nullptr; // keys answered with the error tone
    const char* refused_scans = nullptr;
    // After win_run: the key that ended the list as a key value (character
    // code, or scan code x 256: Esc 27, F3 3D00h, F10 4400h).
    int16_t result = 0;
    ListRecord* next = nullptr; // next list of the window
};

struct WindowRecord {
    int16_t left = 0; // frame corners, screen columns and rows
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    const char* title = nullptr;    // row under the top border; empty: none
    const char* subtitle = nullptr; // next row, only with a title
    const char* key_line = nullptr; // row above the bottom border; empty: none
    HelpRecord* help = nullptr;     // used by F1; null: F1 only beeps
    uint8_t frame_attr = 0;         // frames, list titles, indicators, position lines
    uint8_t empty_attr = 0;         // rows of a list below its last item
    uint8_t item_attr = 0;          // items; the window's title, subtitle, key line
    uint8_t highlight_attr = 0;     // the current item of the active list
    uint8_t mark1_attr = 0;
    uint8_t mark2_attr = 0;
    int16_t list_count = 0; // 1 or 2
    // The list (1-based place in the chain) that gets the keyboard first;
    // 0 = draw only. On return the list that was active last.
    int16_t current_list = 0;
    ListRecord* first_list = nullptr;
};

// Draws the window and its lists; unless the current list number is 0, runs
// the keyboard until a leave key of the active list. Each list that ran
// holds its ending key in result; current_list holds the list active last,
// so a second call resumes there with the same current and top items.
// Returns true when any item of any of the window's lists carries a mark.
// Cursor position, cursor shape and attribute are put back on return.
// Corners off the screen end the program (win_fail_corners).
bool win_run(WindowRecord& window, ItemSupplier supplier = nullptr);

// F1: the help file of the record in a help box until Esc, every other key
// answered with ui_beep. Without a record, without memory for the text or
// with a missing or empty file: only ui_beep.
void win_help(const HelpRecord* help);

// The error tone (300 Hz, 4 ticks), then every pending key is discarded.
void ui_beep();

// The next key (numeric keypad as cursor keys) as a list key code: the
// character code 1 to 255, or minus the scan code for a key without one.
int ui_read_key();

// The list key code of a key value.
int list_key_code(uint16_t key);

// As ui_read_key, but a click or wheel turn that stands for no key gives 0
// with the event in `mouse` (kbd_wait_input).
int ui_read_input(mouse_event& mouse);

// Writes the text on the given row of the current output window, centred
// between the side borders of a window from column left to column right:
// with inner width w = right - left - 1 and the text cut to w characters,
// it starts at window column 1 + (w - n + 2) / 2.
void ui_centre_text(const char* text, int left, int right, int row);

// The engine's own steps, used by win_run and by the list keyboard loop.
// They work on the state of the window being run.

// Draws the frame, title, subtitle and key line and computes the list area;
// checks the corners first.
void win_draw(const WindowRecord& window);

// The list at the window's current list number in the chain (1-based),
// stopping at the last list laid out; null when the window has no list.
ListRecord* win_list_at(const WindowRecord& window);

// Left / Right between the lists of a two-list window (key is the list key
// code); ui_beep at either end. Empties the search text on a switch.
void win_switch_list(const ListRecord& list, WindowRecord& window);

// Ends the program with "Invalid Corners Specified for Window in", exit code 3.
[[noreturn]] void win_fail_corners();

// Places the list in the list area (its number selects left or right),
// clamps current and top, and draws its frame and page.
void list_layout(ListRecord& list, int list_count);

void list_draw_frame(const ListRecord& list);
void list_draw_page(const ListRecord& list);
void list_draw_current(const ListRecord& list);
void list_draw_plain(const ListRecord& list);
void list_draw_indicators(const ListRecord& list);
void list_draw_indicators_idle(const ListRecord& list);

// The keyboard loop of one list until a leave key or a switch key; stores
// the list key code in result.
void list_run(const HelpRecord* help, ListRecord& list);

enum class list_direction { up, down };

void list_step(list_direction direction, ListRecord& list);
void list_page(list_direction direction, ListRecord& list);
void list_home(ListRecord& list);
void list_end(ListRecord& list);
void list_toggle_mark(uint8_t mark, ListRecord& list);

// Incremental search: appends the character (upper case) to the search text
// and moves the highlight to the first match; a character that matches
// nothing (or would make the text longer than 77) sounds the error tone and
// is not kept.
void list_type_char(int key, ListRecord& list);

// Bisection on the first character (upper case) of items sorted by it;
// returns the first item starting with c, or -1.
int list_find_initial(uint8_t c, const ListRecord& list);

// From the current item forward, the first item that starts with the text
// ('A'-'Z' folded); stops at the first item that sorts after the text.
// Returns the item number or -1.
int list_find_prefix(const char* text, const ListRecord& list);

// The search text typed so far (empty after navigation and switching).
const char* list_search_text();
