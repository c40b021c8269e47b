/*
 * Shows a help file in a message box and waits for Esc; a missing name, too little memory or an
 * empty or unreadable file gives only a beep.
 */
#include "lib/msgbox/msgbox.h"
#include "lib/runtime/fatal.h"
#include "lib/screen/screen.h"
#include "lib/window/window.h"

#include <memory>
#include <new>
#include <string_view>

namespace {

constexpr unsigned help_capacity = 2000;

} // namespace

void win_help(const HelpRecord* help) {
    if (help == nullptr || help->file_name == nullptr) {
        ui_beep();
        return;
    }
    // No memory for the text counts as no help, not as a fatal condition.
    std::unique_ptr<char[]> buffer = lib_try_alloc<char>(help_capacity);
    if (!buffer) {
        ui_beep();
        return;
    }
    // The text is not terminated, so the byte count must travel with it.
    const unsigned bytes = load_text_file(help->file_name, buffer.get(), help_capacity);
    if (bytes == 0) {
        ui_beep();
        return;
    }
    msg_show(std::string_view(buffer.get(), bytes), static_cast<uint16_t>(bytes), help->lead_in,
             'H', help->save_area);
    // Empties the keyboard queue first, so an Esc typed ahead cannot close the box unread.
    while (kbd_poll() != 0) {
    }
    while (ui_read_key() != list_key_code(key_esc)) {
        ui_beep();
    }
    msg_close();
}
