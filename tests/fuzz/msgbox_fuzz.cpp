// Box texts from anywhere (help files, built-in messages) through the markup
// parser, the layout, the drawing and the close of the message box on the
// virtual screen: no crash or hang, no write outside the save area, the line
// table or the screen; screen_state comes back unchanged, and a save area
// large enough for any box gives the screen back exactly as it was.
//
// Input: lead-in selector, style letter, save-area size selector, placement
// flags, anchor column, anchor row, then the text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "lib/msgbox/msgbox.h"
#include "lib/screen/screen.h"
#include "platform/dos/file.h"
#include "platform/machine/video.h"
#include "platform/terminal/test_double.h"

namespace {

void drop_stderr(const char*, std::size_t) {}

bool same_state(const screen_state_fields& a, const screen_state_fields& b) {
    return a.window_top == b.window_top && a.window_left == b.window_left &&
           a.window_bottom == b.window_bottom && a.window_right == b.window_right &&
           a.offset == b.offset && a.row == b.row && a.column == b.column &&
           a.attribute == b.attribute;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) {
        return 0;
    }
    static bool installed = false;
    if (!installed) {
        dos_set_stderr_sink(drop_stderr);
        installed = true;
    }
    test_double_install({.monochrome = (data[1] & 0x80) != 0});
    test_double_on_key_wait([] { test_double_push_key(0x011B); });
    screen_state = screen_state_fields{};
    scr_set_window(1 + data[4] % 10, 1 + data[5] % 5, 70, 20);
    uint8_t* video = video_memory(screen_state.video_segment);
    for (std::size_t i = 0; i < video_buffer_bytes; ++i) {
        video[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    scr_goto(2, 3);

    constexpr std::array<char, 4> lead_ins{'$', '^', ' ', '\0'};
    const char lead_in = data[0] < 4 ? lead_ins[data[0]] : static_cast<char>(data[0]);
    const char style = static_cast<char>(data[1] & 0x7F);
    // Sizes around the line table and the screen, each allocated exactly so
    // that the address sanitizer sees any write beyond it.
    constexpr std::array<std::size_t, 8> sizes{0,    100,  msg_line_table_bytes,       1932, 2500,
                                               4000, 5120, msg_save_area_bytes(80, 25)};
    std::vector<uint8_t> save_area(sizes[data[2] % sizes.size()]);
    if (data[3] & 0x80) {
        const char letters[] = {"NSEWnsewX"[data[3] % 9], "NSEWnsewX"[data[3] / 9 % 9], 'S'};
        msg_place(std::string_view(letters, (data[3] >> 4) & 3), data[4], data[5]);
    }
    const std::string_view text(reinterpret_cast<const char*>(data + 6), size - 6);

    const std::vector<std::string> before = test_double_screen();
    const screen_state_fields state = screen_state;
    msg_show(text, static_cast<uint16_t>(text.size()), lead_in, style, save_area);
    if (!same_state(state, screen_state)) {
        std::abort();
    }
    msg_close();
    if (save_area.size() >= msg_save_area_bytes(80, 25) && test_double_screen() != before) {
        std::abort();
    }
    return 0;
}
