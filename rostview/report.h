// The content of the three reports (classes, students, programs): a title,
// one or two columns with headings and widths, and for each report line one
// cell per column cut out of the line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

// One cell of a row; the cells of a row are chained in column order.
struct report_cell {
    std::string text;
    std::unique_ptr<report_cell> next;
};

// One column of the layout, chained in column order. Only the first record
// carries the report-wide members (title, subtitles, column count, widths);
// in the others they are empty or 0.
struct report_column {
    std::string title;
    std::string subtitle_1; // empty; printed as a line of its own
    std::string subtitle_2; // empty; printed as a line of its own
    std::string heading;
    std::uint16_t column_count = 0;
    std::array<std::uint8_t, 4> column_widths{}; // 0 for a column the report lacks
    std::unique_ptr<report_column> next;
};

inline constexpr int report_line_capacity = 100;

// One row per report line, in line order: the first cell of its chain.
using report_row_table = std::array<std::unique_ptr<report_cell>, report_line_capacity>;

// The report rows handed to the Print/Save dialog and to the output: rows 0
// to line_count - 1 are used (at most the size of the span).
using report_rows = std::span<const std::unique_ptr<report_cell>>;

// Builds the layout of report kind 'C' (classes), 'S' (students) or 'P'
// (programs) and fills rows 0 to line_count - 1 (at most
// report_line_capacity and the number of lines given) with one cell per
// column. Column 1 covers characters 1 to width 1 of the line, column 2 the
// width 2 characters from width 1 + 4 on; a cell is the line's text within
// its span (the line ending at its end or a NUL byte), trailing blanks
// removed. Any other kind gives no layout (nullptr) and fills no rows. No
// memory: the fatal "Not enough memory available for" message.
std::unique_ptr<report_column> report_build(int line_count, report_row_table& rows,
                                            std::span<const std::string> lines, char kind);

// Gives back the cells of rows 0 to line_count - 1, stopping at the first
// empty row, and every column record from `first` on; `first` is empty
// afterwards.
void report_release(int line_count, report_row_table& rows, std::unique_ptr<report_column>& first);
