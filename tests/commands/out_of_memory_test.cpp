// Each built program under a tight address-space limit (RLIMIT_AS, as
// `ulimit -v` sets it) in a terminal of the test's own: from limits too small
// for the program to load at all up to the first that lets it run to its
// normal end, every run either never reaches the program (the loader's own
// message), ends with the out-of-memory message and exit code 3, or runs
// normally. None is killed by a signal or ends with the C++ run-time's
// "terminate called" line.
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using testing_support::temp_dir;

// The child's status when it could not start the program at all.
constexpr int not_started = 121;

struct limited_run {
    bool exited = false; // else killed by a signal, or still running when given up
    int status = -1;     // the exit status, or the signal
    std::string output;  // what it wrote to its terminal, escape sequences removed
};

// The terminal's text without its control sequences (CSI and OSC ones, and
// two-byte escapes), so that a row's words can be looked for.
std::string text_of(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\x1b') {
            text += bytes[i];
            continue;
        }
        if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
            i += 2;
            while (i < bytes.size() && !(bytes[i] >= 0x40 && bytes[i] <= 0x7e))
                ++i;
        } else if (i + 1 < bytes.size() && bytes[i + 1] == ']') {
            while (i < bytes.size() && bytes[i] != '\a' && bytes[i] != '\x1b')
                ++i;
        } else {
            ++i;
        }
        text += ' ';
    }
    return text;
}

// Runs `argv` in `dir` on a pseudo-terminal of 80 x 25 with the address space
// limited to `limit_kib`, pressing Esc every 50 ms until it ends (10 s at most).
limited_run run_limited(const std::vector<std::string>& argv, const std::string& dir,
                        const std::vector<std::string>& env, long limit_kib) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        const rlimit limit{static_cast<rlim_t>(limit_kib) * 1024,
                           static_cast<rlim_t>(limit_kib) * 1024};
        if (::chdir(dir.c_str()) != 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(not_started);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(not_started);
    }
    limited_run run;
    if (child < 0) return run;
    std::string bytes;
    int wait_status = 0;
    bool ended = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto next_key = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (!ended && std::chrono::steady_clock::now() < give_up) {
        pollfd ready{master, POLLIN, 0};
        if (::poll(&ready, 1, 10) > 0) {
            char chunk[4096];
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n > 0) bytes.append(chunk, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() >= next_key) {
            (void)::write(master, "\x1b", 1);
            next_key += std::chrono::milliseconds(50);
        }
        ended = ::waitpid(child, &wait_status, WNOHANG) == child;
    }
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &wait_status, 0);
    } else {
        // What the program wrote just before it ended.
        for (;;) {
            pollfd ready{master, POLLIN, 0};
            char chunk[4096];
            if (::poll(&ready, 1, 20) <= 0) break;
            const ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
    }
    ::close(master);
    run.exited = ended && WIFEXITED(wait_status);
    run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : WTERMSIG(wait_status);
    run.output = text_of(bytes);
    return run;
}

bool names_out_of_memory(const std::string& text) {
    return text.find("Not enough memory to run program.") != std::string::npos ||
           text.find("Not enough memory available for") != std::string::npos;
}

// The dynamic loader found no room for the program's libraries: it says so in
// words of its own and ends with 127, which none of the programs uses.
bool loader_failed(const limited_run& run) {
    return run.exited && run.status == 127;
}

struct program_case {
    std::string name;
    std::vector<std::string> args;
};

void PrintTo(const program_case& row, std::ostream* out) {
    *out << row.name;
}

class TightMemory : public ::testing::TestWithParam<program_case> {};

TEST_P(TightMemory, EndsWithTheOutOfMemoryMessageOrRunsNormally) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit tried";
#else
    const program_case& row = GetParam();
    temp_dir tmp;
    // Enough classes that loading them takes memory of its own.
    for (int i = 1; i <= 100; ++i) {
        const std::string name = "KVX" + std::to_string(1000 + i).substr(1);
        tmp.write("sys/CLASSES/T1/" + name + "/" + name + ".ITM",
                  "1^" + std::string(90, static_cast<char>('a' + i % 26)) + "^\r\n");
    }
    tmp.write("sys/CLASSES/T1/KVX001/KVX001.use", std::string(68, ' ') + "\r\n");
    tmp.write("sys/CLASSES/T1/KVX001/S.MNU", "\x81!Fractions^R:\\FRAC.EXE^%V%G^:FRAC\r\n");
    tmp.mkdir("sys/COURSES");
    tmp.mkdir("work/empty/leaf");
    tmp.write("state/drives", "# by hand\n");
    const std::vector<std::string> env = {"NW_VOLUMES=SYS=" + tmp.str() + "/sys",
                                          "NW_DRIVES=" + tmp.str() + "/state/drives",
                                          "NW_PRINTER=" + tmp.str() + "/printer.txt",
                                          "NW_USER=T1",
                                          "TERM=xterm",
                                          "HOME=" + tmp.str(),
                                          "PATH=/usr/bin:/bin"};
    std::vector<std::string> argv = {testing_support::built_program(row.name)};
    argv.insert(argv.end(), row.args.begin(), row.args.end());

    int stops = 0;
    bool normal = false;
    constexpr long step_kib = 8;
    for (long limit = 2048; limit <= 65536 && !normal; limit += step_kib) {
        const limited_run run = run_limited(argv, tmp.str() + "/work", env, limit);
        SCOPED_TRACE(row.name + " with " + std::to_string(limit) + " KiB: " + run.output);
        ASSERT_TRUE(run.exited) << "ended by signal " << run.status << " or still running";
        ASSERT_EQ(run.output.find("terminate called"), std::string::npos);
        ASSERT_NE(run.status, not_started) << "could not start " << argv[0];
        if (loader_failed(run)) continue;
        if (run.status == 3) {
            ASSERT_TRUE(names_out_of_memory(run.output));
            ++stops;
            continue;
        }
        ASSERT_FALSE(names_out_of_memory(run.output));
        normal = true;
    }
    EXPECT_TRUE(normal) << "no limit up to 64 MiB let the program run";
    EXPECT_GT(stops, 0) << "no limit ran out of memory inside the program";
#endif
}

INSTANTIATE_TEST_SUITE_P(Programs, TightMemory,
                         ::testing::Values(program_case{"rostview", {"T1"}},
                                           program_case{"keepdirs", {"/A", "/D=empty"}},
                                           program_case{"menutool",
                                                        {"/P=SYS:CLASSES\\T1\\KVX001\\S.MNU"}},
                                           program_case{"crsmap", {}}),
                         [](const auto& test) { return test.param.name; });

} // namespace
