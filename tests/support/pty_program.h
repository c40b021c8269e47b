// A command started on a new pseudo-terminal of 80 x 25 as its controlling
// terminal, as a terminal emulator starts one: TERM=xterm-256color in a
// UTF-8 locale, with the given settings on top. The caller plays the
// terminal on `master`.
#pragma once

#include <pty.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct pty_program {
    int master = -1;
    pid_t pid = -1;
};

// Runs `command` with /bin/sh -c.
inline pty_program start_in_pty(const std::string& command,
                                const std::vector<std::pair<std::string, std::string>>& env) {
    pty_program p;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    p.pid = forkpty(&p.master, nullptr, nullptr, &size);
    if (p.pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        for (const auto& [name, value] : env) {
            if (value.empty()) {
                unsetenv(name.c_str());
            } else {
                setenv(name.c_str(), value.c_str(), 1);
            }
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return p;
}

} // namespace testing_support
