/*
 * Cuts fixed-width text lines into linked cells under a matching chain of column headings, and
 * frees both again. report_build picks a layout by its kind letter, builds the headings and then
 * one chain of cells for each line. The caller owns the row table and the returned heading chain,
 * and report_release empties them. Cells are found by position alone, so the code that writes the
 * lines must use the same widths and gap as the layouts here.
 */
#include "rostview/report.h"

#include "lib/runtime/fatal.h"

#include <algorithm>
#include <new>
#include <string_view>

namespace {

struct column_layout {
    std::string_view heading;
    std::uint8_t width;
};

struct report_kind_layout {
    char kind;
    std::string_view title;
    std::uint16_t column_count;
    std::array<column_layout, 2> columns;
};

// Each column starts at the sum of the widths and gaps before it. For 'S' the name starts at 14 +
// 3 = 17, for 'P' the title at 11 + 3 = 14; these match the blank-filled ids of the report lines,
// so the two must change together.
constexpr std::array<report_kind_layout, 3> report_kinds{{
    {'C', "CLASS DESCRIPTION REPORT", 1, {{{"Current Classes", 38}, {"", 0}}}},
    {'S', "STUDENT REPORT", 2, {{{"UserID", 14}, {"Name", 38}}}},
    {'P', "PROGRAM REPORT", 2, {{{"ProgramID", 11}, {"Description", 38}}}},
}};

// The blanks between two columns of a line.
constexpr std::size_t column_gap = 3;

const report_kind_layout* find_kind(char kind) {
    for (const auto& layout : report_kinds)
        if (layout.kind == kind) return &layout;
    return nullptr;
}

std::string cell_text(std::string_view line, std::size_t start, std::size_t width) {
    line = line.substr(0, line.find('\0'));
    // A line that ends before the column gives an empty cell; without this test substr would throw
    // for a start past the end.
    if (start >= line.size()) return {};
    std::string_view span = line.substr(start, width);
    const auto last = span.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view()
                                                      : span.substr(0, last + 1));
}

std::unique_ptr<report_column> build_columns(const report_kind_layout& layout) {
    auto first = std::make_unique<report_column>();
    // The title, the column count and all the widths are stored in the first column only; the
    // later ones carry just their heading.
    first->title = layout.title;
    first->column_count = layout.column_count;
    report_column* column = first.get();
    for (std::uint16_t c = 0; c < layout.column_count; ++c) {
        first->column_widths[c] = layout.columns[c].width;
        if (c > 0) {
            column->next = std::make_unique<report_column>();
            column = column->next.get();
        }
        column->heading = layout.columns[c].heading;
    }
    return first;
}

std::unique_ptr<report_cell> build_row(const report_kind_layout& layout, std::string_view line) {
    std::unique_ptr<report_cell> row;
    // Points at the link to be filled next, first the row itself and then each cell's next, so the
    // first cell needs no special case.
    std::unique_ptr<report_cell>* place = &row;
    std::size_t start = 0;
    for (std::uint16_t c = 0; c < layout.column_count; ++c) {
        const std::size_t width = layout.columns[c].width;
        *place = std::make_unique<report_cell>();
        (*place)->text = cell_text(line, start, width);
        place = &(*place)->next;
        start += width + column_gap;
    }
    return row;
}

} // namespace

std::unique_ptr<report_column> report_build(int line_count, report_row_table& rows,
                                            std::span<const std::string> lines, char kind) {
    const auto* layout = find_kind(kind);
    if (!layout) return nullptr;
    // The smallest of the three sizes bounds the loop, and a negative count becomes 0. Rows past
    // it are left as they were.
    const std::size_t count = std::min<std::size_t>(
        {line_count < 0 ? 0u : static_cast<std::size_t>(line_count), lines.size(), rows.size()});
    try {
        auto first = build_columns(*layout);
        for (std::size_t i = 0; i < count; ++i)
            rows[i] = build_row(*layout, lines[i]);
        return first;
    } catch (const std::bad_alloc&) {
        fatal_exit(text_no_memory);
    }
}

// Stops at the first empty row, so the rows have to be filled without gaps from index 0, as
// report_build does. The heading chain is freed even when the count is 0, and first is null
// afterwards.
void report_release(int line_count, report_row_table& rows, std::unique_ptr<report_column>& first) {
    const int count = std::min(line_count, report_line_capacity);
    for (int i = 0; i < count && rows[i]; ++i) {
        // Cell by cell, so that a long chain never unwinds recursively.
        auto cell = std::move(rows[i]);
        while (cell)
            cell = std::move(cell->next);
    }
    while (first)
        first = std::move(first->next);
}
