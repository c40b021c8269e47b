// The presenter in front of a real terminal emulator: after every picture of
// a generated sequence the terminal shows exactly the video buffer and the
// cursor. Each sequence runs in colour and monochrome, UTF-8 and ASCII, on
// the normal screen (attribute 07h in the terminal's own colours), and for
// terminals with every capability the presenter can use (xterm), without
// back-colour erase, ECH and REP (tmux), and with none of them, from a fixed
// seed.
#include "platform/machine/video.h"
#include "platform/terminal/terminfo.h"
#include "platform/terminal/test_double.h"
#include "tests/support/screen_changes.h"
#include "tests/support/terminal_features.h"
#include "tests/support/vterm_terminal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::presented_screen;
using testing_support::screen_changes;
using testing_support::screen_rect;

struct terminal_kind {
    bool colour;
    bool utf8;
    bool normal_screen;
    const char* name; // of the capabilities
    terminfo_features features;
    bool line_drawing; // without UTF-8: xterm's alternate character set
};

constexpr terminfo_features xterm = every_terminfo_feature;
constexpr terminfo_features tmux{
    .erase_line = true, .scroll_region = true, .insert_delete_lines = true, .cursor_right = true};
constexpr terminfo_features bare{};

std::vector<terminal_kind> terminal_kinds() {
    std::vector<terminal_kind> kinds;
    for (bool colour : {true, false}) {
        for (bool utf8 : {true, false}) {
            kinds.push_back({colour, utf8, false, "Xterm", xterm, false});
            kinds.push_back({colour, utf8, false, "Tmux", tmux, false});
            kinds.push_back({colour, utf8, false, "Bare", bare, false});
        }
        kinds.push_back({colour, false, false, "XtermLines", xterm, true});
        kinds.push_back({colour, false, false, "BareLines", bare, true});
    }
    kinds.push_back({true, true, true, "Xterm", xterm, false});
    kinds.push_back({true, false, true, "Tmux", tmux, false});
    kinds.push_back({true, true, true, "Bare", bare, false});
    kinds.push_back({true, false, true, "XtermLines", xterm, true});
    return kinds;
}

std::string kind_name(const testing::TestParamInfo<terminal_kind>& info) {
    return std::string(info.param.colour ? "Colour" : "Mono") +
           (info.param.utf8 ? "Utf8" : "Ascii") + (info.param.normal_screen ? "NormalScreen" : "") +
           info.param.name;
}

class PresenterExact : public testing::TestWithParam<terminal_kind> {
  protected:
    void SetUp() override {
        test_double_options o;
        o.monochrome = !GetParam().colour;
        test_double_install(o);
    }

    terminal_capabilities caps() const {
        terminal_capabilities c;
        c.colour = GetParam().colour;
        c.utf8 = GetParam().utf8;
        c.default_07 = GetParam().normal_screen;
        c.terminal = GetParam().features;
        c.repeat_utf8 = c.terminal.repeat_char;
        if (GetParam().line_drawing) {
            // The installed xterm entry's set and switches.
            const std::optional<std::string> entry = terminfo_entry("xterm");
            EXPECT_TRUE(entry.has_value());
            c.lines = line_drawing_from(terminfo_standard_string(entry.value_or(""), 146),
                                        terminfo_standard_string(entry.value_or(""), 25),
                                        terminfo_standard_string(entry.value_or(""), 38));
            EXPECT_FALSE(c.lines.on.empty());
        }
        return c;
    }

    // Shows the screen and checks it; stops the test at the first difference.
    void check(presented_screen& s, int frame) {
        std::string difference = s.show();
        ASSERT_EQ(difference, "") << "after frame " << frame << ", which sent "
                                  << testing::PrintToString(s.bytes);
    }

    // Frames made by `change` (called with the script) from a fixed seed.
    template <typename Change> void run(int frames, Change change, uint32_t seed = 16) {
        std::mt19937 rng(seed);
        screen_changes script([&rng] { return static_cast<uint8_t>(rng()); });
        presented_screen s(caps());
        for (int frame = 0; frame < frames; ++frame) {
            change(script, frame);
            ASSERT_NO_FATAL_FAILURE(check(s, frame));
        }
    }
};

TEST_P(PresenterExact, RandomCells) {
    run(200, [](screen_changes& s, int) { s.random_cells(); });
}

TEST_P(PresenterExact, BoxesOpenedOverAScreenAndClosedAgain) {
    run(200, [](screen_changes& s, int frame) {
        if (frame == 0) {
            for (int i = 0; i < 30; ++i) {
                s.random_cells();
            }
        } else if (frame % 3 == 0) {
            s.close_box();
        } else {
            s.open_box();
        }
    });
}

TEST_P(PresenterExact, ListScrollsInWindowsOfEverySize) {
    run(video_rows * 6, [](screen_changes& s, int frame) {
        int height = 1 + frame / 6;
        int top = s.below(video_rows - height + 1);
        static constexpr int widths[] = {80, 1, 2, 40, 76, 79};
        int width = widths[frame % 6];
        int left = s.below(video_columns - width + 1);
        screen_rect r{top, left, top + height - 1, left + width - 1};
        s.random_cells();
        for (int n = 1 + s.below(4); n > 0; --n) {
            s.scroll_list(r, s.below(2) == 0, 1, s.attribute());
        }
    });
}

TEST_P(PresenterExact, ScrollsOfSeveralLinesAndWholeWindows) {
    run(200, [](screen_changes& s, int) {
        s.random_cells();
        s.scroll();
    });
}

TEST_P(PresenterExact, ScreensClearedInOneAttribute) {
    run(60, [](screen_changes& s, int frame) {
        s.clear();
        if (frame % 2 == 0) {
            s.random_cells();
        }
    });
}

TEST_P(PresenterExact, AttributeOnlyChanges) {
    run(200, [](screen_changes& s, int frame) {
        if (frame == 0) {
            for (int i = 0; i < 40; ++i) {
                s.random_cells();
            }
        }
        s.attribute_run();
    });
}

TEST_P(PresenterExact, LongRunsOfBlanks) {
    run(200, [](screen_changes& s, int) {
        s.blank_run();
        if (s.below(3) == 0) {
            s.random_cells();
        }
    });
}

TEST_P(PresenterExact, TheLastCellOfTheScreen) {
    run(60, [](screen_changes& s, int frame) {
        s.last_cell();
        if (frame % 2 == 0) {
            s.cursor();
        }
        if (frame % 5 == 0) {
            s.scroll_list({0, 0, video_rows - 1, video_columns - 1}, true, 1, s.attribute());
        }
    });
}

TEST_P(PresenterExact, CursorPositionsAndShapes) {
    run(100, [](screen_changes& s, int frame) {
        s.cursor();
        if (frame % 4 == 0) {
            s.teletype();
        }
    });
}

TEST_P(PresenterExact, TerminalResizedInBetween) {
    std::mt19937 rng(16);
    screen_changes script([&rng] { return static_cast<uint8_t>(rng()); });
    presented_screen s(caps());
    static constexpr int sizes[][2] = {{25, 80}, {24, 80},  {25, 80}, {30, 100},
                                       {10, 40}, {40, 132}, {25, 80}};
    for (int frame = 0; frame < 70; ++frame) {
        if (frame % 10 == 5) {
            const int* size = sizes[(frame / 10) % 7];
            s.resize(size[0], size[1]);
        }
        script.any_change();
        ASSERT_NO_FATAL_FAILURE(check(s, frame));
    }
}

// A larger terminal shows the picture centred, the cells around it blank in
// the terminal's own colours; one of 24 rows shows rows 1-24, or rows 2-25
// while the cursor stands on row 25; the cursor is shown where its cell is.
TEST_P(PresenterExact, CentredAndTwentyFourRowViews) {
    static constexpr int sizes[][2] = {{24, 80}, {40, 132}, {26, 81}, {24, 101}, {25, 90}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(testing::Message() << size[1] << " x " << size[0]);
        test_double_install({.monochrome = !GetParam().colour});
        std::mt19937 rng(7);
        screen_changes script([&rng] { return static_cast<uint8_t>(rng()); });
        presented_screen s(caps());
        s.resize(size[0], size[1]);
        for (int frame = 0; frame < 150; ++frame) {
            script.any_change();
            if (frame % 5 == 2) {
                bios_set_cursor_position(static_cast<uint8_t>(video_rows - 1 - script.below(2)),
                                         static_cast<uint8_t>(script.below(video_columns)));
            }
            ASSERT_NO_FATAL_FAILURE(check(s, frame));
        }
    }
}

TEST_P(PresenterExact, MixedSequences) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        test_double_install({.monochrome = !GetParam().colour});
        run(
            150,
            [](screen_changes& s, int) {
                for (int n = 1 + s.below(3); n > 0; --n) {
                    s.any_change();
                }
            },
            seed);
    }
}

// Frames, boxes and the signs of the alternate character set: each drawn
// with it where the terminal has the set, over and under other text.
TEST_P(PresenterExact, LineCharactersOfEveryKind) {
    run(120, [](screen_changes& s, int frame) {
        static const std::string lines = "\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC"
                                         "\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9"
                                         "\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6"
                                         "\xD7\xD8\xD9\xDA\xDB\xF1\xF2\xF3\xF8\xF9\xFA\xE3\x9C"
                                         "\x10\x11\x1E\x1F";
        const int row = frame % video_rows;
        const int column = (frame * 7) % 20;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto at = static_cast<int>(
                (static_cast<std::size_t>(column) + i * (1 + frame % 2)) % video_columns);
            screen_changes::put(row, at, static_cast<uint8_t>(lines[i]),
                                static_cast<uint8_t>(0x17 + frame % 3 * 0x10));
        }
        if (frame % 5 == 0) {
            s.random_cells();
        }
        if (frame % 3 == 0) {
            s.open_box();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Terminals, PresenterExact, testing::ValuesIn(terminal_kinds()), kind_name);

// The normal screen before the program's first clear: the terminal shows the
// user's lines, the program's teletype text goes out at the terminal's
// cursor and its other changes in place, leaving the user's lines as they
// were; after the clear the screen is the program's and exact.
TEST(PresenterExactNormalScreen, UsersLinesStayUntilTheFirstClear) {
    test_double_install();
    terminal_capabilities caps;
    caps.default_07 = true;
    caps.terminal = xterm;
    caps.repeat_utf8 = true;
    testing_support::vterm_terminal term(video_rows, video_columns, true);
    const std::string users[] = {"user$ ls", "file1 file2 notes.txt", "user$ keepdirs /A"};
    for (const std::string& line : users) {
        term.feed(line + "\r\n");
    }
    bios_set_cursor_position(3, 0);
    presenter p;
    present_shell_start(p, video_memory(0xB800), bios_get_cursor(), true);
    std::string out;
    for (char c : std::string("KEEPDIRS 1.0\r\n")) {
        present_teletype(p, static_cast<uint16_t>(0x0700 | static_cast<uint8_t>(c)), caps, out);
        bios_teletype(static_cast<uint8_t>(c));
    }
    term.feed(out);
    // Changes in place on the user's rows, a few cells apart, and on the
    // program's row: only those cells change.
    auto present = [&] {
        out.clear();
        present_frame(p, video_memory(0xB800), bios_get_cursor(), caps, out, video_take_scrolls());
        term.feed(out);
    };
    screen_changes::put(1, 3, '7', 0x07);
    screen_changes::put(1, 6, '9', 0x07);
    screen_changes::put(2, 5, 'X', 0x07);
    screen_changes::put(2, 12, 'X', 0x07);
    screen_changes::put(4, 10, '3', 0x0F);
    present();
    EXPECT_EQ(term.row_text(1, 21), "fil71 9ile2 notes.txt");
    EXPECT_EQ(term.row_text(2, 17), "user$XkeepdiXs /A");
    // Blanked again: the user's letters between them stay.
    screen_changes::put(2, 5, ' ', 0x07);
    screen_changes::put(2, 12, ' ', 0x07);
    present();
    EXPECT_EQ(term.row_text(0, 21), "user$ ls             ");
    EXPECT_EQ(term.row_text(2, 17), "user$ keepdi s /A");
    EXPECT_EQ(term.row_text(3, 12), "KEEPDIRS 1.0");
    EXPECT_EQ(term.row_text(4, 11), "          3");

    // The clear: the terminal side starts a fresh picture.
    bios_scroll_up(0, 0x07, 0, 0, video_rows - 1, video_columns - 1);
    screen_changes::put(0, 0, 'K', 0x07);
    p = presenter{};
    present();
    EXPECT_EQ(testing_support::screen_difference(term, video_memory(0xB800), bios_get_cursor(),
                                                 caps, true, true),
              "");
}

} // namespace
