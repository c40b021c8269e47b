/*
 * Emulates the text screen in workstation memory, two bytes a cell: character, then attribute.
 * Scrolls, cell writes and cursor moves get the state through screen(), which tells the backend
 * that the screen is in use, and report their change with touched(). Scrolls are also logged for
 * video_take_scrolls to collect. Rows and columns count from 0, and the cursor position is stored
 * unchecked, so the code that uses it limits it.
 */
#include "platform/machine/video.h"

#include "platform/machine/workstation.h"

#include <algorithm>

namespace {

// Static functionality tables: one bit per mode. The colour workstation shows
// the 80-column text modes 2 and 3, the monochrome one mode 7.
constexpr uint8_t colour_modes[7] = {0x0C, 0, 0, 0, 0, 0, 0};
// Mode 7 is bit 7 of the first byte, 0x80; modes 2 and 3 are bits 2 and 3, together 0x0C.
constexpr uint8_t monochrome_modes[7] = {0x80, 0, 0, 0, 0, 0, 0};

// With 80 columns, row 2, column 5 is at byte (2 x 80 + 5) x 2 = 330. The position must already be
// on the screen.
uint8_t* cell(workstation_state& ws, int row, int column) {
    return &ws.video[static_cast<std::size_t>(row * video_columns + column) * 2];
}

void blank_row(workstation_state& ws, int row, int left, int right, uint8_t attribute) {
    for (int c = left; c <= right; ++c) {
        uint8_t* p = cell(ws, row, c);
        p[0] = ' ';
        p[1] = attribute;
    }
}

void copy_row(workstation_state& ws, int from, int to, int left, int right) {
    // The + 2 takes in the right-hand cell with its attribute byte.
    std::copy(cell(ws, from, left), cell(ws, from, right) + 2, cell(ws, to, left));
}

struct rect {
    int top, left, bottom, right;
};

// BIOS scrolls clip the rectangle to the screen.
rect clip(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    // Top and left stay as given. A rectangle that starts off the screen ends up with top > bottom
    // or left > right, which scroll ignores.
    return {top, left, std::min<int>(bottom, video_rows - 1),
            std::min<int>(right, video_columns - 1)};
}

// The workstation for an operation at the cursor or on the screen.
workstation_state& screen() {
    backend().screen_used();
    return workstation();
}

// The log is complete or empty. A scroll that finds it full discards the entries held, and nothing
// more is recorded until video_take_scrolls clears scrolls_lost.
void record_scroll(workstation_state& ws, rect r, int lines, bool up, uint8_t attribute) {
    if (ws.scroll_count == ws.scrolls.size()) {
        ws.scroll_count = 0;
        ws.scrolls_lost = true;
    }
    if (!ws.scrolls_lost) {
        ws.scrolls[ws.scroll_count++] = {static_cast<uint8_t>(r.top),
                                         static_cast<uint8_t>(r.left),
                                         static_cast<uint8_t>(r.bottom),
                                         static_cast<uint8_t>(r.right),
                                         static_cast<uint8_t>(lines),
                                         up,
                                         attribute};
    }
}

void scroll(bool up, uint8_t lines, uint8_t attribute, rect r) {
    workstation_state& ws = screen();
    if (r.top > r.bottom || r.left > r.right) {
        return;
    }
    int height = r.bottom - r.top + 1;
    // In a 25-row rectangle, 0 or 30 lines become 25 and 3 stays 3. At full height the copy loops
    // do nothing and every row is blanked.
    int n = (lines == 0 || lines >= height) ? height : lines;
    // Blanking the whole screen makes it the program's.
    if (n == height && r.top == 0 && r.left == 0 && r.bottom == video_rows - 1 &&
        r.right == video_columns - 1) {
        ws.shell_screen = false;
    }
    record_scroll(ws, r, n, up, attribute);
    if (up) {
        // Top to bottom, so that a row is read before it is overwritten: for rows 0 to 4 and n =
        // 2, rows 2, 3, 4 move to 0, 1, 2, then 3 and 4 are blanked.
        for (int row = r.top; row + n <= r.bottom; ++row) {
            copy_row(ws, row + n, row, r.left, r.right);
        }
        for (int row = r.bottom - n + 1; row <= r.bottom; ++row) {
            blank_row(ws, row, r.left, r.right, attribute);
        }
    } else {
        // The opposite order for the same reason: rows 2, 1, 0 move to 4, 3, 2, then 0 and 1 are
        // blanked.
        for (int row = r.bottom; row - n >= r.top; --row) {
            copy_row(ws, row - n, row, r.left, r.right);
        }
        for (int row = r.top; row < r.top + n; ++row) {
            blank_row(ws, row, r.left, r.right, attribute);
        }
    }
    backend().touched();
}

// The run continues over row ends, stops at the end of the buffer and leaves the cursor where it
// was. A null attribute keeps the attributes already there.
void write_run(uint8_t ch, const uint8_t* attribute, uint16_t count) {
    workstation_state& ws = screen();
    std::size_t at = static_cast<std::size_t>(ws.cursor_row * video_columns + ws.cursor_column) * 2;
    for (uint16_t i = 0; i < count && at < ws.video.size(); ++i, at += 2) {
        ws.video[at] = ch;
        if (attribute) {
            ws.video[at + 1] = *attribute;
        }
    }
    backend().touched();
}

} // namespace

// Both segments lead to the same buffer; bios_memory_probe is what tells the two displays apart.
// Bytes stored through the pointer go unnoticed here until video_memory_written reports them.
uint8_t* video_memory(uint16_t segment) {
    if (segment != 0xB800 && segment != 0xB000) {
        return nullptr;
    }
    return workstation().video.data();
}

void video_retrace_wait() {
    backend().touched();
}

void video_memory_written() {
    backend().touched();
}

// An empty result means either that nothing scrolled or that the log overflowed; scrolls_lost,
// cleared here, is what distinguishes them.
std::vector<video_scroll> video_take_scrolls() {
    workstation_state& ws = workstation();
    std::vector<video_scroll> taken(
        ws.scrolls.begin(), ws.scrolls.begin() + static_cast<std::ptrdiff_t>(ws.scroll_count));
    ws.scroll_count = 0;
    ws.scrolls_lost = false;
    return taken;
}

video_mode_info bios_get_mode() {
    workstation_state& ws = workstation();
    return {ws.mode, static_cast<uint8_t>(video_columns), ws.page};
}

void bios_set_mode(uint8_t mode) {
    workstation_state& ws = workstation();
    ws.mode = mode;
    // Zero lines over the full screen blanks it, which also ends the shell_screen state.
    scroll(true, 0, 0x07, clip(0, 0, video_rows - 1, video_columns - 1));
    ws.cursor_row = 0;
    ws.cursor_column = 0;
    ws.cursor_start = mode == 7 ? 11 : 6;
    ws.cursor_end = mode == 7 ? 12 : 7;
    backend().touched();
}

void bios_select_page(uint8_t page) {
    // Only page 0 exists in the emulated buffer.
    if (page == 0) {
        workstation().page = 0;
    }
}

void bios_set_cursor_type(uint8_t start_line, uint8_t end_line) {
    workstation_state& ws = workstation();
    ws.cursor_start = start_line;
    ws.cursor_end = end_line;
    backend().touched();
}

void bios_set_cursor_position(uint8_t row, uint8_t column) {
    workstation_state& ws = screen();
    ws.cursor_row = row;
    ws.cursor_column = column;
    backend().touched();
}

cursor_info bios_get_cursor() {
    const workstation_state& ws = screen();
    return {ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end};
}

void bios_scroll_up(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right) {
    scroll(true, lines, attribute, clip(top, left, bottom, right));
}

void bios_scroll_down(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right) {
    scroll(false, lines, attribute, clip(top, left, bottom, right));
}

uint16_t bios_read_char_attr() {
    workstation_state& ws = screen();
    if (ws.cursor_row >= video_rows || ws.cursor_column >= video_columns) {
        return 0;
    }
    const uint8_t* p = cell(ws, ws.cursor_row, ws.cursor_column);
    // The attribute is the high byte: 'A' with attribute 07h reads as 0741h.
    return static_cast<uint16_t>(p[1] << 8 | p[0]);
}

void bios_write_char_attr(uint8_t ch, uint8_t attribute, uint16_t count) {
    write_run(ch, &attribute, count);
}

void bios_write_char(uint8_t ch, uint16_t count) {
    write_run(ch, nullptr, count);
}

void bios_teletype(uint8_t ch) {
    workstation_state& ws = screen();
    int row = std::min<int>(ws.cursor_row, video_rows - 1);
    int column = std::min<int>(ws.cursor_column, video_columns - 1);
    // While the shell's screen is still showing, the text is also kept with its attributes,
    // control codes included except the bell. Once teletype_text is full, further characters are
    // only displayed.
    if (ws.shell_screen && ch != 0x07 && ws.teletype_length < ws.teletype_text.size()) {
        ws.teletype_text[ws.teletype_length++] =
            static_cast<uint16_t>(cell(ws, row, column)[1] << 8 | ch);
    }
    switch (ch) {
    // The bell returns at once, leaving cells and cursor alone.
    case 0x07: backend().bell(); return;
    case 0x08: column = column > 0 ? column - 1 : 0; break;
    case 0x0D: column = 0; break;
    case 0x0A: ++row; break;
    default:
        cell(ws, row, column)[0] = ch;
        // A character in the last column wraps immediately, so the cursor never rests beyond the
        // row.
        if (++column == video_columns) {
            column = 0;
            ++row;
        }
        break;
    }
    if (row == video_rows) {
        // The new bottom line takes the attribute of the cell at the cursor.
        uint8_t attribute = cell(ws, video_rows - 1, column)[1];
        // A one-line scroll is less than the full height, so shell_screen keeps its value.
        scroll(true, 1, attribute, clip(0, 0, video_rows - 1, video_columns - 1));
        row = video_rows - 1;
    }
    ws.cursor_row = static_cast<uint8_t>(row);
    ws.cursor_column = static_cast<uint8_t>(column);
    backend().touched();
}

bool bios_functionality_info(video_functionality& info) {
    if (!workstation().functionality_info) {
        return false;
    }
    info.static_table = workstation().monochrome_terminal ? monochrome_modes : colour_modes;
    return true;
}

bool bios_memory_probe(uint16_t segment, uint16_t offset) {
    bool monochrome = workstation().monochrome_terminal;
    bool present = segment == (monochrome ? 0xB000 : 0xB800);
    // The colour display answers for 16 KB, so B800:3FFF is present and B800:4000 is not; the
    // monochrome one answers for 4 KB at B000.
    return present && offset < (monochrome ? 0x1000 : 0x4000);
}

bool bios_ega_present() {
    return true;
}

uint8_t bios_data_read(uint16_t offset) {
    // Offsets from 256 up read as 0, and bios_data_write ignores them.
    return offset < 256 ? workstation().data_area[offset] : 0;
}

void bios_data_write(uint16_t offset, uint8_t value) {
    if (offset < 256) {
        workstation().data_area[offset] = value;
    }
}
