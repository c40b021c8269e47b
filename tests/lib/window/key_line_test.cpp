// A screen's key table and what follows from it: the key line, the leave
// sets of its lists and the action of the key that ended a list.
#include "lib/window/key_line.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

// Four actions for four keys, listed in a different order from the table rows, so a lookup that
// confused a row's position with the action's value would show up: F2 is the second row but gives
// the third action.
enum class demo_action { help, open, save, quit };

// Row order is the order of the labels on the key line. The fourth value, set for F10 alone, marks
// the key that a double click stands for; rows without it leave it out.
constexpr key_table<demo_action, 4> demo_keys{{
    {"[F1]=Help", key_f1, demo_action::help},
    {"[F2]=Save", key_f2, demo_action::save},
    {"[F10]=Open", key_f10, demo_action::open, true},
    {"[Esc]=Exit", key_esc, demo_action::quit},
}};

// The sets and the line are built at compile time.
static_assert(key_line_of(demo_keys).view() == "[F1]=Help  [F2]=Save  [F10]=Open  [Esc]=Exit");
// "D" is 44h, the scan code of F10, and "<" is 3Ch, that of F2. Table order would give "<D"; the
// marked row is moved to the front. Esc is missing because it has a character and so belongs to
// the other set.
static_assert(leave_scans_of(demo_keys).view() == "D<");

// A BIOS code holds the scan code in its high byte and the character in its low byte. The key
// value drops the scan code when there is a character, so Esc 011Bh becomes 001Bh, and keeps the
// code as it is when the character is 0, as with F1's 3B00h.
TEST(KeyValues, EachKeyIsNamedByItsBiosCode) {
    struct key_case {
        const char* name;
        uint16_t key;
        uint8_t character;
        uint8_t scan;
        uint16_t value;
    };
    const key_case cases[] = {
        {"Esc", key_esc, 0x1B, 0x01, 0x001B},
        {"Enter", key_enter, 0x0D, 0x1C, 0x000D},
        {"Tab", key_tab, 0x09, 0x0F, 0x0009},
        {"Backspace", key_backspace, 0x08, 0x0E, 0x0008},
        {"Shift-Tab", key_shift_tab, 0, 0x0F, 0x0F00},
        {"F1", key_f1, 0, 0x3B, 0x3B00},
        {"F10", key_f10, 0, 0x44, 0x4400},
        {"Del", key_del, 0, 0x53, 0x5300},
        {"a key value", 0x001B, 0x1B, 0, 0x001B},
    };
    for (const key_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(key_char(c.key), c.character);
        EXPECT_EQ(key_scan(c.key), c.scan);
        EXPECT_EQ(key_value(c.key), c.value);
        // Taking the value of a value must change nothing, so code may convert a key without
        // knowing whether that was done before.
        EXPECT_EQ(key_value(key_value(c.key)), c.value);
    }
}

// A key goes by its character if it has one and by its scan code otherwise. A key of the wrong
// kind is left out without an error, so the set can come out shorter than the list given.
TEST(KeySets, ScanAndCharacterSetsTakeOnlyTheirKind) {
    struct set_case {
        const char* name;
        key_set set;
        std::string_view text;
    };
    const set_case cases[] = {
        {"F10 and F3", scan_set({key_f10, key_f3}), "D="},
        {"Ins and Del", scan_set({key_ins, key_del}), "RS"},
        {"a character key has no scan set entry", scan_set({key_esc, key_f3}), "="},
        {"Esc", char_set({key_esc}), "\x1B"},
        {"an extended key has no character set entry", char_set({key_f10, key_enter}), "\r"},
        {"nothing", scan_set({}), ""},
    };
    for (const set_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.set.view(), c.text);
        EXPECT_EQ(std::string_view(c.set.c_str()), c.text);
    }
}

TEST(KeyTable, LeaveSetsHoldEveryKeyButTheEnginesHelp) {
    EXPECT_EQ(leave_chars_of(demo_keys).view(), "\x1B");
    // The double click's key leads; F1 stays with the engine.
    EXPECT_EQ(leave_scans_of(demo_keys).view(), "D<");
    // With no row marked, the scan codes stay in table order: F2's "<", then F10's "D".
    constexpr key_table<demo_action, 2> unmarked{{
        {"[F2]=Save", key_f2, demo_action::save},
        {"[F10]=Open", key_f10, demo_action::open},
    }};
    EXPECT_EQ(leave_scans_of(unmarked).view(), "<D");
}

// A list result is a key value, so the lookup compares values and not BIOS codes: 001Bh finds Esc,
// 011Bh finds nothing.
TEST(KeyTable, TheEndingKeyGivesItsAction) {
    struct result_case {
        const char* name;
        int16_t result;
        std::optional<demo_action> action;
    };
    const result_case cases[] = {
        {"Esc as the list gives it", 0x1B, demo_action::quit},
        {"F10", 0x4400, demo_action::open},
        {"F2", 0x3C00, demo_action::save},
        {"a key not in the table", 0x3D00, std::nullopt},
        {"Esc's BIOS code is no list result", 0x011B, std::nullopt},
    };
    for (const result_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(action_of(demo_keys, c.result), c.action);
    }
}

TEST(KeyTable, AKeyLineLongerThanTheScreenIsCut) {
    constexpr key_table<demo_action, 2> wide{{
        {"[F2]=Save Everything That Was Changed Since The Last Time Anything Was", key_f2,
         demo_action::save},
        {"[Esc]=Exit", key_esc, demo_action::quit},
    }};
    const auto line = key_line_of(wide);
    // The first label has 70 characters and two blanks follow, so 8 of the 10 characters of
    // "[Esc]=Exit" still fit; the uncut line would have 82.
    EXPECT_EQ(line.view().size(), 80u);
    EXPECT_EQ(line.view().substr(70), "  [Esc]=Ex");
}

} // namespace
