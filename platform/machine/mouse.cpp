#include "platform/machine/mouse.h"

#include "platform/machine/workstation.h"
#include "platform/terminal/key_decoder.h"

void queue_terminal_input(const std::vector<uint16_t>& keys,
                          const std::vector<mouse_input>& mouse) {
    workstation_state& ws = workstation();
    std::size_t next_key = 0;
    auto keys_up_to = [&](std::size_t end) {
        for (; next_key < end && next_key < keys.size(); ++next_key) {
            ws.keys.push_back(keys[next_key]);
        }
    };
    for (const mouse_input& m : mouse) {
        keys_up_to(m.keys_before);
        ws.mouse.push_back({m.event, ws.keys_taken + ws.keys.size()});
    }
    keys_up_to(keys.size());
}

bool mouse_read_event(mouse_event& event) {
    workstation_state& ws = workstation();
    if (ws.mouse.empty()) {
        backend().fetch_keys(false);
    }
    if (ws.mouse.empty() || ws.mouse.front().after_keys > ws.keys_taken) {
        return false;
    }
    event = ws.mouse.front().event;
    ws.mouse.pop_front();
    return true;
}

void mouse_wait_input() {
    workstation_state& ws = workstation();
    service_breaks();
    if (ws.keys.empty() && ws.mouse.empty()) {
        backend().fetch_keys(true);
    }
}
