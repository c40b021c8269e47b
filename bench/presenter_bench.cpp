// Figures of the terminal presenter: bytes sent for a first full picture, for
// moving a one-row highlight and for an unchanged flush; and the processor
// time a program uses during a 3-second key wait and a 3-second tmr_wait in a
// real terminal (tmux).
#include "platform/terminal/presenter.h"
#include "tests/support/tmux_session.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// A browse screen: a blue frame, 19 list rows and a highlighted row.
std::vector<uint8_t> browse_screen(int highlight_row) {
    std::vector<uint8_t> cells(video_buffer_bytes);
    for (int r = 0; r < video_rows; ++r) {
        for (int c = 0; c < video_columns; ++c) {
            std::size_t at = static_cast<std::size_t>(r * video_columns + c) * 2;
            bool frame = r == 2 || r == 22 || c == 1 || c == 78;
            char text = static_cast<char>('a' + (r * 7 + c) % 26);
            cells[at] = frame ? 0xCD : (r > 2 && r < 22 && c > 2 && c < 77 ? text : ' ');
            cells[at + 1] = r == highlight_row && c > 1 && c < 78 ? 0x70 : 0x1F;
        }
    }
    return cells;
}

std::size_t bytes_for(presenter& p, const std::vector<uint8_t>& cells) {
    std::string out;
    present_frame(p, cells.data(), cursor_info{0, 0, 0x20, 0}, terminal_capabilities{}, out);
    return out.size();
}

double processor_time(const std::string& probe, const std::string& mode) {
    testing_support::temp_dir dir;
    std::string result = dir.str() + "/used";
    testing_support::tmux_session t(probe + " " + mode + " " + result, {{"LANG", "C.UTF-8"}});
    t.wait_for("waiting");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    if (mode == "key") {
        t.send_keys("a");
    }
    if (!t.wait_exit(std::chrono::seconds(10))) {
        return -1;
    }
    return std::stod(dir.read("used"));
}

} // namespace

int main(int argc, char** argv) {
    presenter p;
    std::size_t full = bytes_for(p, browse_screen(5));
    std::size_t move = bytes_for(p, browse_screen(6));
    std::size_t unchanged = bytes_for(p, browse_screen(6));
    std::printf("first full picture:   %6zu bytes\n", full);
    std::printf(
        "highlight moved:      %6zu bytes (%.1f%% of the full picture; target under 10%%)\n", move,
        100.0 * static_cast<double>(move) / static_cast<double>(full));
    std::printf("unchanged flush:      %6zu bytes (target 0)\n", unchanged);
    if (argc > 1) {
        std::printf("3-second key wait:    %7.4f s processor time (target under 0.02 s)\n",
                    processor_time(argv[1], "key"));
        std::printf("3-second tmr_wait:    %7.4f s processor time (target under 0.02 s)\n",
                    processor_time(argv[1], "clock"));
    }
    return 0;
}
