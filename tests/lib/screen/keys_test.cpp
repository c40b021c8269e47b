// Keys, clock and tones of the screen layer on the virtual workstation.
#include "lib/screen/screen.h"
#include "platform/machine/clock.h"
#include "platform/machine/video.h"
#include "platform/terminal/test_double.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        screen_state = screen_state_fields{};
    }
};

TEST_F(Keys, KeyValuesFromBiosKeys) {
    struct row {
        uint16_t bios_key;
        uint16_t wait, keypad;
    };
    const row cases[] = {
        {0x1E61, 0x0061, 0x0061}, // 'a'
        {0x011B, 0x001B, 0x001B}, // Esc
        {0x3B00, 0x3B00, 0x3B00}, // F1
        {0x4838, 0x0038, 0x4800}, // keypad 8 with NumLock on
        {0x4800, 0x4800, 0x4800}, // Up
        {0x4A2D, 0x002D, 0x002D}, // keypad minus stays a character
        {0x4E2B, 0x002B, 0x002B}, // keypad plus stays a character
        {0x4C35, 0x0035, 0x4C00}, // keypad 5
        {0x532E, 0x002E, 0x5300}, // keypad Del
        {0x5230, 0x0030, 0x5200}, // keypad Ins
        {0x0938, 0x0038, 0x0038}, // the 8 of the main keyboard
        {0x48E0, 0x4800, 0x4800}, // the separate Up key, read with the standard read
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "BIOS key " << c.bios_key);
        test_double_push_key(c.bios_key);
        EXPECT_EQ(kbd_wait(), c.wait);
        test_double_push_key(c.bios_key);
        EXPECT_EQ(kbd_wait_keypad(), c.keypad);
    }
}

TEST_F(Keys, PollNeverWaits) {
    EXPECT_EQ(kbd_poll(), 0);
    test_double_type_ahead(0x1C0D);
    test_double_type_ahead(0x0000); // left by a Ctrl-Break: skipped
    EXPECT_EQ(kbd_poll(), 0x000D);
    EXPECT_EQ(kbd_poll(), 0);
}

TEST_F(Keys, ClockAndTonesAdvanceTheVirtualClock) {
    test_double_set_ticks(1000);
    tmr_mark();
    tmr_wait(18);
    EXPECT_EQ(tmr_ticks(), 1018u);
    tmr_wait(0); // only renews the mark
    EXPECT_EQ(tmr_ticks(), 1018u);
    tmr_wait(5);
    EXPECT_EQ(tmr_ticks(), 1023u);
}

TEST_F(Keys, WaitAcrossMidnight) {
    test_double_set_ticks(ticks_per_day - 5);
    tmr_mark();
    tmr_wait(18);
    EXPECT_EQ(tmr_ticks(), 13u);
    // The day change is put back into the BIOS data area for DOS.
    EXPECT_EQ(bios_data_read(0x70), 1);
    // The mark is after midnight now: the next wait counts from there.
    tmr_wait(4);
    EXPECT_EQ(tmr_ticks(), 17u);
}

TEST_F(Keys, ToneRange) {
    struct row {
        unsigned frequency;
        uint16_t duration;
        int result;
    };
    const row cases[] = {{36, 4, 1},  {32768, 4, 1}, {37, 1, 0},
                         {300, 4, 0}, {32767, 2, 0}, {100000, 4, 1}};
    for (const row& c : cases) {
        SCOPED_TRACE(c.frequency);
        test_double_install();
        EXPECT_EQ(snd_tone(c.frequency, c.duration), c.result);
        auto tones = test_double_tones();
        if (c.result == 0) {
            ASSERT_EQ(tones.size(), 1u);
            EXPECT_EQ(tones[0].frequency, 1193180u / (1193180u / c.frequency));
            EXPECT_EQ(tones[0].ticks, c.duration);
            EXPECT_FALSE(test_double_speaker_on());
        } else {
            EXPECT_TRUE(tones.empty());
        }
    }
}

TEST_F(Keys, ErrorBeepUsesDivisor3977ForFourTicks) {
    (void)snd_tone(300, 4);
    auto tones = test_double_tones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(1193180u / 3977u, tones[0].frequency);
    EXPECT_EQ(tones[0].ticks, 4u);
}

} // namespace

namespace {

// keepdirs' copy of the key read: the enhanced keyboard and the E0h keys.
// It stays switched on for the rest of the run, so it runs in a child.
TEST_F(Keys, KeepdirsDetectsTheEnhancedKeyboardAndKeepsWaitingKeys) {
    EXPECT_EXIT(
        {
            test_double_type_ahead(0x1E61);
            test_double_type_ahead(0x3B00);
            kbd_detect_enhanced();
            bool ok = kbd_wait() == 0x0061 && kbd_wait() == 0x3B00;
            test_double_push_key(0x48E0); // the separate Up key
            ok = ok && kbd_wait() == 0x4800;
            test_double_push_key(0x00E0); // a typed alpha stays a character
            ok = ok && kbd_wait() == 0x00E0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Keys, KeepdirsUsesTheStandardReadWhenTheBufferIsFull) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < 15; ++i) {
                test_double_type_ahead(static_cast<uint16_t>(0x1E61 + i));
            }
            kbd_detect_enhanced();
            bool ok = true;
            for (int i = 0; i < 15; ++i) {
                ok = ok && kbd_wait() == 0x61 + i;
            }
            std::exit(ok && test_double_keys_left() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
