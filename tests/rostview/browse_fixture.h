// Whole screens of the class browser on the virtual terminal: a class tree
// of teacher T1 in a fresh temporary volume, the program's help files in a
// fresh current directory, and the screen read back as UTF-8 pictures.
#pragma once

#include "tests/rostview/class_tree.h"

#include "tests/rostview/box_reader.h"

#include "platform/machine/printer.h"
#include "platform/terminal/cp437.h"
#include "rostview/browse.h"
#include "rostview/workarea.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace rostview_testing {

// One cell row (or part of one) as UTF-8, code page 437 glyphs turned into
// their Unicode characters.
inline std::string utf8(const std::string& cells) {
    std::string out;
    for (unsigned char c : cells) {
        cp437_append_utf8(out, c);
    }
    return out;
}

// The rows of a screen text (test_double_text, or an element of
// seen_screens) as UTF-8, one string per row.
inline std::vector<std::string> picture(const std::string& screen_text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start <= screen_text.size()) {
        std::size_t end = screen_text.find('\n', start);
        if (end == std::string::npos) end = screen_text.size();
        rows.push_back(utf8(screen_text.substr(start, end - start)));
        start = end + 1;
    }
    rows.resize(25);
    return rows;
}

// Compares two pictures row by row, each differing row reported with its number.
inline void expect_rows(const std::vector<std::string>& actual,
                        const std::vector<std::string>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "row " << i + 1;
}

// The words of the box on the screen (notice, help or error style),
// joined by single blanks; empty without a box.
inline std::string box_words() {
    for (uint8_t attribute : std::initializer_list<uint8_t>{0x30, 0x20, 0x4F}) {
        const auto box = find_box(attribute);
        if (!box) continue;
        std::string words;
        for (char c : box_text(*box)) {
            const bool blank = c == ' ' || c == '\n';
            if (blank && (words.empty() || words.back() == ' ')) continue;
            words += blank ? ' ' : c;
        }
        if (!words.empty() && words.back() == ' ') words.pop_back();
        return words;
    }
    return {};
}

inline std::filesystem::path source_dir() {
    const char* dir = std::getenv("KVX_SOURCE_DIR");
    return dir ? dir : ".";
}

class browse_screens : public class_tree {
  protected:
    void SetUp() override {
        class_tree::SetUp();
        spool.mkdir("home");
        spool.write("drives", "H: " + spool.str() + "/home\n");
        for (const char* name :
             {classes_help_file, members_help_file, print_help_file, save_help_file})
            std::filesystem::copy_file(source_dir() / "rostview/help" / name, cwd.path() / name);
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(cwd.path());
        browse_state.program_help = HelpRecord{nullptr, '^', browser_memory.work_area};
        browse_reset();
    }
    void TearDown() override {
        std::filesystem::current_path(old_cwd);
        printer_end_job();
        class_tree::TearDown();
    }

    // A class of T1: its description file, and its user and menu files
    // when given.
    void make_class(const std::string& name, const std::string& description,
                    const std::vector<std::string>& students,
                    const std::vector<std::string>& menu_lines, bool with_menu = true) {
        const std::string dir = "Classes/T1/" + name + "/";
        write(dir + name + ".ITM", "1^" + description + "^\r\n");
        if (!students.empty()) {
            std::string records;
            for (const auto& s : students)
                records += s;
            write(dir + name + ".use", records);
        }
        if (with_menu) {
            std::string menu;
            for (const auto& line : menu_lines)
                menu += line + "\r\n";
            write(dir + "S.MNU", menu);
        }
    }

    // Keys typed one at a time as the program waits for them; each screen
    // is kept in seen_screens and the words of the box on it (notice, help
    // or error style; empty without a box) in seen_boxes.
    void type_keys(const std::vector<uint16_t>& keys) {
        script.emplace(typed(keys), [this] {
            seen_screens.push_back(test_double_text());
            seen_boxes.push_back(box_words());
        });
    }

    // Runs browse_classes over the loaded catalogue with the keys typed.
    void browse(const std::vector<uint16_t>& keys) {
        type_keys(keys);
        browse_classes(catalogue.class_count, "T1");
    }

    std::vector<std::string> seen_boxes;

    testing_support::temp_dir cwd;
    std::filesystem::path old_cwd;
    testing_support::temp_dir spool;
    // The printer writes into spool/printer.txt; H: is spool/home.
    testing_support::scoped_env printer{"NW_PRINTER", spool.str() + "/printer.txt"};
    testing_support::scoped_env drives{"NW_DRIVES", spool.str() + "/drives"};

    std::string printed() const { return spool.read("printer.txt"); }
    std::string saved(const std::string& name) const { return spool.read("home/" + name); }
};

// A program line of a class menu file.
inline std::string program_line(const std::string& title, const std::string& id) {
    return "\x81!" + title + "^W:\\APPS\\RUN.EXE^%V%G^:" + id;
}

} // namespace rostview_testing
