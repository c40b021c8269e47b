/*
 * Forwards clock reads and idle waits to the workstation's backend.
 */
#include "platform/machine/clock.h"

#include "platform/machine/workstation.h"

time_of_day bios_time_of_day() {
    return backend().read_clock();
}

void bios_idle(uint32_t ticks) {
    backend().idle(ticks);
}
