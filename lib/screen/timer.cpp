#include "lib/screen/timer.h"

#include "lib/screen/breaks.h"
#include "platform/dos/system.h"
#include "platform/machine/clock.h"
#include "platform/machine/speaker.h"
#include "platform/machine/video.h"

namespace {

uint32_t time_mark = 0;

constexpr uint32_t timer_clock_hz = 1193180;

} // namespace

uint32_t tmr_ticks() {
    brk_check();
    time_of_day now = bios_time_of_day();
    if (now.midnight) {
        // The read cleared the flag; put it back so that DOS still sees the
        // day change, and let DOS advance its date.
        bios_data_write(0x70, 1);
        dos_get_date();
    }
    return now.ticks;
}

int tmr_wait(uint16_t n) {
    for (;;) {
        uint32_t now = tmr_ticks();
        uint32_t elapsed = now >= time_mark ? now - time_mark : now + ticks_per_day - time_mark;
        if (elapsed >= n) {
            break;
        }
        bios_idle(n - elapsed);
    }
    time_mark = tmr_ticks();
    return 0;
}

void tmr_mark() {
    tmr_wait(0);
}

int snd_tone(unsigned frequency, uint16_t duration) {
    if (frequency < 37 || frequency > 32767) {
        return 1;
    }
    brk_check();
    tmr_wait(0);
    speaker_on(static_cast<uint16_t>(timer_clock_hz / frequency));
    tmr_wait(duration);
    speaker_off();
    return 0;
}

void snd_off() {
    speaker_off();
}
