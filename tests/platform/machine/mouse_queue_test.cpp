// The workstation's mouse queue: bounded, so that a program busy for a while
// does not replay a long spin of the wheel; the wheel turns make room first,
// and the events keep their order among the keys.
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse.h"
#include "platform/machine/workstation.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/test_double.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Events as letters: p a press, r a release, u and d the wheel; each event's
// column is its place in the input, so that the survivors can be told apart.
std::vector<mouse_input> events_of(const std::string& letters) {
    std::vector<mouse_input> input;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        mouse_event e;
        e.action = letters[i] == 'p'   ? mouse_action::press
                   : letters[i] == 'r' ? mouse_action::release
                   : letters[i] == 'u' ? mouse_action::wheel_up
                                       : mouse_action::wheel_down;
        e.row = 1;
        e.column = static_cast<uint16_t>(i + 1);
        input.push_back({e, 0});
    }
    return input;
}

// What the queue gives back, as the letters and columns of the events.
std::string read_back() {
    std::string s;
    mouse_event e;
    while (mouse_read_event(e)) {
        const char letter = e.action == mouse_action::press      ? 'p'
                            : e.action == mouse_action::release  ? 'r'
                            : e.action == mouse_action::wheel_up ? 'u'
                                                                 : 'd';
        s += letter + std::to_string(e.column) + " ";
    }
    return s;
}

TEST(MouseQueue, HoldsSixteenEventsAndDropsTheOldestWheelTurnsFirst) {
    struct queue_case {
        const char* name;
        std::string events;
        std::string kept;
    };
    const queue_case cases[] = {
        {"sixteen fit", "pr" + std::string(14, 'd'),
         "p1 r2 d3 d4 d5 d6 d7 d8 d9 d10 d11 d12 d13 d14 d15 d16 "},
        {"a long spin between two clicks", "pr" + std::string(20, 'u') + "pr",
         "p1 r2 u11 u12 u13 u14 u15 u16 u17 u18 u19 u20 u21 u22 p23 r24 "},
        {"clicks alone: the oldest go", std::string(10, 'p') + std::string(10, 'r'),
         "p5 p6 p7 p8 p9 p10 r11 r12 r13 r14 r15 r16 r17 r18 r19 r20 "},
    };
    for (const queue_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ": " << c.events);
        test_double_install();
        queue_terminal_input({}, events_of(c.events));
        EXPECT_EQ(read_back(), c.kept);
    }
}

// A full queue keeps each event behind the keys that came before it.
TEST(MouseQueue, EventsStayBehindTheirKeysWhenTheQueueIsFull) {
    test_double_install();
    std::vector<mouse_input> input = events_of(std::string(16, 'd') + "p");
    input.back().keys_before = 1;
    queue_terminal_input({0x1E61}, input);
    mouse_event e;
    int wheel_turns = 0;
    while (mouse_read_event(e)) {
        EXPECT_EQ(e.action, mouse_action::wheel_down);
        ++wheel_turns;
    }
    EXPECT_EQ(wheel_turns, 15);
    EXPECT_EQ(bios_key_read(), 0x1E61);
    ASSERT_TRUE(mouse_read_event(e));
    EXPECT_EQ(e.action, mouse_action::press);
    EXPECT_EQ(e.column, 17);
    EXPECT_FALSE(mouse_read_event(e));
}

} // namespace
