/*
 * Keeps keys and mouse events in two queues without losing their arrival order. Each event is
 * stamped with the total number of keys that must be taken first, and mouse_read_event holds it
 * back until keys_taken reaches that number.
 */
#include "platform/machine/mouse.h"

#include "platform/machine/workstation.h"
#include "platform/terminal/key_decoder.h"

#include <algorithm>

namespace {

// As many mouse events as the keyboard buffer holds keys, about; a program
// busy for a while does not replay a long spin of the wheel afterwards.
constexpr std::size_t queued_mouse_events = 16;

bool is_wheel(const workstation_state::queued_mouse_event& q) {
    return q.event.action == mouse_action::wheel_up || q.event.action == mouse_action::wheel_down;
}

} // namespace

void queue_mouse_event(const mouse_event& event) {
    workstation_state& ws = workstation();
    if (ws.mouse.size() >= queued_mouse_events) {
        const auto wheel = std::find_if(ws.mouse.begin(), ws.mouse.end(), is_wheel);
        // The oldest wheel turn is dropped first, so a press or release is lost only when no wheel
        // turn is queued.
        ws.mouse.erase(wheel != ws.mouse.end() ? wheel : ws.mouse.begin());
    }
    // With 5 keys taken and 2 waiting the stamp is 7: the event becomes readable after both are
    // taken.
    ws.mouse.push_back({event, ws.keys_taken + ws.keys.size()});
}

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
        // Earlier keys must be queued first, because the stamp counts the keys waiting.
        keys_up_to(m.keys_before);
        queue_mouse_event(m.event);
    }
    keys_up_to(keys.size());
}

bool mouse_read_event(mouse_event& event) {
    workstation_state& ws = workstation();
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
