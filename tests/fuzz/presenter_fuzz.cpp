// The presenter in front of a real terminal emulator (libvterm) on arbitrary
// sequences of screens: after every picture the terminal shows exactly the
// video buffer and the cursor. The first byte picks colour or monochrome,
// UTF-8 or ASCII, the alternate or the normal screen, the terminal's
// capabilities; the rest drives the screen changes, a picture
// every few.
#include "platform/terminal/test_double.h"
#include "tests/support/screen_changes.h"
#include "tests/support/vterm_terminal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    std::size_t at = 1;
    auto next = [&] { return at < size ? data[at++] : uint8_t{0}; };
    terminal_capabilities caps;
    caps.colour = (data[0] & 1) == 0;
    caps.utf8 = (data[0] & 2) == 0;
    caps.default_07 = (data[0] & 4) != 0;
    bool all = (data[0] & 8) == 0;
    caps.terminal = {all, all, true, (data[0] & 16) == 0, true, all, all};
    caps.repeat_utf8 = all && (data[0] & 32) == 0;
    test_double_install({.monochrome = !caps.colour});
    testing_support::screen_changes script(next);
    testing_support::presented_screen screen(caps);
    while (at < size) {
        uint8_t step = next();
        if (step % 32 == 31) {
            bool small = (step & 0x20) != 0;
            screen.resize(small ? 20 : 25 + (step >> 6), small ? 60 : 80);
        }
        for (int n = 1 + step % 4; n > 0; --n) {
            script.any_change();
        }
        std::string difference = screen.show();
        if (!difference.empty()) {
            std::fprintf(stderr, "%s\n", difference.c_str());
            __builtin_trap();
        }
    }
    return 0;
}
