/*
 * Checks how text lines are cut into report columns and rows, and that releasing a report frees
 * all it allocated. The global operator new and delete are replaced for the whole program by
 * versions that count live blocks. The memory tests note the count before a build and expect the
 * same count after report_release. Both calls work on a row table owned by the caller and on the
 * returned chain of columns, so a test passes the same table and pointer to each.
 */
#include "rostview/report.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

// Counts the blocks of the global allocator that are alive, so that a test
// can see everything of a report given back.
namespace {
// Atomic because the operators serve all threads of the program, not just the one running a test.
std::atomic<long> live_blocks{0};
}

// std::free on a block of this operator new is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    // malloc may return null for a size of 0, which would be taken for exhausted memory; operator
    // new must return a real pointer even then.
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    ++live_blocks;
    return p;
}
void operator delete(void* p) noexcept {
    // Deleting null is allowed and frees nothing, so it must not lower the count.
    if (!p) return;
    --live_blocks;
    std::free(p);
}
// Forwards to the plain form, so a block is counted off once whichever form the compiler picks.
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
#pragma GCC diagnostic pop

namespace {

// Follows the chain of cells from the first column to the last; a null cell gives an empty list.
std::vector<std::string> row_texts(const report_cell* cell) {
    std::vector<std::string> texts;
    for (; cell; cell = cell->next.get())
        texts.push_back(cell->text);
    return texts;
}

TEST(ReportBuild, LayoutOfEachKind) {
    struct layout_case {
        char kind;
        std::string title;
        std::vector<std::string> headings;
        std::array<std::uint8_t, 4> widths;
    };
    const std::vector<layout_case> cases = {
        {'C', "CLASS DESCRIPTION REPORT", {"Current Classes"}, {38, 0, 0, 0}},
        {'S', "STUDENT REPORT", {"UserID", "Name"}, {14, 38, 0, 0}},
        {'P', "PROGRAM REPORT", {"ProgramID", "Description"}, {11, 38, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        report_row_table rows;
        // The columns are built even when there are no lines.
        auto first = report_build(0, rows, {}, c.kind);
        ASSERT_TRUE(first);
        EXPECT_EQ(first->title, c.title);
        EXPECT_EQ(first->subtitle_1, "");
        EXPECT_EQ(first->subtitle_2, "");
        EXPECT_EQ(first->column_count, c.headings.size());
        EXPECT_EQ(first->column_widths, c.widths);
        std::vector<std::string> headings;
        for (const report_column* column = first.get(); column; column = column->next.get())
            headings.push_back(column->heading);
        EXPECT_EQ(headings, c.headings);
        if (first->next) {
            // Title and column count belong to the first column of the chain alone.
            EXPECT_EQ(first->next->title, "");
            EXPECT_EQ(first->next->column_count, 0);
        }
        EXPECT_FALSE(rows[0]);
        report_release(0, rows, first);
        EXPECT_FALSE(first);
    }
}

TEST(ReportBuild, CellsAreTheColumnSpansWithoutTrailingBlanks) {
    struct cell_case {
        char kind;
        std::string line;
        std::vector<std::string> cells;
    };
    const std::string sixty = "Advanced Placement Computer Science Principles, Period 3 Rm";
    const std::vector<cell_case> cases = {
        {'C', sixty + "4", {sixty.substr(0, 38)}},
        {'C', "Algebra II", {"Algebra II"}},
        {'C', "", {""}},
        {'C', "Biology" + std::string(31, ' ') + "after 38", {"Biology"}},
        {'C', std::string(38, ' '), {""}},
        {'S',
         "ASMITH" + std::string(11, ' ') + "Anna Smith" + std::string(15, ' '),
         {"ASMITH", "Anna Smith"}},
        {'S', "ABCDEFGHIJKLMNOPQRSTU", {"ABCDEFGHIJKLMN", "RSTU"}},
        {'S', "SHORTID", {"SHORTID", ""}},
        {'S', std::string(17, ' ') + std::string(45, 'n'), {"", std::string(38, 'n')}},
        {'P', "WP51" + std::string(10, ' ') + "Word Processing", {"WP51", "Word Processing"}},
        {'P', "ABCDEFGHIJKLMN" + std::string(40, 't'), {"ABCDEFGHIJK", std::string(38, 't')}},
        {'P', std::string("ID\0hidden", 9), {"ID", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + " '" + c.line + "'");
        report_row_table rows;
        const std::vector<std::string> lines{c.line};
        auto first = report_build(1, rows, lines, c.kind);
        EXPECT_EQ(row_texts(rows[0].get()), c.cells);
        report_release(1, rows, first);
    }
}

TEST(ReportBuild, HundredLinesGiveHundredRowsAndReleaseGivesEverythingBack) {
    // Each line: an id filled with blanks to 17 characters, then a name.
    auto line = [](int i) {
        std::string id = "ID" + std::to_string(i);
        return id + std::string(17 - id.size(), ' ') + "Name " + std::to_string(i);
    };
    auto cells = [&](char kind, int i) -> std::vector<std::string> {
        const std::string id = "ID" + std::to_string(i), name = "Name " + std::to_string(i);
        // The longest line has 17 + 7 = 24 characters, within the 38 of the class column, so it
        // comes back whole.
        if (kind == 'C') return {line(i)};
        if (kind == 'S') return {id, name};
        return {id, "   " + name}; // the program column starts at character 15
    };
    for (char kind : {'C', 'S', 'P'}) {
        SCOPED_TRACE(kind);
        std::vector<std::string> lines;
        for (int i = 0; i < 100; ++i)
            lines.push_back(line(i));
        // Taken after the lines are filled, so that their own blocks are in both counts and cancel
        // out.
        const long before = live_blocks;
        report_row_table rows;
        auto first = report_build(100, rows, lines, kind);
        const long during = live_blocks;
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(row_texts(rows[i].get()), cells(kind, i)) << i;
        // Shows that the counter sees the report's blocks; otherwise the equality after the
        // release would prove nothing.
        EXPECT_GT(during, before);
        report_release(100, rows, first);
        EXPECT_EQ(live_blocks, before);
        EXPECT_FALSE(first);
        for (const auto& row : rows)
            EXPECT_FALSE(row);
    }
}

TEST(ReportBuild, NothingRemainsAfterReleasingAnEmptyReport) {
    const long before = live_blocks;
    report_row_table rows;
    // Even without rows there are two columns to give back.
    auto first = report_build(0, rows, {}, 'S');
    report_release(0, rows, first);
    EXPECT_EQ(live_blocks, before);
}

TEST(ReportBuild, LineCountIsBoundByTheLinesGivenAndAnUnknownKindBuildsNothing) {
    report_row_table rows;
    const std::vector<std::string> lines{"one", "two"};
    auto first = report_build(5, rows, lines, 'C');
    EXPECT_TRUE(rows[1]);
    EXPECT_FALSE(rows[2]);
    // The count may exceed the rows that were filled; the empty entries are passed over.
    report_release(5, rows, first);
    EXPECT_FALSE(rows[0]);

    // No columns and no rows come of an unknown kind, so there is nothing to release.
    auto none = report_build(2, rows, lines, 'X');
    EXPECT_FALSE(none);
    EXPECT_FALSE(rows[0]);
}

} // namespace
