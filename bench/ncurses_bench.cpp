// The bytes our presenter sends against the bytes ncurses sends for the same
// pictures, side by side in one run. rostview runs on the virtual terminal
// over a class tree of 30 classes with scripted keys; wherever the real
// terminal would show the screen (a key wait, a clock read, a wait), the
// picture goes to our presenter (with the capabilities of xterm-256color;
// and again for a terminal that repeats only ASCII characters, as tmux does)
// and, copied cell by cell, to an ncurses screen (newterm on a pipe,
// TERM=xterm-256color, insert/delete line and scrolling allowed).
#include "platform/machine/video.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/presenter.h"
#include "platform/terminal/test_double.h"
#include "rostview/rostview.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Swaps the red and blue bits: in a video attribute blue is 1 and red is 4, in the terminal's
// colour numbers red is 1 and blue is 4. So 1 becomes 4, 3 becomes 6, and 2, 5 and 7 stay.
constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Running byte totals for one row of the table; show() adds every picture to the last entry of the
// list.
struct figure {
    const char* name;
    std::size_t ours = 0;
    std::size_t ascii_repeats = 0; // ours, on a terminal that repeats only ASCII
    std::size_t theirs = 0;
};

// Two presenters and one ncurses screen are fed the same pictures. Each presenter is its own
// object, so each output follows from the pictures that presenter has sent before.
struct side_by_side {
    presenter ours;
    terminal_capabilities caps;
    presenter ascii_repeats;
    terminal_capabilities ascii_caps;
    FILE* pipe_out = nullptr;
    int pipe_in = -1;
    std::vector<figure> figures;

    // Empties the pipe and returns the byte count. The flush comes first so that nothing stays
    // behind in the stream's buffer; the loop ends when the non-blocking read finds the pipe empty
    // and returns -1.
    std::size_t drain() {
        std::fflush(pipe_out);
        std::size_t n = 0;
        char buf[65536];
        for (ssize_t got; (got = read(pipe_in, buf, sizeof buf)) > 0;) {
            n += static_cast<std::size_t>(got);
        }
        return n;
    }

    // Needs at least one entry in `figures`, since all three totals go to back().
    void show() {
        const uint8_t* video = video_memory(0xB800);
        cursor_info cursor = bios_get_cursor();
        std::string out;
        // Taken once and handed to both presenters, so both work from the same scrolls.
        std::vector<video_scroll> scrolls = video_take_scrolls();
        present_frame(ours, video, cursor, caps, out, scrolls);
        figures.back().ours += out.size();
        out.clear();
        present_frame(ascii_repeats, video, cursor, ascii_caps, out, scrolls);
        figures.back().ascii_repeats += out.size();
        for (int r = 0; r < video_rows; ++r) {
            for (int c = 0; c < video_columns; ++c) {
                std::size_t at = static_cast<std::size_t>(r * video_columns + c) * 2;
                uint8_t a = video[at + 1];
                int fg = (a & 8) + ansi[a & 7];
                // Pair numbers start at 1 because ncurses reserves pair 0. Attribute 1Fh gives
                // foreground 8 + 7 = 15 and background 4, so pair 1 + 15 + 64 = 80, the number
                // start_ncurses() gave that combination.
                short pair = static_cast<short>(1 + fg + 16 * ansi[(a >> 4) & 7]);
                // setcchar() takes a zero-terminated wide string. Code FFh is the no-break space
                // of code page 437 and goes out as an ordinary blank.
                wchar_t glyph[2] = {
                    static_cast<wchar_t>(video[at] == 0xFF ? U' ' : cp437_to_unicode(video[at])),
                    0};
                cchar_t cell;
                // Bit 7 of the attribute means blinking, which leaves three bits, eight colours,
                // for the background.
                setcchar(&cell, glyph, (a & 0x80) ? A_BLINK : A_NORMAL, pair, nullptr);
                mvadd_wch(r, c, &cell);
            }
        }
        bool hidden = (cursor.start_line & 0x20) != 0 || cursor.row >= video_rows;
        curs_set(hidden ? 0 : (cursor.end_line - cursor.start_line + 1 > 2 ? 2 : 1));
        if (!hidden) {
            // Comes after the cell loop, because every mvadd_wch() moves the ncurses cursor too.
            move(cursor.row, cursor.column);
        }
        refresh();
        figures.back().theirs += drain();
    }
};

// Global, so that the present callback reaches it without a capture.
side_by_side bench;

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void start_ncurses() {
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
    // Only the read end is non-blocking; without this drain() would hang on an empty pipe.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    // The same thread writes and then reads, so a refresh has to fit into the pipe whole or its
    // write would block forever.
    fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
    bench.pipe_in = fds[0];
    bench.pipe_out = fdopen(fds[1], "w");
    // Must precede newterm(): ncurses takes from the locale how to encode wide characters.
    std::setlocale(LC_ALL, "C.UTF-8");
    newterm("xterm-256color", bench.pipe_out, std::fopen("/dev/null", "r"));
    start_color();
    // 16 foregrounds by 8 backgrounds fill pairs 1 to 128, numbered by the formula show() uses.
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 8; ++bg) {
            init_pair(static_cast<short>(1 + fg + 16 * bg), static_cast<short>(fg),
                      static_cast<short>(bg));
        }
    }
    idlok(stdscr, TRUE);
    bench.drain(); // what newterm sent before any picture
}

} // namespace

int main() {
    testing_support::temp_dir server;
    testing_support::temp_dir cwd;
    for (int i = 1; i <= 30; ++i) {
        char name[16], description[64];
        // For i = 7 this gives "Class 07 - Year 8 group D", stored in Classes/T1/kvx07/kvx07.ITM.
        // T1 is also the user name passed to rostview below.
        std::snprintf(name, sizeof name, "kvx%02d", i);
        std::snprintf(description, sizeof description, "Class %02d - Year %d group %c", i,
                      7 + i % 6, 'A' + i % 4);
        write_file(server.path() / "Classes/T1" / name / (std::string(name) + ".ITM"),
                   std::string("1^") + description + "^\r\n");
    }
    for (const char* help : {"ROSTVIEW.HLP", "ROSTVIE1.HLP", "ROSTVPRT.HLP", "ROSTVSAV.HLP"}) {
        std::filesystem::copy_file(std::filesystem::path(KVX_SOURCE_DIR) / "rostview/help" / help,
                                   cwd.path() / help);
    }
    std::filesystem::current_path(cwd.path());
    testing_support::scoped_env volumes{"NW_VOLUMES", "SYS=" + server.str()};
    testing_support::scoped_env printer{"NW_PRINTER", cwd.str() + "/printed"};

    bench.caps.terminal = terminfo_features_of("xterm-256color").value_or(terminfo_features{});
    bench.caps.repeat_utf8 = true; // as xterm answers the terminal's question
    bench.ascii_caps = bench.caps;
    bench.ascii_caps.repeat_utf8 = false; // as tmux answers it
    start_ncurses();
    test_double_install();

    // The keys, each with the figure its pictures count to.
    constexpr uint16_t down = 0x5000, f1 = 0x3B00, f3 = 0x3D00, esc = 0x011B;
    struct step {
        uint16_t key;
        const char* figure;
    };
    std::vector<step> script = {{down, "one Down (highlight moves one row)"}};
    for (int i = 0; i < 25; ++i) {
        script.push_back({down, "25 Downs that scroll the list"});
    }
    script.push_back({f3, "message box opened and closed (F3: \"Please wait\" while printing)"});
    script.push_back({f1, "help box opened and closed (F1, Esc)"});
    script.push_back({esc, "help box opened and closed (F1, Esc)"});
    script.push_back({esc, "leaving (Esc: \"Please Wait..\")"});

    // Must exist before rostview runs; it collects every picture up to the first scripted key.
    bench.figures.push_back({"first picture (class screen of 30 classes)"});
    std::size_t next = 0;
    test_double_on_present([] { bench.show(); });
    test_double_on_key_wait([&] {
        if (next < script.size()) {
            // Neighbouring steps with the same text share one figure, so F1 and the Esc after it
            // are summed. The switch comes before the key is pushed, so the pictures a key causes
            // count to its own figure.
            if (bench.figures.back().name != std::string(script[next].figure)) {
                bench.figures.push_back({script[next].figure});
            }
            test_double_push_key(script[next].key);
            ++next;
        }
    });
    std::string program = "rostview", user = "T1";
    char* argv[] = {program.data(), user.data(), nullptr};
    int status = rostview_main(2, argv);
    endwin();
    // Discards what endwin() sent, so it counts to no figure.
    bench.drain();

    std::printf("| figure | ours (bytes) | ncurses (bytes) | ours / ncurses | ours, ASCII repeats "
                "only (bytes) | that / ncurses |\n|---|---|---|---|---|---|\n");
    auto ratio = [](std::size_t a, std::size_t b) {
        return b ? static_cast<double>(a) / static_cast<double>(b) : 0.0;
    };
    for (const figure& f : bench.figures) {
        std::printf("| %s | %zu | %zu | %.2f | %zu | %.2f |\n", f.name, f.ours, f.theirs,
                    ratio(f.ours, f.theirs), f.ascii_repeats, ratio(f.ascii_repeats, f.theirs));
    }
    return status;
}
