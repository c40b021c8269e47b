#include "platform/machine/printer.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/lp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos/file.h"
#include "platform/dos/unique_fd.h"
#include "platform/host_clock.h"
#include "platform/terminal/cp437.h"

extern char** environ;

namespace {

// The report goes out in blocks of this size: a pipe takes a write of up to
// this many bytes whole or not at all.
constexpr std::size_t block_size = PIPE_BUF;

// How long a printer that takes nothing more (a command that does not read,
// a device that is stuck), or a command that does not end once its input is
// closed, is waited for.
constexpr int grace_ms = 3000;

// The print job in progress: the open device or file, or the pipe to the
// running command, and the report's bytes not yet written.
struct print_job {
    bool open = false;
    bool command = false;
    bool parallel = false; // the device answers LPGETSTATUS
    bool broken = false;   // a write failed or the command died: the job takes nothing more
    bool told = false;     // the program has been told that the job is not ready
    bool utf8 = false;     // code page 437 characters go out as UTF-8
    unique_fd out;
    std::string pending; // bytes of the report not yet written, less than a block and a char
    pid_t pid = -1;
    bool exited = false; // the command has been waited for
    int wait_status = 0;
};

print_job job;
bool last_job_failed = false;    // a finished job's command failed; not reported yet
std::vector<pid_t> left_running; // commands left to finish on their own

std::string setting() {
    const char* value = std::getenv("NW_PRINTER");
    return value && *value ? value : "|lp";
}

// Whether a job goes out as UTF-8: as NW_PRINTER_CHARSET says, else UTF-8 for
// a command (a spooler reads text in the machine's character set) and code
// page 437 for a device or file (a printer on the port takes the PC's
// characters). An unknown value is named on standard error once, when the
// first job with it opens, and the default holds.
bool utf8_for(bool command) {
    const char* value = std::getenv("NW_PRINTER_CHARSET");
    if (!value || !*value) return command;
    if (names_equal_nocase(value, "utf-8")) return true;
    if (names_equal_nocase(value, "cp437")) return false;
    static std::string named;
    if (named != value) {
        named = value;
        const std::string message = std::string("NW_PRINTER_CHARSET=") + value +
                                    " is neither utf-8 nor cp437; the printer gets " +
                                    (command ? "utf-8" : "cp437") + "\n";
        dos_stderr_notice(message);
    }
    return command;
}

bool failed(int wait_status) {
    return !WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0;
}

[[nodiscard]] std::uint8_t device_status() {
    if (job.parallel) {
        int raw = 0;
        if (::ioctl(job.out.get(), LPGETSTATUS, &raw) == 0) return printer_status_from_port(raw);
    }
    return printer_ready;
}

// What a printer path may be: a file (the print file) or a character device
// (a printer port). A FIFO, a socket or anything else would take the report
// somewhere it is not printed, or wait for a reader for good. A device that
// refuses even an empty write (one that is full, or switched off) is not
// ready before the first byte, as a port that takes no byte is.
bool printable(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    if (S_ISREG(st.st_mode)) return true;
    return S_ISCHR(st.st_mode) && ::write(fd, "", 0) == 0;
}

[[nodiscard]] bool open_device(const std::string& path) {
    // A missing file is a new print file; a missing device stays missing.
    // Opened without waiting: a FIFO without a reader, or a port that waits
    // for a carrier, answers at once.
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (path.rfind("/dev/", 0) != 0) flags |= O_CREAT;
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    unique_fd opened(fd);
    if (!printable(fd)) return false;
    job = print_job{};
    job.out = std::move(opened);
    int raw = 0;
    job.parallel = ::ioctl(fd, LPGETSTATUS, &raw) == 0;
    job.utf8 = utf8_for(false);
    job.open = true;
    return true;
}

// Starts the command with the job's pipe as its standard input, in its own
// process group (a Ctrl-C at the terminal is the program's Ctrl-Break, not
// the spooler's end), its output discarded (the program's screen is not its
// terminal), and the signals it would inherit from us back to default.
[[nodiscard]] bool start_command(const std::string& command) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    unique_fd read_end(fds[0]), write_end(fds[1]);
    // Our end only: the command reads as usual, and we never wait on it.
    if (::fcntl(write_end.get(), F_SETFL, O_NONBLOCK) != 0) return false;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_adddup2(&actions, read_end.get(), 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGHUP, SIGTERM, SIGCHLD,
                    SIGALRM, SIGWINCH, SIGXFSZ})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    std::string sh = "sh", dash_c = "-c", text = command;
    char* argv[] = {sh.data(), dash_c.data(), text.data(), nullptr};
    pid_t pid = -1;
    int err = ::posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (err != 0) return false;

    job = print_job{};
    job.command = true;
    job.out = std::move(write_end);
    job.pid = pid;
    job.utf8 = utf8_for(true);
    job.open = true;
    return true;
}

// Commands left running by earlier jobs that have ended since are reaped;
// one that failed makes the next status not ready, as a job's own does.
void reap_left_commands() {
    std::erase_if(left_running, [](pid_t pid) {
        int status = 0;
        pid_t done;
        do
            done = ::waitpid(pid, &status, WNOHANG);
        while (done < 0 && errno == EINTR);
        if (done == 0) return false;
        if (done == pid && failed(status)) last_job_failed = true;
        return true;
    });
}

[[nodiscard]] bool start_job() {
    std::string where = setting();
    bool started = where[0] == '|' ? start_command(where.substr(1)) : open_device(where);
    if (!started) return false;
    last_job_failed = false;
    job.pending.reserve(block_size);
    return true;
}

// Looks whether the command has ended, without waiting.
void poll_command() {
    if (!job.command || job.exited || job.pid < 0) return;
    int status = 0;
    pid_t done;
    do
        done = ::waitpid(job.pid, &status, WNOHANG);
    while (done < 0 && errno == EINTR);
    if (done == job.pid) {
        job.exited = true;
        job.wait_status = status;
        if (failed(status)) job.broken = true;
    } else if (done < 0) {
        job.exited = true;
        job.broken = true;
    }
}

// Waits for the command to end, for the grace time at most; a command that
// is still running then is left to finish on its own and reaped later.
void wait_command() {
    if (!job.command || job.exited || job.pid < 0) return;
    const long long give_up = monotonic_ms() + grace_ms;
    long long step = 1;
    for (;;) {
        poll_command();
        if (job.exited) return;
        const long long left = give_up - monotonic_ms();
        if (left <= 0) break;
        sleep_ms(std::min(step, left));
        step = std::min(step * 2, 50LL);
    }
    left_running.push_back(job.pid);
    job.exited = true;
    job.wait_status = 0; // handed over; its end is looked at later
}

// Waits until the printer can take more, for what is left of the grace time.
// A device that cannot be polled says "ready" at once: a short pause then
// keeps the retries from spinning.
bool wait_writable(long long give_up, bool& polled_ready) {
    const long long left = give_up - monotonic_ms();
    if (left <= 0) return false;
    if (polled_ready) sleep_ms(std::min(10LL, left));
    pollfd ready{job.out.get(), POLLOUT, 0};
    const int r = ::poll(&ready, 1, static_cast<int>(left));
    if (r > 0 && (ready.revents & (POLLERR | POLLNVAL)) != 0) return false;
    polled_ready = r > 0;
    return true;
}

// Writes the bytes, waiting at most the grace time for the printer to take
// the next of them. A command that has stopped reading gives EPIPE, not a
// SIGPIPE that would end the program: the DOS file services ignore SIGPIPE
// for the whole program (platform/dos/file.cpp), so nothing is masked for a
// job.
[[nodiscard]] bool write_all(std::string_view bytes) {
    long long give_up = monotonic_ms() + grace_ms;
    bool polled_ready = false;
    while (!bytes.empty()) {
        const ssize_t n = ::write(job.out.get(), bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            give_up = monotonic_ms() + grace_ms;
            polled_ready = false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN && wait_writable(give_up, polled_ready)) continue;
        return false;
    }
    return true;
}

// The bytes gathered so far go out; a failure breaks the job.
void flush_pending() {
    if (job.pending.empty() || job.broken) return;
    if (!write_all(job.pending)) job.broken = true;
    job.pending.clear();
    poll_command();
}

// One character of the report in the job's form, gathered for the next
// block. Control codes (line ends, form feeds) drive the printer and go out
// as they are in either form.
void add_char(std::uint8_t ch) {
    constexpr std::size_t longest_char = 3;
    if (job.pending.size() + longest_char > block_size) flush_pending();
    if (job.utf8 && ch >= 0x20)
        cp437_append_utf8(job.pending, ch);
    else
        job.pending += static_cast<char>(ch);
}

// The job's status for the program; once it has said "not ready", it has
// been told of the failure.
[[nodiscard]] std::uint8_t job_status() {
    if (job.broken) {
        job.told = true;
        return printer_not_ready;
    }
    return job.command ? printer_ready : device_status();
}

} // namespace

std::uint8_t printer_status_from_port(int port_status) {
    return static_cast<std::uint8_t>((port_status & 0xF8) ^ 0x48);
}

std::uint8_t bios_printer_print(std::uint8_t ch) {
    if (!job.open && !start_job()) return printer_not_ready;
    if (!job.broken) add_char(ch);
    return job_status();
}

std::uint8_t bios_printer_status() {
    if (!job.open) {
        reap_left_commands();
        if (last_job_failed) {
            last_job_failed = false;
            return printer_not_ready;
        }
        if (setting()[0] == '|') return printer_ready;
        if (!open_device(setting())) return printer_not_ready;
    }
    return job_status();
}

void printer_end_job() {
    if (!job.open) return;
    flush_pending();
    bool close_failed = job.out.reset() != 0;
    wait_command();
    bool command_failed = job.command && failed(job.wait_status);
    last_job_failed = !job.told && (job.broken || close_failed || command_failed);
    job = print_job{};
    reap_left_commands();
}
