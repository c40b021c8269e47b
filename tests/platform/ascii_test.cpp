// ASCII case folding: only the 26 letters of each case change, whatever the
// byte around them, so names and option letters fold alike in every locale.
#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(AsciiFolding, OnlyTheAsciiLettersChange) {
    struct fold_case {
        char c;
        char upper;
        char lower;
        bool letter;
    };
    const fold_case cases[] = {
        {'a', 'A', 'a', true},           {'z', 'Z', 'z', true},     {'A', 'A', 'a', true},
        {'Z', 'Z', 'z', true},           {'@', '@', '@', false},    {'[', '[', '[', false},
        {'`', '`', '`', false},          {'{', '{', '{', false},    {'0', '0', '0', false},
        {'\x82', '\x82', '\x82', false}, // code page 437's e acute stays
        {'\xE0', '\xE0', '\xE0', false}, {'\0', '\0', '\0', false},
    };
    for (const fold_case& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.c)));
        EXPECT_EQ(ascii_upper(c.c), c.upper);
        EXPECT_EQ(ascii_lower(c.c), c.lower);
        EXPECT_EQ(ascii_is_letter(c.c), c.letter);
    }
}

TEST(AsciiFolding, NamesCompareWithoutRegardToAsciiCase) {
    struct names_case {
        std::string_view a, b;
        bool equal;
    };
    const names_case cases[] = {
        {"SYS", "sys", true},
        {"Data", "dATA", true},
        {"", "", true},
        {"SYS", "SYS1", false},
        {"utf-8", "UTF-8", true},
        {"cp437", "cp438", false},
        {"\x82t\x82", "\x82T\x82", true}, // bytes above 7Fh compare as they are
        {"\x82", "\x90", false},          // e acute and E acute of code page 437
        {"@", "`", false},                // 40h and 60h differ by the case bit only
    };
    for (const names_case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + std::string(c.b));
        EXPECT_EQ(names_equal_nocase(c.a, c.b), c.equal);
        EXPECT_EQ(names_equal_nocase(c.b, c.a), c.equal);
    }
    EXPECT_EQ(ascii_upper_text("Class 7b: \x82t\x82"), "CLASS 7B: \x82T\x82");
}

} // namespace
