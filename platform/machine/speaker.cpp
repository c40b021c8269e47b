#include "platform/machine/speaker.h"

#include "platform/machine/workstation.h"

namespace {
bool speaker_is_on = false;
}

void speaker_on(uint16_t divisor) {
    speaker_is_on = true;
    backend().speaker(true, divisor);
}

void speaker_off() {
    // Switching off a silent speaker is the exit steps' habit; it must not ring.
    if (speaker_is_on) {
        speaker_is_on = false;
        backend().speaker(false, 0);
    }
}
