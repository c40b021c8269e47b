// Esc against Down: how long each key takes from its bytes on the terminal
// to the program's answer on the screen. A pseudo-terminal driver of its own
// plays the terminal in two kinds: one that speaks the progressive keyboard
// protocol (it answers CSI ? u, and once the program has pushed the first
// level it sends Esc as CSI 27 u), and one that does not (Esc is the bare
// byte, which waits for the Esc delay). Both answer the device attributes
// and cursor queries as a terminal does. Down is CSI B in both.
//   esc_latency_bench KEY_ECHO_PROBE [ROUNDS]
#include "tests/support/pty_program.h"

#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using clock_type = std::chrono::steady_clock;

struct driven_program {
    int master = -1;
    pid_t pid = -1;
    bool speaks = false;
    bool pushed = false;
    std::string seen; // output not yet searched for queries

    driven_program(const char* probe, bool speaks_protocol) : speaks(speaks_protocol) {
        const testing_support::pty_program started =
            testing_support::start_in_pty(std::string("exec ") + probe, {{"ESCDELAY", ""}});
        master = started.master;
        pid = started.pid;
    }
    ~driven_program() {
        send("q");
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
            read_some(20);
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        close(master);
    }

    void send(const std::string& bytes) const {
        [[maybe_unused]] ssize_t n = write(master, bytes.data(), bytes.size());
    }

    // Reads what came within `ms`, answering the queries in it; the number of bytes.
    std::size_t read_some(int ms) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0) {
            return 0;
        }
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) {
            return 0;
        }
        seen.append(buf, static_cast<std::size_t>(n));
        answer();
        return static_cast<std::size_t>(n);
    }

    void answer() {
        const std::pair<const char*, const char*> queries[] = {
            {"\x1b[?u", "\x1b[?0u"}, {"\x1b[c", "\x1b[?62;22c"}, {"\x1b[6n", "\x1b[1;3R"}};
        for (auto [query, reply] : queries) {
            for (std::size_t at; (at = seen.find(query)) != std::string::npos;) {
                seen.erase(at, std::string(query).size());
                if (std::string(query) != "\x1b[?u" || speaks) {
                    send(reply);
                }
            }
        }
        if (seen.find("\x1b[>1u") != std::string::npos) {
            pushed = true;
        }
        // Keep only a tail that may hold the start of a query.
        if (seen.size() > 16) {
            seen.erase(0, seen.size() - 16);
        }
    }

    // Reads until nothing more comes for `quiet_ms`.
    void settle(int quiet_ms) {
        while (read_some(quiet_ms) > 0) {
        }
    }

    // Milliseconds from sending the key until the program's first answer.
    double time_key(const std::string& bytes) {
        settle(5);
        const auto start = clock_type::now();
        send(bytes);
        while (read_some(1000) == 0) {
            if (clock_type::now() - start > std::chrono::seconds(2)) {
                return -1;
            }
        }
        const double ms =
            std::chrono::duration<double, std::milli>(clock_type::now() - start).count();
        settle(3);
        return ms;
    }
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double quantile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

std::string load() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: esc_latency_bench KEY_ECHO_PROBE [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 200;
    std::printf("load before: %s\n", load().c_str());
    std::printf("%-28s %10s %10s %10s %10s\n", "terminal", "Down ms", "Esc ms", "Esc-Down",
                "Esc p90");
    for (bool speaks : {true, false}) {
        driven_program program(argv[1], speaks);
        program.settle(300);
        if (speaks && !program.pushed) {
            std::fprintf(stderr, "the program did not turn the protocol on\n");
            return 1;
        }
        const std::string esc = speaks ? "\x1b[27u" : "\x1b";
        std::vector<double> down, escape;
        for (int i = 0; i < rounds; ++i) {
            down.push_back(program.time_key("\x1b[B"));
            escape.push_back(program.time_key(esc));
        }
        if (std::count(down.begin(), down.end(), -1.0) +
            std::count(escape.begin(), escape.end(), -1.0)) {
            std::fprintf(stderr, "a key got no answer\n");
            return 1;
        }
        std::printf("%-28s %10.3f %10.3f %10.3f %10.3f\n",
                    speaks ? "speaks the protocol" : "bare Esc byte (ESCDELAY 25)", median(down),
                    median(escape), median(escape) - median(down), quantile(escape, 0.9));
    }
    std::printf("load after: %s\n", load().c_str());
    return 0;
}
