// Reports of a known size and a session on the virtual terminal for the
// Print/Save dialog and the report output: a captured printer file and an
// H: drive in a fresh temporary directory, the current directory there too
// (help files), and every screen that waits for a key recorded.
#pragma once

#include "lib/screen/screen.h"
#include "platform/machine/printer.h"
#include "platform/terminal/test_double.h"
#include "rostview/report.h"
#include "rostview/workarea.h"
#include "tests/rostview/box_reader.h"
#include "tests/support/env_settings.h"
#include "tests/support/input_script.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_split.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rostview_testing {

// A report of `count` rows of the kind: the layout of report_build and rows
// made directly, so that a report may be longer than the browse screen's
// table of 100.
struct sample_report {
    std::unique_ptr<report_column> layout;
    std::vector<std::unique_ptr<report_cell>> rows;

    sample_report(char kind, int count) {
        report_row_table none;
        layout = report_build(0, none, {}, kind);
        for (int i = 1; i <= count; ++i) {
            auto first = std::make_unique<report_cell>();
            first->text = (kind == 'C' ? "Class " : kind == 'S' ? "S" : "P") + std::to_string(i);
            if (layout->column_count == 2) {
                first->next = std::make_unique<report_cell>();
                first->next->text = "Item " + std::to_string(i);
            }
            rows.push_back(std::move(first));
        }
    }
    int count() const { return static_cast<int>(rows.size()); }
};

using testing_support::split;

// The words of a box's text on one line, each run of line breaks one blank.
inline std::string flat(const std::string& text) {
    std::string line;
    for (char c : text) {
        if (c != '\n')
            line += c;
        else if (line.empty() || line.back() != ' ')
            line += ' ';
    }
    return line;
}

class report_session : public ::testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        ASSERT_TRUE(work_area_obtain());
        std::filesystem::create_directory(dir.path() / "home");
        dir.write("drives", "H: " + (dir.path() / "home").string() + "\n");
        env.set("NW_DRIVES", (dir.path() / "drives").string());
        env.set("NW_PRINTER", printer_path());
        env.set("NW_PRINTER_CHARSET", std::nullopt);
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        start_ticks = test_double_ticks();
    }
    void TearDown() override {
        script.reset();
        printer_end_job();
        std::filesystem::current_path(old_cwd);
        work_area_release();
    }

    std::string printer_path() const { return (dir.path() / "printer.out").string(); }
    std::string printed() const { return dir.read("printer.out"); }

    // The keys are typed one at a time whenever a key is awaited; the screen
    // at each wait, and the text of the box of each style on it, are kept.
    // A wait after the last key fails the test and gets an Esc.
    void type_keys(const std::vector<uint16_t>& keys) {
        script.emplace(
            typed(keys),
            [this] {
                std::vector<uint8_t> attributes;
                for (int row = 1; row <= 25; ++row)
                    for (int column = 1; column <= 80; ++column)
                        attributes.push_back(test_double_attr(row, column));
                waits.push_back({test_double_screen(), std::move(attributes), box_of(0x4F),
                                 box_of(0x20), box_of(0x30), test_double_ticks() - start_ticks});
            },
            after_last_input::fail_and_escape);
    }

    static std::string box_of(uint8_t attribute) {
        const auto box = find_box(attribute);
        return box ? flat(box_text(*box)) : "";
    }

    struct key_wait {
        std::vector<std::string> screen;
        std::vector<uint8_t> attributes; // row by row
        std::string error_box;
        std::string help_box;
        std::string notice_box;
        uint32_t ticks; // since the test began
    };

    // The attribute of a cell (1-based) at a key wait.
    uint8_t attr_at(std::size_t wait, int row, int column) const {
        return waits.at(wait).attributes.at(static_cast<std::size_t>((row - 1) * 80 + column - 1));
    }

    testing_support::temp_dir dir;
    testing_support::env_settings env;
    std::filesystem::path old_cwd;
    std::optional<input_script> script; // the keys of the test while it runs
    std::vector<key_wait> waits;
    uint32_t start_ticks = 0;
};

} // namespace rostview_testing
