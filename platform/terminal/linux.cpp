#include "platform/terminal/linux.h"

#include "platform/dos/file.h"
#include "platform/machine/signals.h"
#include "platform/machine/video.h"
#include "platform/terminal/capabilities.h"
#include "platform/terminal/cursor_report.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/keyboard_protocol.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/terminfo.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

struct linux_terminal {
    int fd = -1;              // /dev/tty once taken over
    bool owned = false;       // our picture on it
    bool raw = false;         // its input taken: raw mode, the keypad's mode sent
    bool no_terminal = false; // /dev/tty could not be opened
    termios original{};
    screen_kind kind = screen_kind::normal;
    presenter picture;
    // What the terminal can do (capabilities_of), decided again only when
    // what it depends on changes: the screen taken, an answer of the terminal.
    terminal_capabilities caps;
    terminal_capabilities mode_7_caps; // the same, drawn in monochrome for video mode 7
    terminal_answers answers;
    bool repeats_asked = false;
    key_decoder decoder;
    int64_t last_present_ms = 0;
    int wake[2] = {-1, -1};
    int last_day = -1;
    bool taken_before = false;  // the terminal was taken over once in this run
    bool rows_asked = false;    // the normal screen's cursor place asked before the first clear
    int64_t unanswered_ms = -1; // when a cursor query went out that got no answer in time

    bool protocol_asked = false; // the progressive keyboard protocol asked after
    // The alternate screen asked a smaller terminal to become 80 x 25; its
    // size before, given back at the end.
    bool asked_resize = false;
    winsize size_before{};
};

// How long the terminal has to tell where its cursor stands.
constexpr int cursor_answer_ms = 200;

linux_terminal term;
std::atomic<bool> redraw{false};
std::atomic<bool> size_changed{true};
std::atomic<bool> size_ok{true};
std::atomic<bool> break_ignored{false};

// What gives the terminal back, prepared in advance for the signal handlers.
char restore_bytes[128];
std::size_t restore_length = 0;
char enter_bytes[64];
std::size_t enter_length = 0;
// The cursor's shape given back (terminfo's Se), sent only once the
// program has set a shape of its own.
char shape_reset_bytes[32];
std::size_t shape_reset_length = 0;
std::atomic<bool> shape_changed{false};
char size_back_bytes[24];
std::size_t size_back_length = 0;

void write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

// TERM's terminfo entry, read once.
const std::optional<std::string>& entry_of_term() {
    static const std::optional<std::string> entry = [] {
        const char* t = std::getenv("TERM");
        return t ? terminfo_entry(t) : std::nullopt;
    }();
    return entry;
}

void decide_capabilities() {
    term.caps = capabilities_of(entry_of_term(), environment_now(term.kind), term.answers);
    term.mode_7_caps = term.caps;
    term.mode_7_caps.colour = false;
}

// The capabilities a frame is drawn by: mode 7 is monochrome on any terminal.
const terminal_capabilities& frame_caps() {
    return workstation().mode == 7 ? term.mode_7_caps : term.caps;
}

void make_pipe() {
    if (term.wake[0] < 0 && pipe2(term.wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        term.wake[0] = term.wake[1] = -1;
    }
}

void drain_pipe() {
    char buf[64];
    while (term.wake[0] >= 0 && read(term.wake[0], buf, sizeof buf) > 0) {
    }
}

bool mouse_wanted() {
    const char* v = std::getenv("NW_MOUSE");
    return !(v && std::strcmp(v, "0") == 0);
}

void prepare_sequences() {
    std::string restore = "\x1b[0m\x1b[?25h\x1b>";
    std::string enter = "\x1b=";
    if (!term.caps.lines.on.empty()) {
        restore += term.caps.lines.off;
        enter += term.caps.lines_enable;
    }
    if (term.caps.keyboard_protocol) {
        // On the screen it was pushed on: each screen has its own stack.
        restore += keyboard_protocol_off;
        enter += keyboard_protocol_on;
    }
    if (term.kind == screen_kind::alternate) {
        // Mouse reports: presses, releases and the wheel (1000), in the SGR
        // form (1006) where the terminal has it, else in the X10 form.
        if (mouse_wanted()) {
            restore += "\x1b[?1006l\x1b[?1000l";
            enter += "\x1b[?1000h\x1b[?1006h";
        }
        restore += "\x1b[?1049l";
        enter = "\x1b[?1049h" + enter;
        if (term.asked_resize) {
            // Asked again after a suspend, whose restore gave the old size back.
            enter += "\x1b[8;25;80t";
            std::string back = "\x1b[8;" + std::to_string(term.size_before.ws_row) + ";" +
                               std::to_string(term.size_before.ws_col) + "t";
            size_back_length = std::min(back.size(), sizeof size_back_bytes);
            std::memcpy(size_back_bytes, back.data(), size_back_length);
        }
    }
    restore_length = std::min(restore.size(), sizeof restore_bytes);
    std::memcpy(restore_bytes, restore.data(), restore_length);
    enter_length = std::min(enter.size(), sizeof enter_bytes);
    std::memcpy(enter_bytes, enter.data(), enter_length);
    const std::string& reset = term.caps.cursor_reset;
    shape_reset_length = std::min(reset.size(), sizeof shape_reset_bytes);
    std::memcpy(shape_reset_bytes, reset.data(), shape_reset_length);
}

// What gives the terminal back: the cursor's shape where the program
// changed it, then the modes.
void write_restore() {
    if (shape_changed.load()) {
        write_all(term.fd, shape_reset_bytes, shape_reset_length);
    }
    write_all(term.fd, restore_bytes, restore_length);
}

void raw_mode() {
    termios raw = term.original;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // Ctrl-\ is a key (1Ch), not a signal, while the program reads the keys.
    raw.c_cc[VQUIT] = _POSIX_VDISABLE;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(term.fd, TCSADRAIN, &raw);
}

// Standard error is the terminal drawn on (the controlling terminal, which
// /dev/tty opened): only there does the terminal answer with our session.
bool stderr_is_terminal() {
    return isatty(2) && tcgetsid(2) == getsid(0);
}

// Text for standard error while it is this terminal: shown at the cursor
// through the teletype, as DOS showed it, each line feed as CR LF.
void stderr_to_screen(const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        if (data[i] == '\n') {
            bios_teletype('\r');
        }
        bios_teletype(static_cast<uint8_t>(data[i]));
    }
}

// The terminal's interrupt and suspend characters (Ctrl-C, Ctrl-Z) come as
// signals from the terminal driver; a terminal that sends them as sequences
// (the keyboard protocol, xterm's modifyOtherKeys) gives keys instead, which
// are turned into the same signals here.
void raise_signal_keys(std::vector<uint16_t>& keys, std::vector<mouse_input>& mouse) {
    if (!(term.original.c_lflag & ISIG)) {
        return;
    }
    std::vector<int> signals;
    for (std::size_t i = keys.size(); i-- > 0;) {
        const auto ch = static_cast<cc_t>(keys[i] & 0xFF);
        const int sig = ch == _POSIX_VDISABLE             ? 0
                        : ch == term.original.c_cc[VINTR] ? SIGINT
                        : ch == term.original.c_cc[VSUSP] ? SIGTSTP
                                                          : 0;
        if (sig == 0) {
            continue;
        }
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        for (mouse_input& m : mouse) {
            m.keys_before -= m.keys_before > i ? 1 : 0;
        }
        signals.insert(signals.begin(), sig);
    }
    for (int sig : signals) {
        raise(sig);
    }
}

void feed_keys(std::string_view bytes) {
    std::vector<uint16_t> keys;
    std::vector<mouse_input> mouse;
    key_decoder_feed(term.decoder, bytes, monotonic_ms(), keys, mouse);
    raise_signal_keys(keys, mouse);
    // Keys typed and clicks made while the terminal shows the request to
    // enlarge it would act unseen: they are dropped (Ctrl-C is a signal and
    // still breaks).
    if (!size_ok) {
        return;
    }
    // Clicks on the terminal's cells become clicks on the picture's; those
    // beside it hit nothing.
    std::erase_if(mouse, [](mouse_input& m) {
        int row = m.event.row;
        int column = m.event.column;
        if (!view_cell_at(term.picture.view, row, column)) {
            return true;
        }
        m.event.row = static_cast<uint16_t>(row);
        m.event.column = static_cast<uint16_t>(column);
        return false;
    });
    queue_terminal_input(keys, mouse);
}

// The first time the input is taken: where the terminal speaks the
// progressive keyboard protocol, its first level is turned on for the run
// (and after each Ctrl-Z, and given back at every end, with the other modes).
void ask_keyboard_protocol_once() {
    if (term.protocol_asked) {
        return;
    }
    term.protocol_asked = true;
    std::string typed;
    if (ask_keyboard_protocol(term.fd, cursor_answer_ms, typed)) {
        term.answers.keyboard_protocol = true;
        decide_capabilities();
        prepare_sequences();
        write_all(term.fd, keyboard_protocol_on.data(), keyboard_protocol_on.size());
    }
    feed_keys(typed);
}

// The terminal's input is the program's: keys as they are typed, unechoed,
// and the keypad in application mode.
void take_input() {
    if (!term.raw) {
        raw_mode();
        write_all(term.fd, enter_bytes, enter_length);
        term.raw = true;
        ask_keyboard_protocol_once();
    }
}

// The normal screen as the program finds it: the user's lines on the
// terminal. Its input stays the user's (what was typed ahead is the shell's)
// until the program reads a key or clears the screen, and the cursor's place
// is not asked, as plain text needs neither. The emulated cursor is taken to
// stand at the start of the bottom row, where a terminal in use mostly has it.
void start_on_shell_screen() {
    workstation_state& ws = workstation();
    ws.cursor_row = video_rows - 1;
    ws.cursor_column = 0;
    ws.shell_screen = true;
    ws.teletype_length = 0;
    cursor_info c{ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end};
    present_shell_start(term.picture, ws.video.data(), c, false);
}

// The first change drawn in place over the user's lines: the terminal is
// asked where its cursor stands. The emulated rows are the terminal's when it
// is 25 rows high and its cursor stands where the emulated one does;
// otherwise changes in place wait for the program's clear.
void ask_shell_rows() {
    term.rows_asked = true;
    take_input();
    std::string typed;
    std::optional<cursor_report> at = ask_cursor_report(term.fd, cursor_answer_ms, typed);
    feed_keys(typed);
    term.unanswered_ms = at ? -1 : monotonic_ms();
    winsize size{};
    bool rows_25 = ioctl(term.fd, TIOCGWINSZ, &size) == 0 && size.ws_row == video_rows &&
                   size.ws_col == video_columns;
    term.picture.rows_agree =
        at && rows_25 && at->row == term.picture.row && at->column == term.picture.column;
}

// Whether the terminal repeats characters (REP) as its terminfo entry
// claims: many that call themselves xterm ignore it, or ignore it after a
// UTF-8 character (tmux). Tried once on the alternate screen, which is
// blank and ours: an ASCII and a box character, each repeated once, and the
// cursor's column asked. Without an answer nothing is repeated; the normal
// screen, which shows the user's lines, repeats nothing.
void try_repeats() {
    if (!term.repeats_asked && term.caps.repeat_claimed && term.kind == screen_kind::alternate) {
        term.repeats_asked = true;
        std::string probe = "\x1b[H=\x1b[1b";
        if (term.caps.utf8) {
            probe += "\xe2\x95\x90\x1b[1b";
        }
        write_all(term.fd, probe.data(), probe.size());
        std::string typed;
        std::optional<cursor_report> at = ask_cursor_report(term.fd, cursor_answer_ms, typed);
        feed_keys(typed);
        write_all(term.fd, "\r\x1b[K", 4);
        term.answers.repeats_ascii = at && at->row == 0 && at->column >= 2;
        term.answers.repeats_utf8 = term.answers.repeats_ascii && at->column == 4;
        decide_capabilities();
    }
}

// A blank picture on the same terminal.
void fresh_picture() {
    const presenter_view view = term.picture.view;
    term.picture = presenter{};
    term.picture.view = view;
}

// The alternate screen on a terminal smaller than 80 x 25 asks it, once, to
// become 80 x 25 (XTWINOPS 8, which several X terminals honour); whatever it
// does, the picture adapts when its size changes. The normal screen is the
// user's shell and never resizes the window.
void ask_for_full_size() {
    if (term.kind != screen_kind::alternate || term.asked_resize) {
        return;
    }
    winsize size{};
    if (ioctl(term.fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
        (size.ws_col >= video_columns && size.ws_row >= video_rows)) {
        return;
    }
    term.asked_resize = true;
    term.size_before = size;
}

// The size the terminal had before it was asked to grow, given back where it
// still has the size asked for (a size the user chose since stays).
void give_size_back() {
    winsize size{};
    if (term.asked_resize && ioctl(term.fd, TIOCGWINSZ, &size) == 0 &&
        size.ws_col == video_columns && size.ws_row == video_rows) {
        write_all(term.fd, size_back_bytes, size_back_length);
    }
}

// Takes the terminal over: the chosen screen and a blank picture, with raw
// input; the first time on the normal screen, the user's lines as they stand
// and the input left to the user.
bool take_over() {
    if (term.owned) {
        return true;
    }
    if (term.no_terminal) {
        return false;
    }
    if (term.fd < 0) {
        term.fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (term.fd < 0 || tcgetattr(term.fd, &term.original) != 0) {
            term.no_terminal = true;
            return false;
        }
    }
    install_signal_handlers();
    make_pipe();
    decide_capabilities();
    term.decoder.utf8 = term.caps.utf8;
    term.decoder.esc_delay_ms = term.caps.esc_delay_ms;
    ask_for_full_size();
    prepare_sequences();
    bool shell = term.kind == screen_kind::normal && !term.taken_before;
    if (!shell) {
        take_input();
    }
    try_repeats();
    fresh_picture();
    if (shell) {
        start_on_shell_screen();
    }
    term.taken_before = true;
    size_changed = true;
    term.owned = true;
    if (stderr_is_terminal()) {
        dos_set_stderr_sink(stderr_to_screen);
    }
    return true;
}

bool at_power_on_picture() {
    const workstation_state& ws = workstation();
    for (std::size_t i = 0; i < ws.video.size(); i += 2) {
        if (ws.video[i] != ' ' || ws.video[i + 1] != 0x07) {
            return false;
        }
    }
    return true;
}

void check_size() {
    if (!size_changed.exchange(false)) {
        return;
    }
    winsize ws{};
    if (ioctl(term.fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        presenter_view& view = term.picture.view;
        view.columns = ws.ws_col;
        view.rows = ws.ws_row;
        size_ok = view_fits(view);
    }
}

// Once the program has shaped the cursor, the end gives the user's shape back.
void note_cursor_shape() {
    if (term.picture.shape_sent) {
        shape_changed = true;
    }
}

// Before the first clear: the teletype's text as plain text.
void send_teletype_text(std::string& out) {
    workstation_state& ws = workstation();
    for (std::size_t i = 0; i < ws.teletype_length; ++i) {
        present_teletype(term.picture, ws.teletype_text[i], frame_caps(), out);
    }
    ws.teletype_length = 0;
}

// The normal screen before the first clear: the text, then what changed in
// place. False once the program has cleared the screen: from then on it is
// the program's, is painted whole and reads the keys.
bool present_on_shell_screen() {
    const workstation_state& ws = workstation();
    std::string out;
    send_teletype_text(out);
    write_all(term.fd, out.data(), out.size());
    if (!ws.shell_screen) {
        fresh_picture();
        take_input();
        return false;
    }
    redraw = false;
    // Scrolls here move the user's lines too: the rows are drawn instead.
    video_take_scrolls();
    cursor_info c{ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end};
    if (!term.rows_asked && present_frame_pending(term.picture, ws.video.data(), c, frame_caps())) {
        ask_shell_rows();
    }
    out.clear();
    present_frame(term.picture, ws.video.data(), c, frame_caps(), out);
    note_cursor_shape();
    write_all(term.fd, out.data(), out.size());
    return true;
}

void present_now() {
    if (!term.owned) {
        if (term.no_terminal || at_power_on_picture() || !take_over()) {
            return;
        }
    }
    const workstation_state& ws = workstation();
    if (term.picture.shell && present_on_shell_screen()) {
        term.last_present_ms = monotonic_ms();
        return;
    }
    if (redraw.exchange(false)) {
        term.picture.valid = false;
        term.picture.cursor_shape = -1;
    }
    check_size();
    std::string out;
    std::vector<video_scroll> scrolls = video_take_scrolls();
    if (!size_ok) {
        present_enlarge_request(term.picture, out);
    } else {
        cursor_info c{ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end};
        present_frame(term.picture, ws.video.data(), c, frame_caps(), out, scrolls);
        note_cursor_shape();
    }
    write_all(term.fd, out.data(), out.size());
    term.last_present_ms = monotonic_ms();
}

// The time for touched(), which runs at every character a program writes:
// the kernel's coarse clock (a few ms steps) is read without the cost of
// the fine one and is enough to space frames 16 ms apart.
int64_t coarse_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void touched() {
    const workstation_state& ws = workstation();
    bool text_piling_up = ws.teletype_length >= ws.teletype_text.size() / 2;
    if (coarse_ms() - term.last_present_ms < 16 && !text_piling_up) {
        return;
    }
    if (term.owned && term.picture.shell && ws.shell_screen) {
        // Only the text here: a cell may be half written (the cursor writer
        // stores the attribute, then the teletype moves on).
        std::string text;
        send_teletype_text(text);
        write_all(term.fd, text.data(), text.size());
        term.last_present_ms = monotonic_ms();
        return;
    }
    present_now();
}

void screen_used() {
    if (term.kind == screen_kind::normal && !term.owned && !term.taken_before) {
        take_over();
    }
}

void read_input() {
    char buf[256];
    ssize_t n = read(term.fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: end as a hangup does.
        raise(SIGHUP);
        return;
    }
    if (n <= 0) {
        return;
    }
    std::string_view got(buf, static_cast<std::size_t>(n));
    // A slow terminal's answer is no key.
    if (std::optional<cursor_report> r =
            find_late_cursor_report(got, term.unanswered_ms, monotonic_ms())) {
        term.unanswered_ms = -1;
        feed_keys(got.substr(0, r->begin));
        feed_keys(got.substr(r->end));
        return;
    }
    feed_keys(got);
}

void expire_input() {
    std::vector<uint16_t> keys;
    key_decoder_expire(term.decoder, monotonic_ms(), keys);
    // A lone Esc typed while the request to enlarge shows is dropped too.
    if (!size_ok) {
        return;
    }
    for (uint16_t k : keys) {
        workstation().keys.push_back(k);
    }
}

// Waits up to timeout_ms (-1: no limit) for terminal input or a wake-up and
// decodes what came. Returns false when woken by a Ctrl-Break.
bool wait_input(int timeout_ms) {
    pollfd fds[2] = {{term.wake[0], POLLIN, 0}, {term.raw ? term.fd : -1, POLLIN, 0}};
    int esc = key_decoder_timeout(term.decoder, monotonic_ms());
    if (esc >= 0 && (timeout_ms < 0 || esc < timeout_ms)) {
        timeout_ms = esc;
    }
    int r = poll(fds, 2, timeout_ms);
    if (r > 0 && (fds[0].revents & POLLIN)) {
        drain_pipe();
    }
    if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        read_input();
    }
    expire_input();
    if (redraw.load() || size_changed.load()) {
        present_now();
    }
    return !break_waiting();
}

void fetch_keys(bool wait) {
    // Nothing can have been typed for a program that has not shown itself.
    if (!wait && !term.owned) {
        return;
    }
    if (!take_over()) {
        // No terminal to read: a waiting read gets Esc, so nothing waits forever.
        if (wait) {
            workstation().keys.push_back(0x011B);
        }
        return;
    }
    take_input();
    if (!wait) {
        wait_input(0);
        return;
    }
    present_now();
    while (workstation().keys.empty() && workstation().mouse.empty() && wait_input(-1)) {
    }
}

time_of_day read_clock() {
    // Programs read the clock as they start work that takes a while ("Please
    // wait"): what they have drawn is shown before the work, not after it.
    present_now();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    int64_t ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * int64_t{1000} +
                 ts.tv_nsec / 1000000;
    auto ticks = static_cast<uint32_t>(ms * ticks_per_day / 86400000);
    int day = local.tm_year * 400 + local.tm_yday;
    bool midnight = term.last_day >= 0 && day != term.last_day;
    term.last_day = day;
    return {ticks, midnight};
}

void idle(uint32_t ticks) {
    make_pipe();
    present_now();
    int64_t deadline = monotonic_ms() + (static_cast<int64_t>(ticks) * 86400000 / ticks_per_day);
    for (;;) {
        int64_t left = deadline - monotonic_ms();
        if (left <= 0 || !wait_input(static_cast<int>(left))) {
            return;
        }
    }
}

void ring() {
    if (take_over()) {
        write_all(term.fd, "\a", 1);
    }
}

void speaker(bool on, uint16_t) {
    if (on) {
        ring();
    }
}

void restore() {
    if (!term.owned) {
        return;
    }
    present_now();
    if (term.kind == screen_kind::normal) {
        const workstation_state& ws = workstation();
        std::string out;
        if (size_ok || term.picture.shell) {
            present_final_cursor(term.picture,
                                 {ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end},
                                 out);
        } else {
            // The terminal showed only the request to enlarge it: the
            // program's output stays as plain text in its place.
            present_as_text(ws.video.data(),
                            {ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end},
                            frame_caps(), out);
        }
        write_all(term.fd, out.data(), out.size());
    }
    give_size_back();
    write_restore();
    if (term.raw) {
        tcsetattr(term.fd, TCSADRAIN, &term.original);
    }
    // Held notices go out now, on the screen the user gets back.
    dos_set_stderr_sink(nullptr);
    term.owned = false;
    term.raw = false;
}

// Whether the terminal can show the picture now: false while it shows the
// request to enlarge it.
bool picture_shown() {
    if (!take_over()) {
        return true;
    }
    check_size();
    return size_ok;
}

const terminal_backend real_backend{screen_used, present_now, touched, fetch_keys,    read_clock,
                                    idle,        speaker,     ring,    picture_shown, restore};

} // namespace

const terminal_backend& linux_terminal_backend() {
    return real_backend;
}

bool linux_terminal_monochrome() {
    if (!term.owned) {
        decide_capabilities();
    }
    return !term.caps.colour;
}

void linux_terminal_set_kind(screen_kind kind) {
    term.kind = kind;
}

void linux_terminal_emergency_restore() {
    if (term.owned) {
        give_size_back();
        write_restore();
    }
    if (term.raw) {
        tcsetattr(term.fd, TCSADRAIN, &term.original);
    }
}

void linux_terminal_wake() {
    if (term.wake[1] >= 0) {
        int saved = errno;
        [[maybe_unused]] ssize_t n = write(term.wake[1], "b", 1);
        errno = saved;
    }
}

void linux_terminal_resume() {
    if (term.owned) {
        int saved = errno;
        if (term.raw) {
            raw_mode();
            write_all(term.fd, enter_bytes, enter_length);
        }
        redraw = true;
        size_changed = true;
        linux_terminal_wake();
        errno = saved;
    }
}

bool linux_terminal_break_leaves() {
    return break_ignored.load() && term.owned && !size_ok.load();
}

void linux_terminal_break_ignored() {
    break_ignored = true;
}

void linux_terminal_resized() {
    size_changed = true;
    linux_terminal_wake();
}
