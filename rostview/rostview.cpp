/*
 * Runs the program from start to exit code. rostview_main sets up the screen and the work area,
 * loads the classes and calls browse_classes until browse_state.exit_requested is set; then
 * normal_end gives everything back. With no classes it ends through tell_no_classes instead.
 */
#include "rostview/rostview.h"

#include "lib/msgbox/msgbox.h"
#include "lib/runtime/fatal.h"
#include "lib/screen/screen.h"
#include "rostview/browse.h"
#include "rostview/catalogue.h"
#include "rostview/workarea.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view no_classes_text =
    "There are no classes for this user at this time.$b[Esc] = Continue$b";
constexpr std::string_view please_wait = "Please Wait..";

[[nodiscard]] int tell_no_classes() {
    vid_set_attr(15, 1);
    vid_clear_screen();
    msg_show(no_classes_text, static_cast<uint16_t>(no_classes_text.size()), '$', 'N',
             browser_memory.work_area);
    // Any key but Esc sounds a tone and the box stays.
    while (kbd_wait() != key_value(key_esc))
        (void)snd_tone(300, 4);
    msg_close();
    return 8;
}

// The notice stays up for at least 18 ticks while everything is given
// back; it is left on the screen as the program ends.
[[nodiscard]] int normal_end() {
    tmr_wait(0);
    msg_show(please_wait, static_cast<uint16_t>(please_wait.size()), ' ', 'N',
             browser_memory.work_area);
    release_classes();
    // The help binding points into the work area, so it is emptied before the block is freed.
    browse_state.program_help.save_area = {};
    work_area_release();
    tmr_wait(18);
    return 0;
}

} // namespace

int rostview_main(int argc, char** argv) {
    // Installed before the work area is obtained, ahead of the allocations below.
    lib_set_out_of_memory_stop(out_of_memory_stop);
    brk_ignore();
    vid_hide_cursor();
    vid_set_attr(15, 1);
    if (!work_area_obtain()) out_of_memory_stop();
    browse_state.program_help.lead_in = '^';
    browse_state.program_help.save_area = browser_memory.work_area;

    // Any allocation of the class browser that finds no memory ends here.
    try {
        const std::string user_id =
            argc > 1 ? std::string(argv[1]).substr(0, user_id_limit) : std::string();
        const int class_count = load_classes(user_id);
        if (class_count <= 0) return tell_no_classes();

        browse_reset();
        while (!browse_state.exit_requested)
            browse_classes(class_count, user_id);
        return normal_end();
    } catch (const std::bad_alloc&) {
        // Ends the program through std::exit, so no return value is needed on this path.
        out_of_memory_stop();
    }
}
