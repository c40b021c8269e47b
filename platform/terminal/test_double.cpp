/*
 * Plays the terminal's part for tests: a table of callbacks over one in-memory state that holds a
 * script of input steps, a tick counter, the tones and the test's hooks. test_double_install
 * resets that state and then hands the table to use_backend, so it has to run before anything is
 * scripted. When the program waits, d_fetch_keys or d_idle takes a step from the front of the
 * script and passes it to the workstation's key queue, the mouse queue or deliver_break. The clock
 * stands still except where a wait or a test function moves it. The functions that read the screen
 * and cursor look straight into the workstation state.
 */
#include "platform/terminal/test_double.h"

#include "platform/machine/workstation.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

constexpr uint32_t bios_beep_ticks = 9; // the teletype bell: about half a second

// One step of the script: a key, a mouse event or a Ctrl-Break.
struct script_step {
    enum class kind { key, mouse, ctrl_break } what = kind::key;
    uint16_t key = 0;
    mouse_event mouse{};
};

bool is_break(const script_step& step) {
    return step.what == script_step::kind::ctrl_break;
}

struct double_state {
    std::deque<script_step> script;
    std::function<void()> on_key_wait;
    std::function<void()> on_present;
    std::function<void()> on_draw;
    uint32_t ticks = 0;
    bool midnight = false;
    std::vector<recorded_tone> tones;
    bool speaker = false;
    uint16_t divisor = 0;
    // The tick at which the present tone began; read only while speaker is true, as is divisor.
    uint32_t speaker_since = 0;
    bool print_at_exit = false;
    bool exit_hook_registered = false;
    bool picture_hidden = false;
};

double_state& dbl() {
    static double_state s;
    return s;
}

void advance(uint32_t n) {
    double_state& d = dbl();
    // Added in 64 bits, so that a large n cannot wrap round before the comparison with the day's
    // length.
    uint64_t t = static_cast<uint64_t>(d.ticks) + n;
    if (t >= ticks_per_day) {
        d.midnight = true;
        // A remainder, not one subtraction: a wait of several days still ends on a valid time,
        // with the flag set once.
        t %= ticks_per_day;
    }
    d.ticks = static_cast<uint32_t>(t);
}

// A start later than now means that midnight came between: from 5 ticks before the day's end to
// tick 3 gives 8. Spans of a full day or more cannot be told apart from shorter ones.
uint32_t elapsed_since(uint32_t start) {
    uint32_t now = dbl().ticks;
    return now >= start ? now - start : now + ticks_per_day - start;
}

void print_screen() {
    if (dbl().print_at_exit) {
        std::string text = test_double_text();
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

void d_present() {}

// The program has stored cells or moved the cursor.
void d_touched() {
    double_state& d = dbl();
    if (d.on_draw) d.on_draw();
}

// Scripted keys and Ctrl-Breaks are typed when the program waits for a key.
void d_fetch_keys(bool wait) {
    double_state& d = dbl();
    if (!wait) {
        return;
    }
    if (d.on_present) {
        d.on_present();
    }
    // The hook gets one chance per wait; what it pushes is taken by this same call.
    if (d.script.empty() && d.on_key_wait) {
        d.on_key_wait();
    }
    if (d.script.empty()) {
        std::fprintf(stderr, "test double: the program waits for a key but the script is empty\n");
        print_screen();
        // _Exit runs no exit handlers, so the status stays 99 and the screen has to be printed
        // before it.
        std::_Exit(99);
    }
    const script_step step = d.script.front();
    d.script.pop_front();
    workstation_state& ws = workstation();
    switch (step.what) {
    case script_step::kind::ctrl_break: deliver_break(); break;
    case script_step::kind::key: ws.keys.push_back(step.key); break;
    case script_step::kind::mouse: queue_mouse_event(step.mouse); break;
    }
}

time_of_day d_read_clock() {
    double_state& d = dbl();
    if (d.on_present) {
        d.on_present();
    }
    // The flag is handed over and cleared, so one midnight is reported to one clock read.
    time_of_day t{d.ticks, d.midnight};
    d.midnight = false;
    return t;
}

void d_idle(uint32_t ticks) {
    // A Ctrl-Break scripted as the next event arrives during the wait.
    double_state& d = dbl();
    if (d.on_present) {
        d.on_present();
    }
    // Only a break at the very front ends the wait, and the clock then does not move. A key or
    // mouse step before it holds it back until a key read has taken that step.
    if (!d.script.empty() && is_break(d.script.front())) {
        d.script.pop_front();
        deliver_break();
        return;
    }
    // A wait of 0 still costs one tick, so a loop that idles by 0 until a given time comes to its
    // end.
    advance(ticks == 0 ? 1 : ticks);
}

void d_speaker(bool on, uint16_t divisor) {
    double_state& d = dbl();
    if (on) {
        // A new tone without an "off" between closes the one before, so a change of divisor
        // records two tones. Divisor 0 is recorded as frequency 0 instead of being divided by.
        if (d.speaker) {
            d.tones.push_back(
                {d.divisor ? 1193180u / d.divisor : 0u, elapsed_since(d.speaker_since)});
        }
        d.speaker = true;
        d.divisor = divisor;
        d.speaker_since = d.ticks;
    } else if (d.speaker) {
        d.speaker = false;
        d.tones.push_back({d.divisor ? 1193180u / d.divisor : 0u, elapsed_since(d.speaker_since)});
    }
}

// Recorded whole at once, without moving the clock or the speaker state; during a sounding tone it
// therefore comes before that tone in the list.
void d_bell() {
    // The BIOS beep: divisor 1331 (896 Hz) for about half a second.
    dbl().tones.push_back({1193180u / 1331u, bios_beep_ticks});
}

bool d_picture_shown() {
    return !dbl().picture_hidden;
}

void d_restore() {
    print_screen();
}

const terminal_backend double_backend{d_present,       d_present, d_touched, d_fetch_keys,
                                      d_read_clock,    d_idle,    d_speaker, d_bell,
                                      d_picture_shown, d_restore};

// Two bytes a cell, character then attribute: row 2, column 1 is at (1 * 80 + 0) * 2 = 160.
// Nothing is checked here, so callers ask on_screen first.
const uint8_t* cell(int row, int column) {
    return &workstation()
                .video[static_cast<std::size_t>((row - 1) * video_columns + (column - 1)) * 2];
}

bool on_screen(int row, int column) {
    return row >= 1 && row <= video_rows && column >= 1 && column <= video_columns;
}

} // namespace

void test_double_install(const test_double_options& options) {
    double_state& d = dbl();
    d.script.clear();
    d.on_key_wait = nullptr;
    d.on_present = nullptr;
    d.on_draw = nullptr;
    d.ticks = options.start_ticks % ticks_per_day;
    d.midnight = false;
    d.tones.clear();
    // divisor and speaker_since may keep old values, as switching the speaker on sets both before
    // they are read.
    d.speaker = false;
    d.print_at_exit = false;
    d.picture_hidden = options.picture_hidden;
    use_backend(double_backend, options.monochrome);
    workstation().functionality_info = options.functionality_info;
}

std::string test_double_row(int row) {
    return test_double_text_at(row, 1, video_columns);
}

std::vector<std::string> test_double_screen() {
    std::vector<std::string> rows;
    for (int r = 1; r <= video_rows; ++r) {
        rows.push_back(test_double_row(r));
    }
    return rows;
}

std::string test_double_text() {
    std::vector<std::string> rows = test_double_screen();
    for (std::string& r : rows) {
        // On a blank row the search gives npos, and npos + 1 is 0, so the whole row is erased.
        r.erase(r.find_last_not_of(' ') + 1);
    }
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        text += (i ? "\n" : "") + rows[i];
    }
    return text;
}

std::string test_double_text_at(int row, int column, int width) {
    std::string text;
    // Stops at the first cell off the screen: width 5 from column 78 gives three characters, and a
    // start at column 0 gives none.
    for (int c = column; c < column + width && on_screen(row, c); ++c) {
        text += static_cast<char>(cell(row, c)[0]);
    }
    return text;
}

uint8_t test_double_attr(int row, int column) {
    return on_screen(row, column) ? cell(row, column)[1] : 0;
}

test_double_cursor_state test_double_cursor() {
    const workstation_state& ws = workstation();
    return {ws.cursor_row + 1, ws.cursor_column + 1, ws.cursor_start, ws.cursor_end,
            (ws.cursor_start & 0x20) != 0};
}

void test_double_push_key(uint16_t bios_key) {
    dbl().script.push_back({script_step::kind::key, bios_key, {}});
}

void test_double_push_mouse(const mouse_event& event) {
    dbl().script.push_back({script_step::kind::mouse, 0, event});
}

void test_double_push_keys(std::initializer_list<uint16_t> bios_keys) {
    for (uint16_t k : bios_keys) {
        test_double_push_key(k);
    }
}

void test_double_push_text(std::string_view text) {
    for (char c : text) {
        // Through uint8_t first, or a byte such as 0x84 could be sign-extended to the key 0xFF84.
        test_double_push_key(static_cast<uint8_t>(c));
    }
}

void test_double_type_ahead(uint16_t bios_key) {
    workstation().keys.push_back(bios_key);
}

void test_double_push_break() {
    dbl().script.push_back({script_step::kind::ctrl_break, 0, {}});
}

void test_double_press_break() {
    deliver_break();
}

// Counts mouse and Ctrl-Break steps as well, and the keys already in the workstation's queue.
std::size_t test_double_keys_left() {
    return dbl().script.size() + workstation().keys.size();
}

void test_double_on_key_wait(std::function<void()> hook) {
    dbl().on_key_wait = std::move(hook);
}

void test_double_on_present(std::function<void()> hook) {
    dbl().on_present = std::move(hook);
}

void test_double_on_draw(std::function<void()> hook) {
    dbl().on_draw = std::move(hook);
}

void test_double_set_ticks(uint32_t ticks) {
    double_state& d = dbl();
    if (ticks >= ticks_per_day) {
        d.midnight = true;
    }
    d.ticks = ticks % ticks_per_day;
}

uint32_t test_double_ticks() {
    return dbl().ticks;
}

void test_double_advance(uint32_t ticks) {
    advance(ticks);
}

// A copy; a tone still sounding is missing from it until the speaker is switched off or retuned.
std::vector<recorded_tone> test_double_tones() {
    return dbl().tones;
}

bool test_double_speaker_on() {
    return dbl().speaker;
}

void test_double_print_screen_at_exit(bool on) {
    dbl().print_at_exit = on;
}
