#include "platform/machine/printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/dos/file.h"
#include "platform/dos/resolve.h"
#include "platform/dos/unique_fd.h"
#include "platform/terminal/cp437.h"

extern char** environ;

namespace {

// The print job in progress: the open device or file, or the pipe to the
// running command.
struct print_job {
    bool open = false;
    bool command = false;
    bool parallel = false; // the device answers LPGETSTATUS
    bool broken = false;   // a write failed or the command died: the job takes nothing more
    bool utf8 = false;     // code page 437 characters go out as UTF-8
    unique_fd out;
    pid_t pid = -1;
    bool exited = false; // the command has been waited for
    int wait_status = 0;
};

print_job job;
bool last_job_failed = false; // a finished job's command failed; not reported yet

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

[[nodiscard]] bool open_device(const std::string& path) {
    // A missing file is a new print file; a missing device stays missing.
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY;
    if (path.rfind("/dev/", 0) != 0) flags |= O_CREAT;
    int fd;
    do
        fd = ::open(path.c_str(), flags, 0644);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    job = print_job{};
    job.out = unique_fd(fd);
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
                    SIGALRM, SIGWINCH})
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

[[nodiscard]] bool start_job() {
    std::string where = setting();
    bool started = where[0] == '|' ? start_command(where.substr(1)) : open_device(where);
    if (started) last_job_failed = false;
    return started;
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

void wait_command() {
    if (!job.command || job.exited || job.pid < 0) return;
    int status = 0;
    pid_t done;
    do
        done = ::waitpid(job.pid, &status, 0);
    while (done < 0 && errno == EINTR);
    job.exited = true;
    job.wait_status = done == job.pid ? status : -1;
}

// Writes the bytes; a reader that has gone away gives EPIPE here and not a
// SIGPIPE that would end the program.
[[nodiscard]] bool write_all(int fd, std::string_view bytes) {
    sigset_t pipe_signal, old_mask, pending;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigpending(&pending);
    bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    ssize_t n = 0;
    while (!bytes.empty()) {
        n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (n < 0 && errno == EPIPE && !was_pending) {
        timespec no_wait{};
        while (::sigtimedwait(&pipe_signal, nullptr, &no_wait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    return bytes.empty();
}

// One character of the report in the job's form. Control codes (line ends,
// form feeds) drive the printer and go out as they are in either form.
[[nodiscard]] bool write_char(std::uint8_t ch) {
    std::string bytes(1, static_cast<char>(ch));
    if (job.utf8 && ch >= 0x20) {
        bytes.clear();
        cp437_append_utf8(bytes, ch);
    }
    return write_all(job.out.get(), bytes);
}

} // namespace

std::uint8_t printer_status_from_port(int port_status) {
    return static_cast<std::uint8_t>((port_status & 0xF8) ^ 0x48);
}

std::uint8_t bios_printer_print(std::uint8_t ch) {
    if (!job.open && !start_job()) return printer_not_ready;
    if (job.broken) return printer_not_ready;
    if (!write_char(ch)) {
        job.broken = true;
        return printer_not_ready;
    }
    return job.command ? printer_ready : device_status();
}

std::uint8_t bios_printer_status() {
    if (!job.open) {
        if (last_job_failed) {
            last_job_failed = false;
            return printer_not_ready;
        }
        if (setting()[0] == '|') return printer_ready;
        if (!open_device(setting())) return printer_not_ready;
    }
    poll_command();
    if (job.broken) return printer_not_ready;
    return job.command ? printer_ready : device_status();
}

void printer_end_job() {
    if (!job.open) return;
    bool close_failed = job.out.reset() != 0;
    wait_command();
    bool command_failed = job.command && failed(job.wait_status);
    last_job_failed = !job.broken && (close_failed || command_failed);
    job = print_job{};
}
