#include "platform/machine/signals.h"

#include "platform/dos/file.h"
#include "platform/machine/workstation.h"
#include "platform/terminal/linux.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace {

std::atomic<interrupt_handler> stack_overflow_action{nullptr};
bool installed = false;
uintptr_t stack_low = 0; // lowest address the main stack may grow to

// The separate stack on which SIGSEGV runs, so that a stack overflow can
// still be reported.
alignas(16) char fault_stack[128 * 1024];

void reraise(int sig) {
    dos_flush_at_signal(); // what the program wrote is not lost with it
    linux_terminal_emergency_restore();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_interrupt(int sig) {
    // The terminal given back, the status of an interrupted command; an
    // exit rather than the signal, so that a script that ran the program
    // goes on.
    if (linux_terminal_break_leaves()) {
        linux_terminal_emergency_restore();
        _exit(128 + sig);
    }
    deliver_break();
    linux_terminal_wake();
}

void on_divide(int sig) {
    if (interrupt_handler handler = dos_get_vector(0x00)) {
        handler();
    }
    reraise(sig);
}

bool near_stack_limit(uintptr_t address) {
    constexpr uintptr_t slack = 1024 * 1024;
    // With stack_low at 0x7000000 this accepts 0x6F00000 up to, but not including, 0x7010000. The
    // wide margin below catches a large frame that steps well past the limit.
    return stack_low != 0 && address + slack >= stack_low && address < stack_low + 64 * 1024;
}

void on_fault(int sig, siginfo_t* info, void*) {
    interrupt_handler handler = stack_overflow_action.load();
    if (sig == SIGSEGV && handler && near_stack_limit(reinterpret_cast<uintptr_t>(info->si_addr))) {
        handler();
    }
    reraise(sig);
}

void on_end(int sig) {
    reraise(sig);
}

void on_suspend(int) {
    // The interrupted code may be about to read errno, which the calls below can change.
    int saved = errno;
    linux_terminal_emergency_restore();
    // Stop now by the default action; SIGTSTP is blocked while this handler
    // runs, so it must be let through first.
    signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    // Running again: take the terminal back and redraw everything.
    struct sigaction sa {};
    sa.sa_handler = on_suspend;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    // The default action was set in order to stop, so without this a second suspend would skip the
    // terminal restore.
    sigaction(SIGTSTP, &sa, nullptr);
    linux_terminal_resume();
    errno = saved;
}

void on_resize(int) {
    linux_terminal_resized();
}

void handle(int sig, void (*fn)(int), int flags = SA_RESTART) {
    struct sigaction sa {};
    sa.sa_handler = fn;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = flags;
    sigaction(sig, &sa, nullptr);
}

// Whatever else ends a program by default. One that the program was started
// with ignored (nohup, a closed pipe that is to fail writes) stays ignored.
constexpr int ending_signals[] = {SIGTERM,   SIGHUP,  SIGPIPE, SIGUSR1,   SIGUSR2, SIGALRM,
                                  SIGVTALRM, SIGPROF, SIGXCPU, SIGSTKFLT, SIGPWR,  SIGIO};

void handle_unless_ignored(int sig, void (*fn)(int)) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
        return;
    }
    handle(sig, fn);
}

// Measures the calling thread's stack. On failure stack_low stays 0, and near_stack_limit then
// rejects every address.
void find_stack_limit() {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        return;
    }
    void* address = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attr, &address, &size) == 0) {
        stack_low = reinterpret_cast<uintptr_t>(address);
    }
    pthread_attr_destroy(&attr);
}

} // namespace

void install_signal_handlers() {
    if (installed) {
        return;
    }
    installed = true;
    find_stack_limit();

    stack_t alt{};
    alt.ss_sp = fault_stack;
    alt.ss_size = sizeof fault_stack;
    sigaltstack(&alt, nullptr);

    handle(SIGINT, on_interrupt);
    handle(SIGFPE, on_divide, SA_NODEFER);
    struct sigaction sa {};
    sa.sa_sigaction = on_fault;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigaction(SIGSEGV, &sa, nullptr);
    for (int sig : {SIGBUS, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        handle(sig, on_end, SA_NODEFER | SA_ONSTACK);
    }
    handle(SIGQUIT, on_end);
    for (int sig : ending_signals) {
        handle_unless_ignored(sig, on_end);
    }
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        handle_unless_ignored(sig, on_end);
    }
    // A write past the file-size limit fails with its error (the disk-full
    // and printer messages follow) instead of ending the program.
    signal(SIGXFSZ, SIG_IGN);
    handle(SIGTSTP, on_suspend);
    handle(SIGWINCH, on_resize);
}

void set_stack_overflow_action(interrupt_handler handler) {
    stack_overflow_action.store(handler);
}
