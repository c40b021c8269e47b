/*
 * Owns the one work buffer that the message boxes and the help share, and holds the stop for lack
 * of memory.
 */
#include "rostview/workarea.h"

#include "lib/msgbox/msgbox.h"
#include "lib/runtime/fatal.h"
#include "lib/screen/screen.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

browser_memory_fields browser_memory;

namespace {

constexpr std::string_view out_of_memory_text =
    "Not enough memory to run program.$b[Esc]=Continue$b";

} // namespace

bool work_area_obtain() {
    // A repeated call keeps the existing block, so spans already handed out stay valid.
    if (!browser_memory.block) {
        browser_memory.block = lib_try_alloc<std::uint8_t>(work_area_size);
        if (browser_memory.block)
            browser_memory.work_area = std::span(browser_memory.block.get(), work_area_size);
    }
    return !browser_memory.work_area.empty();
}

void work_area_release() {
    browser_memory.block.reset();
    // Emptied with the block, or the span would point to freed memory.
    browser_memory.work_area = {};
}

void out_of_memory_stop() {
    msg_show(out_of_memory_text, static_cast<std::uint16_t>(out_of_memory_text.size()), '$', 'N',
             browser_memory.work_area);
    kbd_wait();
    msg_close();
    // Does not return; callers rely on that.
    std::exit(3);
}
