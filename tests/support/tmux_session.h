// A program run in a real terminal for end-to-end tests: a fresh tmux server
// of its own (tmux -L <unique>) with one 80 x 25 session, keys sent with
// send-keys, the pane read back with capture-pane, and the program's exit
// status and terminal settings recorded by a small shell wrapper. The server
// is killed when the object goes.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

namespace testing_support {

class tmux_session {
  public:
    // Starts `command` (a shell command line) with the extra environment
    // settings in a new width x height session.
    explicit tmux_session(const std::string& command,
                          const std::vector<std::pair<std::string, std::string>>& env = {},
                          int width = 80, int height = 25) {
        std::random_device rd;
        socket_ = "kvx-" + std::to_string(rd()) + std::to_string(rd());
        std::string settings;
        for (const auto& [name, value] : env) {
            settings += name + "=" + shell_quote(value) + " ";
        }
        // The wrapper notes the terminal settings before and after the
        // program and its exit status, then keeps the pane open for reading.
        std::string dir = files_.str();
        std::string wrapper = "stty -g > " + dir + "/stty.before; " + settings + command +
                              "; echo $? > " + dir + "/status.tmp; stty -g > " + dir +
                              "/stty.after; mv " + dir + "/status.tmp " + dir +
                              "/status; exec sleep 600";
        tmux("-f /dev/null new-session -d -x " + std::to_string(width) + " -y " +
             std::to_string(height) + " -s main " + shell_quote(wrapper));
    }
    tmux_session(const tmux_session&) = delete;
    tmux_session& operator=(const tmux_session&) = delete;
    ~tmux_session() { tmux("kill-server"); }

    // Sends tmux key names ("F1", "Up", "C-c", "Escape", "a").
    void send_keys(const std::string& keys) { tmux("send-keys -t main " + keys); }
    // Sends the text literally.
    void send_text(const std::string& text) { tmux("send-keys -t main -l " + shell_quote(text)); }
    // Sends bytes given in hex ("1b 61"), as a terminal would send them.
    void send_bytes(const std::string& hex) { tmux("send-keys -t main -H " + hex); }

    // Sets a global option of this tmux server ("mouse on", "status off").
    void set_option(const std::string& option) { tmux("set-option -g " + option); }
    // The command that attaches a client to this session: run in another
    // session's pane, it puts a terminal in front of this one, so that what
    // is sent to that pane goes through tmux's own input and mouse handling.
    std::string attach_command() const { return "tmux -L " + socket_ + " attach -t main"; }

    // Resizes the session's window.
    void resize(int width, int height) {
        tmux("resize-window -t main -x " + std::to_string(width) + " -y " + std::to_string(height));
    }

    // Sends a signal (e.g. "TERM") to the program: the wrapper shell's
    // children, by their process ids.
    void signal_program(const std::string& signal) {
        std::string children = shell_output("pgrep -P " + pane_format("#{pane_pid}"));
        for (char& c : children) {
            c = c == '\n' ? ' ' : c;
        }
        shell_output("kill -" + signal + " " + children + " 2>/dev/null");
    }

    // From now on, every byte the pane's program writes to its terminal is
    // appended to `file` as well.
    void record_output(const std::string& file) {
        tmux("pipe-pane -O -t main " + shell_quote("cat >> " + shell_quote(file)));
    }

    // The pane's text, with its attributes as escape sequences when `escapes`.
    std::string capture(bool escapes = false) const {
        return tmux(std::string("capture-pane -p -t main") + (escapes ? " -e" : ""));
    }

    // A tmux format of the pane, e.g. "#{cursor_flag}" or "#{alternate_on}".
    std::string pane_format(const std::string& format) const {
        std::string out = tmux("display-message -p -t main " + shell_quote(format));
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) {
            out.pop_back();
        }
        return out;
    }

    // Waits until the pane shows the text; false after the timeout.
    bool wait_for(const std::string& text,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10),
                  bool escapes = false) const {
        auto end = std::chrono::steady_clock::now() + timeout;
        do {
            if (capture(escapes).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

    // The program's exit status once it has ended; nothing after the timeout.
    std::optional<int>
    wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        auto end = std::chrono::steady_clock::now() + timeout;
        do {
            if (std::filesystem::exists(files_.path() / "status")) {
                return std::stoi(files_.read("status"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < end);
        return std::nullopt;
    }

    // True once the program has ended and the terminal's settings (stty -g)
    // are what they were before it started.
    bool terminal_settings_restored() const {
        return std::filesystem::exists(files_.path() / "status") &&
               files_.read("stty.before") == files_.read("stty.after");
    }

  private:
    std::string tmux(const std::string& args) const {
        return shell_output("tmux -L " + socket_ + " " + args + " 2>/dev/null");
    }

    temp_dir files_;
    std::string socket_;
};

} // namespace testing_support
