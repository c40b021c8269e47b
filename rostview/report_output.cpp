/*
 * Turns report rows into printed pages or a text file. In report_print the parts of a page go
 * through one print_job, whose send() and number() do nothing after the first failure, so the
 * layout functions need no checks of their own and the result is looked at once, at the end.
 * report_save creates the file, lets write_report write and close it, and reports how that ended.
 * Both limit the line count with rows_in before they touch the rows.
 */
#include "rostview/report_output.h"

#include "lib/msgbox/msgbox.h"
#include "lib/screen/screen.h"
#include "platform/ascii.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/system.h"
#include "platform/machine/printer.h"
#include "rostview/file_errors.h"
#include "rostview/workarea.h"

#include <algorithm>
#include <string>

namespace {

constexpr int page_width = 80;
// 72 blanks, "Page " and a number of up to three digits fit the 80 columns.
constexpr int page_number_indent = 72;
// The row counter stands at 7 before the first row; the row that brings it
// to 60 starts a new page, which sets it to 8: 52 rows on every page.
constexpr int first_row_count = 7;
constexpr int new_page_count = 60;
constexpr int page_start_count = 8;
constexpr std::uint8_t form_feed = 0x0C;
constexpr std::uint8_t horizontal_line = 0xC4;
constexpr std::uint8_t printer_failure_bits =
    printer_timeout | printer_io_error | printer_out_of_paper;

constexpr std::string_view printing_box = "Please wait ...  The Report is being printed.";
constexpr std::string_view saving_box = "Please wait ...  The Report is being saved.";
constexpr std::string_view not_ready_box = "The Printer is not ready.$b[Esc]=Continue.$b";
constexpr std::string_view open_error_box = "The File could not be opened.$b[Esc]=Continue.$b";

void show_box(std::string_view text, char lead_in, char style) {
    msg_show(text, static_cast<uint16_t>(text.size()), lead_in, style, browser_memory.work_area);
}

int text_length(const std::string& text) {
    return static_cast<int>(text.size());
}

// The date and time of one print, read once so that every page shows the same.
struct print_moment {
    dos_date date;
    dos_time time;
};

// One print: everything goes through send(), which stops at the first
// failure and keeps it for the end of the report.
struct print_job {
    const report_column& layout;
    report_geometry geometry;
    print_moment moment;
    int failure = 0;

    void send(std::uint8_t c) {
        if (failure == 0) failure = prn_char(c);
    }
    void text(std::string_view s) {
        for (char c : s)
            send(static_cast<std::uint8_t>(c));
    }
    void number(unsigned value) {
        if (failure == 0) failure = prn_number(value);
    }
    // A count of zero or less sends nothing, so callers can pass differences that turn negative
    // without testing them.
    void blanks(int n) {
        for (int i = 0; i < n; ++i)
            send(' ');
    }
    void line_feed() { send('\n'); }
};

// A text of 15 characters gets (80 - 15) / 2 = 32 blanks; an empty one still takes up a line.
void centred_line(print_job& job, const std::string& text) {
    job.blanks((page_width - text_length(text)) / 2);
    job.text(text);
    job.line_feed();
}

// The year minus 1900 keeps two digits only up to 1999; from 2000 on the last
// two digits keep the line's width.
void two_digit_year(print_job& job, unsigned year) {
    const unsigned digits = year % 100;
    // prn_number drops leading zeros, so 2005 gives 5 and needs the 0 sent first.
    if (digits < 10) job.send('0');
    job.number(digits);
}

void date_line(print_job& job) {
    const auto& [date, clock] = job.moment;
    job.text("Date ");
    if (date.month < 10) job.send(' ');
    job.number(date.month);
    job.send('/');
    job.number(date.day);
    job.send('/');
    two_digit_year(job, date.year);
    job.blanks(56);
    job.text("Time ");
    // Twelve-hour clock: 15 prints as 3, 12 stays 12.
    job.number(clock.hour > 12 ? clock.hour - 12u : clock.hour);
    job.send(':');
    if (clock.minute < 10) job.send('0');
    job.number(clock.minute);
    job.line_feed();
    job.line_feed();
}

void heading_lines(print_job& job) {
    int column = 0;
    for (const report_column* c = &job.layout; c != nullptr; c = c->next.get(), ++column) {
        const int width = job.layout.column_widths[static_cast<std::size_t>(column % 4)];
        const int length = text_length(c->heading);
        // Centres the heading, an odd blank going to the left: width 20 and length 7 give h = 7
        // and 6 blanks after it. A heading more than one character longer than its column makes h
        // zero or negative, which takes blanks from the gap before it.
        const int h = (width - length + 1) / 2;
        job.blanks((column == 0 ? job.geometry.margin : job.geometry.gap) + h);
        job.text(c->heading);
        job.blanks(width - h - length);
    }
    job.line_feed();
    for (int i = 0; i < page_width; ++i)
        job.send(horizontal_line);
    job.line_feed();
}

// Uses the same margin, gap and widths as heading_lines, so the two must change together. With gap
// 10 and width 20, a cell of 6 characters is followed by 24 blanks; the last column gets none. An
// empty row gives a line holding only the margin.
void row_line(print_job& job, const report_cell* cell) {
    const int columns = job.layout.column_count;
    job.blanks(job.geometry.margin);
    for (int column = 0; column < columns && cell != nullptr; ++column, cell = cell->next.get()) {
        job.text(cell->text);
        if (column + 1 < columns) {
            const int width = job.layout.column_widths[static_cast<std::size_t>(column % 4)];
            job.blanks(job.geometry.gap + width - text_length(cell->text));
        }
    }
    job.line_feed();
}

void page_break(print_job& job, int page) {
    job.send(form_feed);
    job.blanks(page_number_indent);
    job.text("Page ");
    job.number(static_cast<unsigned>(page));
    job.line_feed();
    job.line_feed();
    date_line(job);
    heading_lines(job);
}

// The printer's status once the job has been handed over: a piped job whose
// command failed shows here, and not at the start of the next report.
[[nodiscard]] int job_handed_over() {
    printer_end_job();
    const std::uint8_t status = bios_printer_status();
    printer_end_job();
    return (status & printer_failure_bits) != 0 ? status : 0;
}

std::string label_of(const std::string& heading) {
    return ascii_upper_text(heading);
}

// Walks columns and cells in step and stops at the end of the shorter chain. The heading "Class"
// with the cell "Math" gives "CLASS: Math ", the blank staying before the line end.
std::string save_line(const report_column& layout, const report_cell* cell) {
    std::string line;
    for (const report_column* c = &layout; c != nullptr && cell != nullptr;
         c = c->next.get(), cell = cell->next.get())
        line += label_of(c->heading) + ": " + cell->text + " ";
    return line + "\n";
}

// Writes the rows and closes the file: 0, or the error of the first failed
// write or of the close.
[[nodiscard]] int write_report(int handle, report_rows rows, const report_column& layout,
                               int line_count) {
    int error = 0;
    for (int i = 0; i < line_count && error == 0; ++i)
        error = file_put(save_line(layout, rows[static_cast<std::size_t>(i)].get()), handle);
    // Closes after a failed write too, so the handle is not left open; the write error takes
    // precedence over the result of the close.
    const int closed = dos_close(handle);
    return error != 0 ? error : closed;
}

int rows_in(report_rows rows, int line_count) {
    // A negative count becomes 0 and one above the table its size, so the row loops index inside
    // the span.
    return std::clamp(line_count, 0, static_cast<int>(rows.size()));
}

} // namespace

report_geometry report_geometry_of(const report_column& layout) {
    // At least 1, because the gap is a division by this number.
    const int columns = std::max<int>(layout.column_count, 1);
    int widths = 0;
    int extents = 0;
    int column = 0;
    for (const report_column* c = &layout; c != nullptr && column < columns;
         c = c->next.get(), ++column) {
        const int width = layout.column_widths[static_cast<std::size_t>(column % 4)];
        widths += width;
        extents += std::max(width, text_length(c->heading));
    }
    report_geometry geometry;
    // Widths 30 and 20 with headings of 5 and 24 characters: extents = 30 + 24 = 54, gap = (80 -
    // 54) / 2 = 13, margin = (80 - (13 + 50)) / 2 = 8.
    geometry.gap = (page_width - extents) / columns;
    geometry.margin = (page_width - ((columns - 1) * geometry.gap + widths)) / 2;
    return geometry;
}

int prn_char(std::uint8_t c) {
    if (c == '\n') {
        // The inner call does not nest again, as '\r' is not a line feed; when it fails, the line
        // feed is not sent.
        if (const int status = prn_char('\r'); status != 0) return status;
    }
    const std::uint8_t status = bios_printer_status();
    if ((status & (printer_out_of_paper | printer_io_error)) != 0) return status;
    const std::uint8_t printed = bios_printer_print(c);
    return (printed & printer_failure_bits) != 0 ? printed : 0;
}

int prn_string(std::string_view text) {
    for (char c : text)
        if (const int status = prn_char(static_cast<std::uint8_t>(c)); status != 0) return status;
    return 0;
}

int prn_number(unsigned value) {
    // The temporary from decimal lives until the end of the full expression, so its view holds
    // during the call.
    return prn_string(decimal(value).view());
}

int file_put(std::string_view text, int handle) {
    std::size_t done = 0;
    const int error = dos_write(handle, text, done);
    if (error != 0) return error;
    return done < text.size() ? dos_err_disk_full : dos_ok;
}

int report_print(report_rows rows, const report_column& layout, int line_count) {
    line_count = rows_in(rows, line_count);
    print_job job{layout, report_geometry_of(layout), {dos_get_date(), dos_get_time()}};
    int page = 1;

    // The blanks before the title double as a test of the printer: if they fail, the wait box is
    // not put up. The title follows separately below, which is why centred_line is not used for
    // it.
    job.blanks((page_width - text_length(layout.title)) / 2);
    const bool box_shown = job.failure == 0;
    if (box_shown) {
        show_box(printing_box, '^', 'N');
        tmr_wait(0);
        job.text(layout.title);
        job.line_feed();
        centred_line(job, layout.subtitle_1);
        job.blanks(page_number_indent);
        job.text("page ");
        job.number(static_cast<unsigned>(page));
        job.line_feed();
        centred_line(job, layout.subtitle_2);
        date_line(job);
        heading_lines(job);

        int counter = first_row_count;
        for (int i = 0; i < line_count && job.failure == 0; ++i) {
            // Row 52 brings the counter to 59. Row 53 brings it to 60 and is printed after the
            // break as the first row of page 2, so the restart value 8 already counts it.
            if (++counter == new_page_count) {
                page_break(job, ++page);
                counter = page_start_count;
            }
            row_line(job, rows[static_cast<std::size_t>(i)].get());
        }
        job.send(form_feed);
    }
    const int handed_over = job_handed_over();
    // The failure met first is kept; the hand-over status counts only when all sends succeeded.
    if (job.failure == 0) job.failure = handed_over;
    if (box_shown) {
        tmr_wait(18);
        msg_close();
    }
    if (job.failure != 0) {
        show_box(not_ready_box, '$', 'E');
        kbd_wait();
        msg_close();
    }
    return 0;
}

save_outcome report_save(const std::string& file_name, report_rows rows,
                         const report_column& layout, int line_count) {
    int handle = -1;
    if (dos_create(file_name, dos_mode::text, handle) != dos_ok) {
        show_box(open_error_box, '$', 'E');
        kbd_wait();
        msg_close();
        return save_outcome::not_opened;
    }
    show_box(saving_box, '^', 'N');
    tmr_wait(0);
    // write_report closes the handle, so it must not be used after this call.
    const int error = write_report(handle, rows, layout, rows_in(rows, line_count));
    // Waits only after success, so an error box comes up without this delay.
    if (error == dos_ok) tmr_wait(36);
    msg_close();
    if (error == dos_ok) return save_outcome::saved;
    (void)show_file_error(error, file_name);
    return save_outcome::write_failed;
}
