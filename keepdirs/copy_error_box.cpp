#include "keepdirs/copy_error_box.h"

#include "lib/msgbox/msgbox.h"
#include "lib/runtime/fatal.h"
#include "lib/screen/screen.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr std::string_view message_pieces[] = {
    "$TError !$T",
    "An error occurred copying the 0 byte ",
    "files to the server to preserve empty ",
    "directories during the backup. ",
    "$N$NCheck the server for ",
    "adequate space and directory handles ",
    "with 'VolInfo'. Correct the problem ",
    "and run the program again. ",
};

constexpr std::string_view press_esc = "$BPress [Esc] to continue.$B";

constexpr std::uint16_t esc_code = key_char(key_esc);
constexpr unsigned refused_key_hz = 300;
constexpr std::uint16_t refused_key_ticks = 9;

// The key as the box compares it: the character code of an ordinary key,
// the scan code of an extended one.
std::uint16_t compared_code(std::uint16_t key) {
    // 0x1B stays as it is, while the extended key 0x3B00 becomes 0x3B. An extended key with scan
    // code 1Bh therefore also counts as Esc.
    return key < 0x100 ? key : key >> 8;
}

} // namespace

std::string copy_error_message() {
    std::string text;
    for (std::string_view piece : message_pieces)
        text += piece;
    return text;
}

std::string copy_error_plain_text() {
    // The title stands on its own line and "$N" is a line break; the blanks
    // that separate the pieces are not kept at the ends of lines.
    const std::string text = copy_error_message();
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only "$T" and "$N" are marks here; any other '$' is copied. The opening "$T" adds
        // nothing because the text is still empty, the closing one ends the title line, and "$N$N"
        // gives a line end and an empty line.
        if (text[i] == '$' && i + 1 < text.size() && (text[i + 1] == 'T' || text[i + 1] == 'N')) {
            while (!plain.empty() && plain.back() == ' ')
                plain.pop_back();
            if (!plain.empty()) plain += '\n';
            // Steps over the letter of the mark, so that it is not copied as text.
            ++i;
        } else {
            plain += text[i];
        }
    }
    while (!plain.empty() && plain.back() == ' ')
        plain.pop_back();
    return plain + "\n";
}

// The caller has hidden the cursor, so every way out of here shows it again. The areas must hold
// box_save_area_bytes and box_text_area_bytes, and they stay the caller's.
void run_copy_error_box(std::uint8_t* save_area, char* text_area) {
    if (!save_area) {
        vid_put_string("Memory Error");
        vid_show_cursor();
        return;
    }
    if (!text_area) {
        vid_show_cursor();
        return;
    }
    std::string message = copy_error_message();
    // The 242 characters and the terminator take 243 of the 250 bytes. A longer message needs a
    // larger box_text_area_bytes, as nothing checks the size here.
    std::memcpy(text_area, message.data(), message.size());
    text_area[message.size()] = '\0';

    std::array<char, box_working_text_bytes> working{};
    std::size_t length = message.size();
    std::memcpy(working.data(), text_area, length);
    // The key line goes directly behind the message: 242 + 28 = 270 characters, within the 504 of
    // the working text.
    std::memcpy(working.data() + length, press_esc.data(), press_esc.size());
    length += press_esc.size();

    msg_show(std::string_view(working.data(), length), static_cast<std::uint16_t>(length), '$', 'E',
             std::span<std::uint8_t>(save_area, box_save_area_bytes));
    // Stays here until Esc comes; each other key sounds the tone and is dropped.
    while (compared_code(kbd_wait()) != esc_code)
        (void)snd_tone(refused_key_hz, refused_key_ticks);
    msg_close();
    vid_show_cursor();
}

void show_copy_error_box(keepdirs_console& con) {
    if (con.form == output_form::plain) {
        con.error_text += copy_error_plain_text();
        return;
    }
    vid_set_cursor(error_row, 1);
    // Nobody could read the box nor answer it: its text stays with the
    // heading and counters, which end as plain lines in the terminal.
    if (!vid_picture_shown()) {
        vid_put_string(copy_error_plain_text());
        return;
    }
    vid_clear_screen();
    vid_hide_cursor();
    std::unique_ptr<std::uint8_t[]> save = lib_try_alloc<std::uint8_t>(box_save_area_bytes);
    std::unique_ptr<char[]> text = save ? lib_try_alloc<char>(box_text_area_bytes) : nullptr;
    run_copy_error_box(save.get(), text.get());
}
