// rostview and keepdirs in the X terminal windows a person opens (xterm and
// the VTE-based xfce4-terminal under an X server of the test's own), each at
// its own default size (80 x 24 for both), the screen read back through the
// terminal itself. xterm keeps its size (its window operations are off by
// default), so the class screen shows at 80 x 24; xfce4-terminal grows to
// 80 x 25 when rostview asks and gets its old size back at the end.
//
// Each row of `sessions` is one program run: the steps (keys typed, then
// texts the screen must show), the exit status, the texts the terminal shows
// after the program ended, and the size it has then.
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_terminal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::shell_quote;
using testing_support::x_terminal_kind;

struct x_step {
    std::string keys;               // xdotool key names; empty: none
    std::vector<std::string> shows; // texts on the screen afterwards
    std::vector<std::string> lacks; // texts not on it
};

struct x_session {
    const char* name;
    x_terminal_kind kind;
    const char* program; // rostview or keepdirs
    std::vector<x_step> steps;
    int status;
    std::vector<std::string> after; // texts that stand in the terminal after the end
    int rows_during = 0;            // the screen's rows read back while it runs, 0: not checked
    // Before the program the shell gives the cursor a shape of the user's own
    // (a steady underline); after it, the shell asks the terminal for the
    // cursor's shape (DECRQSS) and shows the answer as "cursor style: ...".
    bool cursor_probe = false;
};

void PrintTo(const x_session& s, std::ostream* out) {
    *out << s.name;
}

// The class list's 19 rows, all shown at 80 x 24: a course per class.
std::string course(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "Course %02d", n);
    return name;
}

std::vector<std::string> every_course() {
    std::vector<std::string> names;
    for (int n = 1; n <= 19; ++n) {
        names.push_back(course(n));
    }
    names.emplace_back("Highlighted Item 1 of 19");
    names.emplace_back("[F1]=Help  [F3]=Print  [F10]=Investigate Highlighted  [Esc]=Exit");
    return names;
}

const std::string heading = "Creating zero byte files to preserve directories during TAPE BACKUP";

const x_session sessions[] = {
    {"XtermClassScreenAt80x24",
     x_terminal_kind::xterm,
     "rostview",
     {{"", every_course(), {"Please make"}}, {"Escape", {}, {}}},
     0,
     {},
     24},
    {"XfceClassScreenGrowsAndShrinksBack",
     x_terminal_kind::xfce4_terminal,
     "rostview",
     {{"", every_course(), {"Please make"}}, {"Escape", {}, {}}},
     0,
     {},
     25},
    {"XtermClassOpenedWithAlt0",
     x_terminal_kind::xterm,
     "rostview",
     {{"", {"Highlighted Item 1 of 19"}, {}},
      {"alt+0", {"Students and Programs in Course 01"}, {}},
      {"Escape", {"Highlighted Item 1 of 19"}, {"Students and Programs in"}},
      {"Escape", {}, {}}},
     0,
     {"cursor style: 1$r4 q"},
     0,
     true},
    {"XfceClassOpenedWithAlt0",
     x_terminal_kind::xfce4_terminal,
     "rostview",
     {{"", {"Highlighted Item 1 of 19"}, {}},
      {"alt+0", {"Students and Programs in Course 01"}, {}},
      {"Escape", {"Highlighted Item 1 of 19"}, {"Students and Programs in"}},
      {"Escape", {}, {}}},
     0,
     {}},
    {"XtermKeepdirsCountsStay",
     x_terminal_kind::xterm,
     "keepdirs",
     {},
     0,
     {heading, "# of directories processed  :  2", "# of zero byte files created:  2"}},
    {"XfceKeepdirsCountsStay",
     x_terminal_kind::xfce4_terminal,
     "keepdirs",
     {},
     0,
     {heading, "# of directories processed  :  2", "# of zero byte files created:  2"}},
};

class XTerminal : public ::testing::TestWithParam<x_session> {
  protected:
    // A class tree of 19 classes for rostview, a tree of two empty
    // directories for keepdirs.
    std::string command(const std::string& program, bool cursor_probe) {
        for (int n = 1; n <= 19; ++n) {
            const std::string name = "KVX" + std::to_string(n);
            const std::string dir = "sys/CLASSES/T1/" + name + "/";
            tmp.write(dir + name + ".ITM", "1^" + course(n) + "^\r\n");
            tmp.write(dir + name + ".use", std::string("Smith, Tom") + std::string(16, ' ') +
                                               "TSMITH" + std::string(36, ' ') + "\r\n");
            tmp.write(dir + "S.MNU", "\x81!Fractions^R:\\FRAC.EXE^%V%G^:FRAC\r\n");
        }
        tmp.mkdir("tree/a");
        tmp.mkdir("tree/b");
        tmp.mkdir("work");
        tmp.write("drives", "H: " + tmp.str() + "/work\n");
        const std::string settings =
            "NW_VOLUMES=" + shell_quote("SYS=" + tmp.str() + "/sys:TV=" + tmp.str()) +
            " NW_DRIVES=" + shell_quote(tmp.str() + "/drives");
        const std::string args = program == "rostview" ? " T1" : " /A /D=TV:tree";
        std::string line = "cd " + shell_quote(tmp.str() + "/work") + " && " + settings + " " +
                           shell_quote(testing_support::built_program(program)) + args;
        if (cursor_probe) {
            line = "printf '\\033[4 q'; " + line +
                   "; status=$?; stty -echo -icanon min 0 time 10; printf '\\033P$q q\\033\\\\';"
                   " answer=$(dd bs=1 count=10 2>/dev/null | tr -dc '0-9$r q'); stty sane;"
                   " echo \"cursor style: $answer\"; (exit $status)";
        }
        return line;
    }

    testing_support::temp_dir tmp;
};

TEST_P(XTerminal, Session) {
    const x_session& s = GetParam();
    KVX_REQUIRE_X_TERMINAL(s.kind);
    testing_support::x_display display;
    ASSERT_TRUE(display.running()) << "Xvfb did not start";
    testing_support::x_terminal term(display, s.kind, command(s.program, s.cursor_probe),
                                     {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
    ASSERT_TRUE(term.started()) << "no " << testing_support::x_terminal_name(s.kind) << " window";
    EXPECT_EQ(term.size_before(), "24 80") << "the terminal's own default size";
    for (const x_step& step : s.steps) {
        SCOPED_TRACE("after keys \"" + step.keys + "\"");
        if (!step.keys.empty()) {
            term.send_keys(step.keys);
        }
        if (step.shows.empty()) {
            continue;
        }
        ASSERT_TRUE(term.wait_for(step.shows.front())) << term.screen();
        // The picture as it settles (a terminal that grows repaints it).
        std::string screen;
        bool all = testing_support::wait_until(
            [&] {
                screen = term.screen();
                for (const std::string& text : step.shows) {
                    if (screen.find(text) == std::string::npos) {
                        return false;
                    }
                }
                return true;
            },
            std::chrono::seconds(5));
        EXPECT_TRUE(all) << screen;
        for (const std::string& text : step.shows) {
            EXPECT_NE(screen.find(text), std::string::npos) << text << " in\n" << screen;
        }
        for (const std::string& text : step.lacks) {
            EXPECT_EQ(screen.find(text), std::string::npos) << text << " in\n" << screen;
        }
        if (s.rows_during > 0) {
            // The screen's rows as the terminal gives them back; the picture's
            // last one shown is never blank (the key line or the frame's edge).
            std::size_t rows = 0;
            testing_support::wait_until(
                [&] {
                    screen = term.screen();
                    while (!screen.empty() && (screen.back() == '\n' || screen.back() == ' ')) {
                        screen.pop_back();
                    }
                    rows = screen.empty() ? 0 : 1;
                    for (char c : screen) {
                        rows += c == '\n';
                    }
                    return rows == static_cast<std::size_t>(s.rows_during);
                },
                std::chrono::seconds(5));
            EXPECT_EQ(rows, static_cast<std::size_t>(s.rows_during)) << screen;
        }
    }
    ASSERT_EQ(term.wait_exit(), s.status) << term.screen();
    // A terminal that grew on request gets its old size back a moment later.
    testing_support::wait_until([&] { return term.size_now() == term.size_before(); },
                                std::chrono::seconds(5));
    EXPECT_EQ(term.size_now(), term.size_before()) << "the terminal's old size back";
    if (!s.after.empty()) {
        std::string screen;
        testing_support::wait_until([&] {
            screen = term.screen();
            return screen.find(s.after.back()) != std::string::npos;
        });
        for (const std::string& text : s.after) {
            EXPECT_NE(screen.find(text), std::string::npos) << text << " in\n" << screen;
        }
    }
}

std::string session_name(const ::testing::TestParamInfo<x_session>& row) {
    return row.param.name;
}

INSTANTIATE_TEST_SUITE_P(Terminals, XTerminal, ::testing::ValuesIn(sessions), session_name);

} // namespace
