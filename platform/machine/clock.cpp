#include "platform/bios_clock.h"

#include "platform/workstation.h"

time_of_day bios_time_of_day() {
    return backend().read_clock();
}

void bios_idle(uint32_t ticks) {
    backend().idle(ticks);
}
