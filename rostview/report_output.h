// Report output: a report printed as paginated 80-column pages on the first
// parallel printer, or saved as a text file of one labelled line per row.
#pragma once

#include "rostview/report.h"

#include <cstdint>
#include <string>
#include <string_view>

// Gap between the columns and left margin of a printed report: with W the
// sum of the column widths and X the sum of the larger of width and heading
// length, gap = (80 - X) / columns and margin = (80 - ((columns - 1) x gap +
// W)) / 2.
struct report_geometry {
    int gap = 0;
    int margin = 0;
};
report_geometry report_geometry_of(const report_column& layout);

// Sends c to the printer: 0 when it took it, else the printer status (not
// 0). The status is asked first; out of paper or an I/O error stop there. A
// line feed goes as carriage return and line feed, each checked.
[[nodiscard]] int prn_char(std::uint8_t c);

// The characters of text / the value in decimal without leading zeros,
// through prn_char; the first non-zero result, else 0.
[[nodiscard]] int prn_string(std::string_view text);
[[nodiscard]] int prn_number(unsigned value);

// Writes the whole text to the open file: 0, or the DOS error number of the
// failed write, or 14 (disk full) when fewer characters were written without
// an error.
[[nodiscard]] int file_put(std::string_view text, int handle);

// Prints rows 0 to line_count - 1 with a "Please wait" box up, and returns
// 0. A printer that fails stops the output; "The Printer is not ready." is
// shown after it (at once, without the wait box, when the very first
// character fails) and waits for a key. The print job is handed over at the
// end in every case.
int report_print(report_rows rows, const report_column& layout, int line_count);

// How a save ended.
enum class save_outcome { saved, not_opened, write_failed };

// Saves rows 0 to line_count - 1 to the named file (replaced when it
// exists), one line per row with the headings in capitals as labels, with
// the saving box up for at least 36 ticks. A file that cannot be opened, a
// failed write (a full disk) or close show their error boxes (the open
// error box waits for a key).
save_outcome report_save(const std::string& file_name, report_rows rows,
                         const report_column& layout, int line_count);
