// Real X terminal emulators for end-to-end tests, as a person opens them:
// an Xvfb server of its own on a free display (-displayfd), a terminal
// started there at its own default size with a command in a small shell
// wrapper (which records the program's exit status and the terminal's size,
// `stty size`, before and after it), keys typed through the X server
// (xdotool, XTEST, into the focused window), and the screen read back
// through the terminal itself: xterm's own screen dump (the print-immediate
// action, bound to a key), or a VTE terminal's Select All read from the
// PRIMARY selection. Everything started is ended when the objects go.
//
// A test that needs them starts with KVX_REQUIRE_X_TERMINAL(kind): it skips,
// naming what is missing, where a program is missing, and fails instead where
// CI is set.
#pragma once

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

enum class x_terminal_kind { xterm, xfce4_terminal };

inline const char* x_terminal_name(x_terminal_kind kind) {
    return kind == x_terminal_kind::xterm ? "xterm" : "xfce4-terminal";
}

// The programs this kind needs that the machine lacks, empty when none.
inline std::string x_terminal_unavailable(x_terminal_kind kind) {
    std::vector<std::string> needed = {"Xvfb", "xdotool", x_terminal_name(kind)};
    if (kind == x_terminal_kind::xfce4_terminal) {
        needed.emplace_back("xclip");
    }
    std::string lacking;
    for (const std::string& program : needed) {
        if (shell_output("command -v " + program + " >/dev/null 2>&1 && echo yes") != "yes\n") {
            lacking += " " + program;
        }
    }
    return lacking;
}

// Skips the test (or, where CI is set, fails it) when the terminal or the X
// tools are missing.
#define KVX_REQUIRE_X_TERMINAL(kind)                                                               \
    do {                                                                                           \
        const std::string lacking_ = testing_support::x_terminal_unavailable(kind);                \
        if (!lacking_.empty()) {                                                                   \
            if (std::getenv("CI")) {                                                               \
                FAIL() << "CI is set, but this machine lacks" << lacking_;                         \
            }                                                                                      \
            GTEST_SKIP() << "no X terminal to run in: this machine lacks" << lacking_;             \
        }                                                                                          \
    } while (false)

// Waits until `done` holds; false after the timeout.
template <typename Check>
bool wait_until(Check done, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    do {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

// A process group started in the background; ended (TERM, then KILL) when
// the object goes.
class background_group {
  public:
    background_group() = default;
    // Starts the shell command line in a session of its own.
    explicit background_group(const std::string& command) {
        std::string pid = shell_output("setsid sh -c " + shell_quote(command) +
                                       " </dev/null >/dev/null 2>&1 & echo $!");
        pid_ = std::atoi(pid.c_str());
    }
    background_group(const background_group&) = delete;
    background_group& operator=(const background_group&) = delete;
    ~background_group() {
        if (pid_ > 0) {
            const std::string group = std::to_string(pid_);
            shell_output("kill -TERM -" + group +
                         " 2>/dev/null; for i in 1 2 3 4 5 6 7 8 9 10;"
                         " do kill -0 -" +
                         group + " 2>/dev/null || exit 0; sleep 0.1; done; kill -KILL -" + group +
                         " 2>/dev/null");
        }
    }

  private:
    int pid_ = 0;
};

// An X server of its own (Xvfb) on a display number it picked free.
class x_display {
  public:
    x_display() {
        const std::string number_file = (files_.path() / "display").string();
        server_ = std::make_unique<background_group>(
            "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1600x1200x24 3>" +
            shell_quote(number_file));
        wait_until([&] { return !files_.read("display").empty(); });
        std::string number = files_.read("display");
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
            number.pop_back();
        }
        name_ = ":" + number;
    }
    bool running() const { return name_.size() > 1; }
    const std::string& name() const { return name_; }
    // Runs an X client command line on this display; its output.
    std::string run(const std::string& command) const {
        return shell_output("DISPLAY=" + name_ + " " + command + " 2>/dev/null");
    }

  private:
    temp_dir files_;
    std::unique_ptr<background_group> server_;
    std::string name_;
};

class x_terminal {
  public:
    // Starts the terminal on `display` with `command` (a shell command line)
    // and the extra environment settings.
    x_terminal(const x_display& display, x_terminal_kind kind, const std::string& command,
               const std::vector<std::pair<std::string, std::string>>& env = {})
        : display_(display), kind_(kind) {
        const std::string dir = files_.str();
        std::string settings;
        for (const auto& [name, value] : env) {
            settings += "export " + name + "=" + shell_quote(value) + "; ";
        }
        // After the program, the size is noted again every 100 ms: a
        // terminal asked to change its size does so a moment later.
        const std::string wrapper = "stty size > " + dir + "/size.before; " + settings + command +
                                    "; echo $? > " + dir + "/status.tmp; stty size > " + dir +
                                    "/size.after; mv " + dir + "/status.tmp " + dir +
                                    "/status; while sleep 0.1; do stty size > " + dir +
                                    "/size.tmp; mv " + dir + "/size.tmp " + dir + "/size.now; done";
        files_.write("wrapper.sh", wrapper + "\n");
        const std::string script = shell_quote(dir + "/wrapper.sh");
        // A UTF-8 locale for the terminal itself, as a desktop gives it.
        std::string start = "DISPLAY=" + display.name() + " LANG=C.UTF-8 LC_ALL=C.UTF-8 ";
        if (kind == x_terminal_kind::xterm) {
            start += "exec xterm -xrm " +
                     shell_quote("XTerm*printFileImmediate: " + dir + "/dump") +
                     " -xrm 'XTerm*printOptsImmediate: 1' -xrm " +
                     shell_quote("XTerm*VT100.translations: #override Ctrl Shift<Key>F12: "
                                 "print-immediate()") +
                     " -e sh " + script;
        } else {
            start += "exec xfce4-terminal --disable-server -x sh " + script;
        }
        terminal_ = std::make_unique<background_group>(start);
        started_ = wait_until([&] { return !window().empty() && size_before().has_value(); },
                              std::chrono::seconds(30));
    }
    x_terminal(const x_terminal&) = delete;
    x_terminal& operator=(const x_terminal&) = delete;

    // Whether the window came up and the command started.
    bool started() const { return started_; }

    // The terminal's X window, empty while there is none.
    std::string window() const {
        std::string id = display_.run(
            std::string("xdotool search --onlyvisible --classname ") +
            (kind_ == x_terminal_kind::xterm ? "xterm" : "xfce4-terminal") + " | head -n 1");
        while (!id.empty() && id.back() == '\n') {
            id.pop_back();
        }
        return id;
    }

    // Types keys (xdotool names: "Escape", "Down", "F10", "alt+0") into the
    // terminal, as a person at its keyboard does.
    void send_keys(const std::string& keys) {
        focus();
        display_.run("xdotool key --delay 60 " + keys);
    }

    // What the terminal shows, read back through the terminal itself.
    std::string screen() {
        focus();
        if (kind_ == x_terminal_kind::xterm) {
            for (const auto& entry : std::filesystem::directory_iterator(files_.path())) {
                if (entry.path().filename().string().starts_with("dump")) {
                    std::filesystem::remove(entry.path());
                }
            }
            display_.run("xdotool key ctrl+shift+F12");
            std::string text;
            wait_until(
                [&] {
                    for (const auto& entry : std::filesystem::directory_iterator(files_.path())) {
                        if (entry.path().filename().string().starts_with("dump")) {
                            text = files_.read(entry.path().filename().string());
                        }
                    }
                    return !text.empty();
                },
                std::chrono::seconds(5));
            return text;
        }
        display_.run("xdotool key ctrl+shift+a");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return display_.run("xclip -o -selection primary");
    }

    // Waits until the screen shows the text; false after the timeout.
    bool wait_for(const std::string& text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        return wait_until([&] { return screen().find(text) != std::string::npos; }, timeout);
    }

    // The program's exit status once it has ended; nothing after the timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
        if (!wait_until([&] { return std::filesystem::exists(files_.path() / "status"); },
                        timeout)) {
            return std::nullopt;
        }
        return std::atoi(files_.read("status").c_str());
    }

    // The terminal's size ("rows columns", as stty prints it) before the
    // program started and after it ended.
    std::optional<std::string> size_before() const { return file_line("size.before"); }
    std::optional<std::string> size_after() const { return file_line("size.after"); }
    // The size now, once the program has ended (noted every 100 ms).
    std::optional<std::string> size_now() const { return file_line("size.now"); }

  private:
    std::optional<std::string> file_line(const std::string& name) const {
        if (!std::filesystem::exists(files_.path() / name)) {
            return std::nullopt;
        }
        std::string line = files_.read(name);
        while (!line.empty() && line.back() == '\n') {
            line.pop_back();
        }
        if (line.empty()) {
            return std::nullopt;
        }
        return line;
    }

    void focus() {
        const std::string id = window();
        if (!id.empty()) {
            display_.run("xdotool windowfocus --sync " + id + " mousemove --window " + id +
                         " 10 10");
        }
    }

    const x_display& display_;
    x_terminal_kind kind_;
    temp_dir files_;
    std::unique_ptr<background_group> terminal_;
    bool started_ = false;
};

} // namespace testing_support
