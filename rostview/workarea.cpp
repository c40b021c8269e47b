#include "rostview/workarea.h"

#include "lib/msgbox.h"
#include "lib/screen.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string_view>

std::span<std::uint8_t> work_area;

namespace {

std::unique_ptr<std::uint8_t[]> work_area_block;

constexpr std::string_view out_of_memory_text =
    "Not enough memory to run program.$b[Esc]=Continue$b";

} // namespace

bool work_area_obtain() {
    if (!work_area_block) {
        work_area_block.reset(new (std::nothrow) std::uint8_t[work_area_size]);
        if (work_area_block) work_area = std::span(work_area_block.get(), work_area_size);
    }
    return !work_area.empty();
}

void work_area_release() {
    work_area_block.reset();
    work_area = {};
}

void out_of_memory_stop() {
    msg_show(out_of_memory_text, static_cast<std::uint16_t>(out_of_memory_text.size()), '$', 'N',
             work_area);
    kbd_wait();
    msg_close();
    std::exit(3);
}
