// The screen layer in a real terminal (tmux, 80 x 25): glyphs, colours, the
// monochrome rendering, keys, Ctrl-C and the terminal given back.
#include "tests/support/tmux_session.h"

#include <gtest/gtest.h>

namespace {

using testing_support::tmux_session;

const std::string probe = SCREEN_PROBE;

// Whether the captured pane sets the SGR attribute, alone or after a reset.
bool has_sgr(const std::string& screen, const std::string& attribute) {
    return screen.find("\x1b[" + attribute + "m") != std::string::npos ||
           screen.find("\x1b[0;" + attribute + "m") != std::string::npos;
}
// The terminal's mouse modes: reports asked for (1000), and in the SGR form
// (1006).
const std::string mouse_modes = "#{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}";

const std::vector<std::pair<std::string, std::string>> utf8_colour = {{"LANG", "C.UTF-8"},
                                                                      {"LC_ALL", "C.UTF-8"}};

TEST(ScreenTerminal, GlyphsAndColours) {
    tmux_session t(probe + " keys", utf8_colour);
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    std::string text = t.capture();
    EXPECT_NE(text.find("\u2554\u2550\u2550"), std::string::npos) << text;
    EXPECT_NE(text.find("\u2550\u2557"), std::string::npos) << text;
    EXPECT_NE(text.find("\u25BA ready \u25C4"), std::string::npos) << text;
    std::string colours = t.capture(true);
    // Yellow on red for the ready line, bright white on blue for the frame.
    EXPECT_NE(colours.find("93"), std::string::npos) << colours;
    EXPECT_NE(colours.find("41"), std::string::npos) << colours;
    EXPECT_NE(colours.find("97"), std::string::npos) << colours;
    EXPECT_NE(colours.find("44"), std::string::npos) << colours;
    t.send_keys("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

// A box drawn before work that makes no call into the screen layer is on the
// terminal while the work runs, on the colour and the monochrome adapter.
TEST(ScreenTerminal, PictureStandsWhileTheProgramWorks) {
    for (const bool monochrome : {false, true}) {
        SCOPED_TRACE(monochrome ? "monochrome" : "colour");
        auto env = utf8_colour;
        if (monochrome) env.emplace_back("NO_COLOR", "1");
        tmux_session t(probe + " wait", env);
        EXPECT_TRUE(t.wait_for("Please Wait..", std::chrono::milliseconds(3000))) << t.capture();
        EXPECT_EQ(t.wait_exit(), 0);
    }
}

TEST(ScreenTerminal, LineDrawingOutsideAUtf8Locale) {
    tmux_session t(probe + " keys", {{"LANG", "C"}, {"LC_ALL", "C"}});
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    // The frame's double lines and the triangles in the terminal's
    // alternate character set (tmux shows its cells between SO and SI).
    EXPECT_NE(t.capture(true).find("\x0elqqqqq"), std::string::npos) << t.capture(true);
    EXPECT_NE(t.capture(true).find("\x0e+\x0f ready \x0e,"), std::string::npos) << t.capture(true);
    t.send_keys("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(ScreenTerminal, MonochromeWithNoColor) {
    auto env = utf8_colour;
    env.emplace_back("NO_COLOR", "1");
    tmux_session t(probe + " keys", env);
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    std::string screen = t.capture(true);
    // 70h is reverse video, intensity is bold; no colour at all.
    EXPECT_TRUE(has_sgr(screen, "7")) << screen;
    EXPECT_TRUE(has_sgr(screen, "1")) << screen;
    EXPECT_EQ(screen.find("44"), std::string::npos) << screen;
    t.send_keys("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(ScreenTerminal, KeysOfEachKind) {
    tmux_session t(probe + " keys", utf8_colour);
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    const std::pair<const char*, const char*> keys[] = {
        {"F1", "key 3B00"},       {"F10", "key 4400"},  {"Up", "key 4800"},
        {"PageDown", "key 5100"}, {"Home", "key 4700"}, {"End", "key 4F00"},
        {"DC", "key 5300"},       {"BTab", "key 0F00"}, {"C-Home", "key 7700"},
        {"Enter", "key 000D"},    {"a", "key 0061"},    {"BSpace", "key 0008"},
        {"Escape", "key 001B"},   {"C-c", "key 001B"},  {"\u00e9", "key 0082"},
    };
    for (auto [key, shown] : keys) {
        SCOPED_TRACE(key);
        if (std::string(key) == "C-c") {
            // Ctrl-Break is ignored here: the screen still shows the last key.
            t.send_keys("C-c");
            t.send_keys("x");
            EXPECT_TRUE(t.wait_for("key 0078")) << t.capture();
            continue;
        }
        if (static_cast<unsigned char>(key[0]) >= 0x80) {
            t.send_text(key);
        } else {
            t.send_keys(key);
        }
        EXPECT_TRUE(t.wait_for(shown)) << t.capture();
    }
    t.send_keys("q");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.terminal_settings_restored());
    EXPECT_EQ(t.pane_format("#{alternate_on}#{cursor_flag}#{keypad_flag}"), "010");
}

TEST(ScreenTerminal, KeypadGivesCursorKeys) {
    tmux_session t(probe + " keypad", utf8_colour);
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    t.send_keys("KP8");
    EXPECT_TRUE(t.wait_for("key 4800")) << t.capture();
    t.send_keys("KP-");
    EXPECT_TRUE(t.wait_for("key 002D")) << t.capture();
    t.send_keys("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(ScreenTerminal, CtrlCEndsTheKeepdirsFormWithBreakIn) {
    tmux_session t(probe + " break", utf8_colour);
    ASSERT_TRUE(t.wait_for("working")) << t.capture();
    t.send_keys("C-c");
    ASSERT_TRUE(t.wait_for("Press any key")) << t.capture();
    EXPECT_NE(t.capture().find("working\n\nBreak in This Program\nPress any key"),
              std::string::npos)
        << t.capture();
    t.send_keys("z");
    EXPECT_EQ(t.wait_exit(), 3);
    EXPECT_TRUE(t.terminal_settings_restored());
    // The normal screen keeps the program's last picture.
    EXPECT_NE(t.capture().find("Break in This Program"), std::string::npos) << t.capture();
    EXPECT_EQ(t.pane_format("#{cursor_flag}"), "1");
}

// Before the program has cleared the screen the fatal message goes below the
// shell's lines like the rest of its text, and the prompt follows it.
TEST(ScreenTerminal, CtrlCBeforeTheFirstClearKeepsTheShellsLines) {
    tmux_session t("seq 3; " + probe + " prompt; s=$?; printf 'prompt$'; (exit $s)", utf8_colour);
    ASSERT_TRUE(t.wait_for("working")) << t.capture();
    t.send_keys("C-c");
    ASSERT_TRUE(t.wait_for("Press any key")) << t.capture();
    t.send_keys("z");
    EXPECT_EQ(t.wait_exit(), 3);
    EXPECT_TRUE(t.capture().starts_with(
        "1\n2\n3\nworking\n\nBreak in This Program\nPress any key\nprompt$\n"))
        << t.capture();
    EXPECT_EQ(t.capture(true).find('\x1b'), std::string::npos) << t.capture(true);
    EXPECT_TRUE(t.terminal_settings_restored());
}

TEST(ScreenTerminal, StandardErrorAppearsOnTheScreen) {
    tmux_session t(probe + " stderr", utf8_colour);
    ASSERT_TRUE(t.wait_for("KVXMSG: unknown mark")) << t.capture();
    EXPECT_NE(t.capture().find("ready"), std::string::npos) << t.capture();
    t.send_keys("a");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(ScreenTerminal, RedirectedStandardErrorGoesToItsFileUnchanged) {
    testing_support::temp_dir dir;
    std::string log = dir.str() + "/err.log";
    tmux_session t(probe + " stderr 2> " + testing_support::shell_quote(log), utf8_colour);
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    for (int i = 0; i < 250 && dir.read("err.log").empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(dir.read("err.log"), "KVXMSG: unknown mark\n");
    // The program still runs and its screen does not show the text.
    EXPECT_EQ(t.capture().find("KVXMSG"), std::string::npos) << t.capture();
    t.send_keys("a");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(ScreenTerminal, SmallTerminalGetsARequestAndThePictureComesBack) {
    tmux_session t(probe + " keys", utf8_colour, 60, 20);
    ASSERT_TRUE(t.wait_for("80 x 24")) << t.capture();
    EXPECT_EQ(t.capture().find("ready"), std::string::npos) << t.capture();
    t.resize(80, 25);
    EXPECT_TRUE(t.wait_for("ready")) << t.capture();
    t.send_keys("q");
    EXPECT_EQ(t.wait_exit(), 0);
}

TEST(ScreenTerminal, TerminalRestoredWhenTheProgramIsKilledOrCrashes) {
    struct row {
        const char* how;
        int status; // the shell's status for a death by that signal
    };
    const row cases[] = {{"TERM", 128 + 15}, {"HUP", 128 + 1}, {"crash", 128 + 11}, {"fatal", 3}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.how);
        tmux_session t(probe + " keys", utf8_colour);
        ASSERT_TRUE(t.wait_for("ready")) << t.capture();
        EXPECT_EQ(t.pane_format(mouse_modes), "111");
        if (std::string(c.how) == "crash") {
            t.send_keys("c");
        } else if (std::string(c.how) == "fatal") {
            t.send_keys("f");
            ASSERT_TRUE(t.wait_for("Invalid Corners")) << t.capture();
            t.send_keys("x");
        } else {
            t.signal_program(c.how);
        }
        EXPECT_EQ(t.wait_exit(), c.status);
        EXPECT_TRUE(t.terminal_settings_restored());
        EXPECT_EQ(t.pane_format("#{alternate_on}#{cursor_flag}#{keypad_flag}"), "010");
        EXPECT_EQ(t.pane_format(mouse_modes), "000");
    }
}

// Mouse reports are asked for on the alternate screen only, and not with
// NW_MOUSE=0.
TEST(ScreenTerminal, MouseReportingOnlyOnTheAlternateScreen) {
    struct row {
        const char* mode;
        const char* nw_mouse;
        const char* shows;
        const char* modes;
    };
    const row cases[] = {
        {"keys", nullptr, "ready", "111"},
        {"keys", "1", "ready", "111"},
        {"keys", "0", "ready", "000"},
        {"break", nullptr, "working", "000"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.mode << " NW_MOUSE=" << (c.nw_mouse ? c.nw_mouse : "unset"));
        auto env = utf8_colour;
        if (c.nw_mouse) {
            env.emplace_back("NW_MOUSE", c.nw_mouse);
        }
        tmux_session t(probe + " " + c.mode, env);
        ASSERT_TRUE(t.wait_for(c.shows)) << t.capture();
        EXPECT_EQ(t.pane_format(mouse_modes), c.modes);
        t.signal_program("TERM");
        EXPECT_TRUE(t.wait_exit().has_value());
        EXPECT_EQ(t.pane_format(mouse_modes), "000");
    }
}

// Runs the command as a job of a job-control shell, as at an interactive
// prompt: Ctrl-Z stops it, and the shell brings it back after a second.
std::string as_job(const std::string& command) {
    return "bash -c " + testing_support::shell_quote(
                            "set -m; " + command +
                            "; s=$?; while [ $s -ge 128 ] && [ $s -ne 130 ]; do sleep 1; "
                            "fg >/dev/null; s=$?; done; exit $s");
}

TEST(ScreenTerminal, CtrlZSuspendsWithTheTerminalRestoredAndRedrawsOnReturn) {
    tmux_session t(as_job(probe + " keys"), utf8_colour);
    ASSERT_TRUE(t.wait_for("ready")) << t.capture();
    t.send_keys("C-z");
    // Suspended: the terminal's own screen and cursor are back.
    ASSERT_TRUE(t.wait_for("Stopped")) << t.capture();
    EXPECT_EQ(t.pane_format("#{alternate_on}#{cursor_flag}"), "01");
    EXPECT_EQ(t.pane_format(mouse_modes), "000");
    // Running again: the picture is drawn anew and keys work.
    EXPECT_TRUE(t.wait_for("ready")) << t.capture();
    EXPECT_EQ(t.pane_format("#{alternate_on}"), "1");
    EXPECT_EQ(t.pane_format(mouse_modes), "111");
    t.send_keys("F3");
    EXPECT_TRUE(t.wait_for("key 3D00")) << t.capture();
    t.send_keys("q");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.terminal_settings_restored());
}

} // namespace
