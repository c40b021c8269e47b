// The screen layer in a terminal of the test's own (the keyboard protocol, the
// cursor's shape given back): a pseudo-terminal whose
// other side the test plays, showing what the program draws through
// libvterm (which also answers the device attributes and cursor queries) and
// speaking the progressive keyboard protocol or not: it answers CSI ? u with
// its flags and keeps the stack of modes that CSI > flags u pushes and
// CSI < u pops. The terminal driver between them is the real one, so
// Ctrl-C, Ctrl-Z and Ctrl-\ meet the line discipline as they do anywhere.
#include "tests/support/pty_program.h"
#include "tests/support/shell.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string probe = SCREEN_PROBE;
using namespace std::chrono_literals;

class pty_terminal {
  public:
    pty_terminal(const std::string& command, bool speaks_protocol,
                 const std::vector<std::pair<std::string, std::string>>& env)
        : speaks_(speaks_protocol), vt_(vterm_new(25, 80)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
        vterm_output_set_callback(
            vt_,
            [](const char* s, size_t n, void* self) {
                static_cast<pty_terminal*>(self)->answers_.append(s, n);
            },
            this);
        const testing_support::pty_program started = testing_support::start_in_pty(command, env);
        master_ = started.master;
        pid_ = started.pid;
        tcgetattr(master_, &before_);
    }
    pty_terminal(const pty_terminal&) = delete;
    pty_terminal& operator=(const pty_terminal&) = delete;
    ~pty_terminal() {
        if (pid_ > 0 && !status_) {
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        vterm_free(vt_);
    }

    // Reads what the program sends until `done` holds or the time is up.
    template <typename Done> bool pump_until(Done done, std::chrono::milliseconds limit = 5000ms) {
        const auto give_up = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                give_up - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 50))) <= 0) continue;
            char buf[4096];
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n <= 0) {
                // The program's side is closed: only its status is left to see.
                std::this_thread::sleep_for(10ms);
                continue;
            }
            take(std::string_view(buf, static_cast<std::size_t>(n)));
        }
        return true;
    }

    bool shows(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
        return pump_until([&] { return screen_text().find(text) != std::string::npos; }, limit);
    }

    void send(const std::string& bytes) {
        [[maybe_unused]] ssize_t n = write(master_, bytes.data(), bytes.size());
    }

    std::optional<int> wait_exit() {
        pump_until(
            [&] {
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return status_.has_value();
            },
            10000ms);
        // What the program sent last is still to be read.
        for (;;) {
            pollfd p{master_, POLLIN, 0};
            char buf[4096];
            ssize_t n = 0;
            if (poll(&p, 1, 100) <= 0 || (n = read(master_, buf, sizeof buf)) <= 0) break;
            take(std::string_view(buf, static_cast<std::size_t>(n)));
        }
        return status_;
    }

    std::string screen_text() const {
        std::string s;
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                VTermScreenCell c{};
                vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
                s += c.chars[0] == 0     ? ' '
                     : c.chars[0] < 0x80 ? static_cast<char>(c.chars[0])
                                         : '?';
            }
            s += '\n';
        }
        return s;
    }

    // The protocol's events in order: "query", "push 1", "pop"; "Stopped"
    // where the job-control shell said so.
    const std::vector<std::string>& events() const { return events_; }
    const std::vector<int>& stack() const { return stack_; }
    // The cursor shapes (DECSCUSR, CSI n SP q) the program sent, in order.
    const std::vector<std::string>& shapes() const { return shapes_; }
    const termios& settings_before() const { return before_; }
    termios settings_now() const {
        termios now{};
        tcgetattr(master_, &now);
        return now;
    }

  private:
    // Feeds the program's bytes to the emulator, a whole escape sequence at
    // a time, answering the protocol's query in its place.
    void take(std::string_view bytes) {
        carry_ += bytes;
        std::size_t at = 0;
        while (at < carry_.size()) {
            const std::size_t esc = carry_.find('\x1b', at);
            if (esc == std::string::npos) {
                feed(std::string_view(carry_).substr(at));
                at = carry_.size();
                break;
            }
            feed(std::string_view(carry_).substr(at, esc - at));
            std::size_t end = esc + 1;
            if (end < carry_.size() && carry_[end] == '[') {
                ++end;
                while (end < carry_.size() && !(carry_[end] >= 0x40 && carry_[end] <= 0x7E)) {
                    ++end;
                }
            }
            if (end >= carry_.size()) {
                break; // the rest of this sequence is still to come
            }
            const std::string sequence = carry_.substr(esc, end + 1 - esc);
            at = end + 1;
            protocol(sequence);
            feed(sequence);
        }
        carry_.erase(0, at);
    }

    void protocol(const std::string& sequence) {
        if (sequence.starts_with("\x1b[") && sequence.ends_with(" q")) {
            shapes_.push_back(sequence);
        }
        if (sequence == "\x1b[?u") {
            events_.push_back("query");
            if (speaks_) {
                send("\x1b[?" + std::to_string(stack_.empty() ? 0 : stack_.back()) + "u");
            }
        } else if (speaks_ && sequence.starts_with("\x1b[>") && sequence.ends_with("u")) {
            const int flags = std::atoi(sequence.c_str() + 3);
            events_.push_back("push " + std::to_string(flags));
            stack_.push_back(flags);
        } else if (speaks_ && sequence.starts_with("\x1b[<") && sequence.ends_with("u")) {
            events_.push_back("pop");
            if (!stack_.empty()) stack_.pop_back();
        }
    }

    void feed(std::string_view text) {
        if (text.empty()) return;
        if (text.find("Stopped") != std::string_view::npos) events_.push_back("Stopped");
        vterm_input_write(vt_, text.data(), text.size());
        if (!answers_.empty()) {
            send(answers_);
            answers_.clear();
        }
    }

    bool speaks_;
    VTerm* vt_;
    VTermScreen* screen_;
    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string carry_;
    std::string answers_;
    std::vector<std::string> events_;
    std::vector<int> stack_;
    std::vector<std::string> shapes_;
    termios before_{};
};

std::string joined(const std::vector<std::string>& events) {
    std::string s;
    for (const std::string& e : events)
        s += (s.empty() ? "" : ", ") + e;
    return s;
}

// Runs the command as a job of a job-control shell, as at an interactive
// prompt: Ctrl-Z stops it, and the shell brings it back after a second.
std::string as_job(const std::string& command) {
    return "bash -c " + testing_support::shell_quote(
                            "set -m; " + command +
                            "; s=$?; while [ $s -ge 128 ] && [ $s -ne 130 ]; do sleep 1; "
                            "fg >/dev/null; s=$?; done; exit $s");
}

// A terminal that speaks the protocol gets its first level for the run and
// sends Esc, Ctrl-\ and Alt-0 in its forms; one that does not answer keeps
// its modes and sends the bare bytes. Esc is the Esc key at once in the
// protocol's form, although the Esc delay is long; Ctrl-\ is a key in
// either, and the terminal's settings come back at the end.
TEST(KeyboardProtocol, SetForTheRunAndGivenBack) {
    struct row {
        const char* name;
        bool speaks;
        std::string esc, ctrl_backslash, alt_0;
        const char* escdelay;
        const char* events;
    };
    const row cases[] = {
        {"speaks it", true, "\x1b[27u", "\x1b[92;5u", "\x1b[48;3u", "20000", "query, push 1, pop"},
        {"silent", false, "\x1b", "\x1c",
         "\x1b"
         "0",
         "25", "query"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        pty_terminal t(probe + " keys", c.speaks, {{"ESCDELAY", c.escdelay}});
        ASSERT_TRUE(t.shows("ready")) << t.screen_text();
        t.send("a");
        ASSERT_TRUE(t.shows("key 0061")) << t.screen_text();
        t.send(c.esc);
        EXPECT_TRUE(t.shows("key 001B", 3000ms)) << t.screen_text();
        t.send(c.ctrl_backslash);
        EXPECT_TRUE(t.shows("key 001C")) << t.screen_text();
        t.send(c.alt_0);
        EXPECT_TRUE(t.shows("key 4400")) << t.screen_text();
        t.send("q");
        EXPECT_EQ(t.wait_exit(), 0);
        EXPECT_EQ(joined(t.events()), c.events);
        EXPECT_TRUE(t.stack().empty());
        EXPECT_EQ(t.settings_now().c_cc[VQUIT], t.settings_before().c_cc[VQUIT]);
        EXPECT_EQ(t.settings_now().c_lflag, t.settings_before().c_lflag);
    }
}

// Ctrl-Z gives the terminal its mode back while the program is stopped and
// turns the first level on again when it runs on; Ctrl-Z and Ctrl-C in the
// protocol's form are the suspend and the Ctrl-Break they are as bytes.
TEST(KeyboardProtocol, GivenBackAroundCtrlZAndCtrlCIsABreak) {
    struct row {
        const char* name;
        bool speaks;
        std::string ctrl_z, ctrl_c;
        const char* events;
    };
    const row cases[] = {
        {"speaks it", true, "\x1b[122;5u", "\x1b[99;5u",
         "query, push 1, pop, Stopped, push 1, pop"},
        {"silent", false, "\x1a", "\x03", "query, Stopped"},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        pty_terminal t(as_job(probe + " break"), c.speaks, {});
        ASSERT_TRUE(t.shows("working")) << t.screen_text();
        t.send(c.ctrl_z);
        ASSERT_TRUE(t.shows("Stopped")) << t.screen_text();
        EXPECT_TRUE(t.stack().empty()) << "while stopped";
        // Running again: the picture is drawn anew over the shell's notice.
        ASSERT_TRUE(t.pump_until([&] {
            return t.screen_text().find("Stopped") == std::string::npos;
        })) << t.screen_text();
        ASSERT_TRUE(t.shows("working")) << t.screen_text();
        t.send(c.ctrl_c);
        ASSERT_TRUE(t.shows("Press any key")) << t.screen_text();
        EXPECT_NE(t.screen_text().find("Break in This Program"), std::string::npos)
            << t.screen_text();
        t.send("z");
        EXPECT_EQ(t.wait_exit(), 3);
        EXPECT_EQ(joined(t.events()), c.events);
        EXPECT_TRUE(t.stack().empty());
    }
}

// The cursor's reset of the terminal type, as ncurses' tput reads it.
std::string tput_se() {
    FILE* pipe = popen("tput -T xterm-256color Se", "r");
    std::string out;
    char buf[64];
    for (std::size_t n; pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;)
        out.append(buf, n);
    if (pipe) pclose(pipe);
    return out;
}

// At the end the cursor has the user's shape: the terminal type's own reset
// once the program has shaped the cursor, nothing where it never did.
TEST(CursorShape, GivenBackOnlyWhereTheProgramChangedIt) {
    const std::string se = tput_se();
    ASSERT_FALSE(se.empty());
    struct row {
        const char* mode;
        const char* shows;
        std::string keys; // what ends it
        int status;
        bool shaped;
    };
    // The keepdirs form writes at the shell's cursor and never shapes it.
    const row cases[] = {{"keys", "ready", "q", 0, true},
                         {"wait", "Please Wait", "", 0, true},
                         {"prompt", "working", "\x03z", 3, false}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.mode);
        pty_terminal t("exec " + probe + " " + c.mode, false, {});
        ASSERT_TRUE(t.shows(c.shows)) << t.screen_text();
        for (char key : c.keys) {
            t.send(std::string(1, key));
            if (key == '\x03') {
                ASSERT_TRUE(t.shows("Press any key")) << t.screen_text();
            }
        }
        EXPECT_EQ(t.wait_exit(), c.status);
        if (c.shaped) {
            ASSERT_GE(t.shapes().size(), 2u);
            EXPECT_NE(t.shapes().front(), se) << "the program's own shape first";
            EXPECT_EQ(t.shapes().back(), se);
        } else {
            EXPECT_TRUE(t.shapes().empty()) << t.shapes().front();
        }
    }
}

} // namespace
