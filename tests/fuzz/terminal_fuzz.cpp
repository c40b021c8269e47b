// The key decoder and the presenter on arbitrary input: the decoder never
// keeps more than one unfinished sequence and is empty once the Esc and
// report delays have passed, and every mouse report it gives names a cell; the presenter sends
// nothing for an unchanged screen.
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/presenter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    key_decoder decoder;
    std::vector<uint16_t> keys;
    int64_t now = 0;
    // The input is cut into chunks; each chunk's first byte gives the pause
    // before it, in milliseconds.
    while (!input.empty()) {
        now += static_cast<uint8_t>(input[0]) % 40;
        std::size_t length = 1 + static_cast<uint8_t>(input[0]) % 7;
        std::string_view chunk = input.substr(1, length);
        input.remove_prefix(std::min(input.size(), length + 1));
        key_decoder_expire(decoder, now, keys);
        std::vector<mouse_input> mouse;
        key_decoder_feed(decoder, chunk, now, keys, mouse);
        if (decoder.pending.size() > 64) {
            __builtin_trap();
        }
        // A mouse report names a cell, after keys the same call gave.
        for (const mouse_input& m : mouse) {
            if (m.event.row == 0 || m.event.column == 0 || m.keys_before > keys.size()) {
                __builtin_trap();
            }
        }
    }
    key_decoder_expire(decoder, now + 1000, keys);
    if (!decoder.pending.empty()) {
        __builtin_trap();
    }

    // The same bytes as a screen, shown twice.
    std::vector<uint8_t> cells(video_buffer_bytes, 0x07);
    for (std::size_t i = 0; i < size && i < cells.size(); ++i) {
        cells[i] = data[i];
    }
    presenter p;
    std::string out;
    cursor_info cursor{static_cast<uint8_t>(size % 30), static_cast<uint8_t>(size % 90), 6, 7};
    terminal_capabilities caps{
        .colour = size % 2 == 0, .utf8 = size % 3 != 0, .cursor_shapes = true};
    present_frame(p, cells.data(), cursor, caps, out);
    out.clear();
    present_frame(p, cells.data(), cursor, caps, out);
    if (!out.empty()) {
        __builtin_trap();
    }
    return 0;
}
