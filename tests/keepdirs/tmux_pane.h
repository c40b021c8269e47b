// A program in a real terminal: a tmux server of its own (a unique socket
// name), one 80 x 25 pane, keys sent with send-keys and the pane read back
// with capture-pane. The server is killed when the object goes.
#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace keepdirs_testing {

class tmux_pane {
  public:
    tmux_pane() {
        std::random_device rd;
        socket_ = "kvx-keepdirs-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
    }
    tmux_pane(const tmux_pane&) = delete;
    tmux_pane& operator=(const tmux_pane&) = delete;
    ~tmux_pane() { tmux("kill-server"); }

    // Starts the shell command line in a new 80 x 25 pane.
    void start(const std::string& command) {
        tmux("-f /dev/null new-session -d -x 80 -y 25 " + quote("TERM=xterm-256color " + command));
    }

    // tmux key names ("Escape", "C-c", "Enter") or literal text.
    void send_keys(std::initializer_list<std::string> keys) {
        std::string args;
        for (const auto& k : keys) args += " " + quote(k);
        tmux("send-keys -t 0" + args);
    }

    // The 25 rows as text, trailing blanks removed.
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        std::istringstream in(capture());
        for (std::string line; std::getline(in, line);) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out.push_back(line);
        }
        out.resize(25);
        return out;
    }

    std::string text() { return capture(); }

    // Waits until the pane shows `needle`; false after `seconds`.
    bool wait_for(const std::string& needle, double seconds = 10.0) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            if (capture().find(needle) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }

  private:
    static std::string quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return q + "'";
    }

    int tmux(const std::string& args) {
        return std::system(("tmux -L " + socket_ + " " + args + " >/dev/null 2>&1").c_str());
    }

    std::string capture() {
        std::string out;
        FILE* p = ::popen(("tmux -L " + socket_ + " capture-pane -p -t 0 2>/dev/null").c_str(), "r");
        if (!p) return out;
        std::array<char, 4096> buf;
        for (std::size_t n; (n = std::fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
        ::pclose(p);
        return out;
    }

    std::string socket_;
};

} // namespace keepdirs_testing
