/*
 * Pins down the order in which catalogue texts are compared, sorted and searched. compare_folded
 * defines that order, and the sort tests rely on it both in their expected tables and as the check
 * on a large table. shell_sort_pair moves a companion table along with the keys, so the tests give
 * each companion entry a value that leads back to its key. find_nocase ignores case as well, and
 * for both functions a NUL byte ends the text.
 */
#include "rostview/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct compare_case {
    std::string a;
    std::string b;
    // The number of leading characters that count; differences after them are ignored.
    std::size_t positions;
    int expected;
};

TEST(CompareFolded, FoldsOnlyCapitalLettersAndStopsAtEndOrLimit) {
    // Two characters longer than the limit of 38, so what is appended to it is never reached. With
    // 37 letters in front, the difference falls on the 38th character, the last one compared.
    const std::string forty_a(40, 'a');
    const std::vector<compare_case> cases = {
        {"Algebra", "algebra", 38, 0},
        {"ALGEBRA II", "algebra ii", 38, 0},
        {"abc", "abd", 38, -1},
        {"abd", "ABC", 38, 1},
        {"ab", "abc", 38, -1}, // the shorter text ends first
        {"abc", "ab", 38, 1},
        {"", "", 38, 0},
        {"[", "a", 38, -1}, // 5Bh-60h come before every letter
        {"`", "A", 38, -1}, // 'A' folds to 61h, above '`'
        {"_", "Z", 38, -1},
        {"9", "[", 38, -1},       // digits before the punctuation
        {"\x80", "z", 38, 1},     // bytes compare unsigned
        {"\xc4", "\xe4", 38, -1}, // no folding outside 'A'-'Z'
        {forty_a + "x", forty_a + "y", 38, 0},
        {std::string(37, 'a') + "x", std::string(37, 'a') + "y", 38, -1},
        {"abcX", "abcY", 3, 0},
        {std::string("ab\0x", 4), "ab", 38, 0}, // a NUL byte ends the text
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.a + "' vs '" + c.b + "' over " + std::to_string(c.positions));
        EXPECT_EQ(compare_folded(c.a, c.b, c.positions), c.expected);
        // Swapping the texts must turn the sign around, or a sort would depend on which of two
        // entries it asks about first.
        EXPECT_EQ(compare_folded(c.b, c.a, c.positions), -c.expected);
    }
}

TEST(ShellSortPair, OrdersDigitsThenPunctuationThenLettersAndMovesCompanion) {
    text_table keys{"zoology", "`quoted", "Algebra", "_under",    "9th grade", "[draft]",
                    "\\path",  "]close",  "^caret",  "algebra b", "10th"};
    text_table companion;
    // The companion is made from its key, so after the sort a wrong pairing shows without a second
    // expected table.
    for (int i = 0; i < 11; ++i)
        companion[i] = "c" + keys[i];
    shell_sort_pair(keys, companion, 11);

    // In plain byte order the characters from '[' to '`' would follow the capitals. Capitals
    // compare as small letters here, which puts this punctuation between the digits and all
    // letters.
    const std::vector<std::string> expected{"10th",    "9th grade", "[draft]", "\\path",
                                            "]close",  "^caret",    "_under",  "`quoted",
                                            "Algebra", "algebra b", "zoology"};
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i], expected[i]);
        EXPECT_EQ(companion[i], "c" + keys[i]);
    }
    // The entry just past the count stays as it was.
    EXPECT_TRUE(keys[11].empty());
}

TEST(ShellSortPair, EqualKeysKeepTheOrderTheGapPassesGive) {
    // Gap 2 moves "Art" in front of "Biology", after which the two equal
    // keys are never exchanged: "BIOLOGY" stays ahead.
    const std::string long_a = std::string(38, 'm') + " first";
    // The two long texts differ only in case and after the 38th character, so they count as equal
    // keys.
    const std::string long_b = std::string(38, 'M') + " second";
    struct sort_case {
        std::vector<std::string> keys;
        std::vector<std::string> expected;
    };
    const std::vector<sort_case> cases = {
        {{"Biology", "BIOLOGY", "Art", "Chemistry"}, {"Art", "BIOLOGY", "Biology", "Chemistry"}},
        {{long_a, long_b, "Art", "zz"}, {"Art", long_b, long_a, "zz"}},
        {{"b", "B"}, {"b", "B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys[0] + ", " + c.keys[1]);
        std::vector<std::string> keys = c.keys;
        // An empty companion does not cut the sort short: the keys are still put in order.
        shell_sort_pair(keys, {}, static_cast<int>(keys.size()));
        EXPECT_EQ(keys, c.expected);
    }
}

TEST(ShellSortPair, SortsAFullTableAndOnlyTheCountedEntries) {
    text_table keys;
    text_table companion;
    // A fixed seed gives the same keys on every run, and unsigned arithmetic may wrap. The index
    // added to each key keeps the keys distinct.
    unsigned seed = 12345;
    for (int i = 0; i < table_capacity; ++i) {
        seed = seed * 1103515245u + 12345u;
        keys[i] = std::string(1, static_cast<char>('A' + (seed >> 16) % 26)) +
                  std::string(1, static_cast<char>('a' + (seed >> 8) % 26)) + std::to_string(i);
        companion[i] = std::to_string(i);
    }
    const text_table before = keys;
    // Only the first 60 entries are handed over, so the rest of the full table can show that it
    // was left alone.
    shell_sort_pair(keys, companion, 60);

    for (int i = 1; i < 60; ++i) {
        SCOPED_TRACE(keys[i - 1] + " before " + keys[i]);
        EXPECT_LE(compare_folded(keys[i - 1], keys[i], sort_key_length), 0);
    }
    // The companion holds each key's old index, so looking it up in the copy proves that key and
    // companion moved together.
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(before[std::stoi(companion[i])], keys[i]);
    for (int i = 60; i < table_capacity; ++i)
        EXPECT_EQ(keys[i], before[i]);
}

TEST(ShellSortPair, CountBeyondTheTablesIsClamped) {
    std::vector<std::string> keys{"b", "a"};
    std::vector<std::string> companion{"2", "1"};
    // The count of 50 is cut down to the two entries there are, so nothing past the vectors is
    // touched.
    shell_sort_pair(keys, companion, 50);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(companion, (std::vector<std::string>{"1", "2"}));
}

TEST(FindNocase, FindsTheFirstPlaceWithoutRegardToCase) {
    struct find_case {
        std::string text;
        std::string pattern;
        std::optional<std::size_t> expected;
    };
    // Positions count from 0: "SYS:CLASSES\T1\" has 15 characters, so the match behind it is at
    // 15. Where the pattern occurs twice, at 0 and 7, the first place is given.
    const std::vector<find_case> cases = {
        {"SYS:CLASSES\\T1\\kvx*", "kvx*", 15},
        {"SYS:CLASSES\\T1\\KVX*", "kvx*", 15},
        {" !Word^...^%v%g^:WP51", "^%V%G^:", 10},
        {"^%V%G^:^%V%G^:", "^%V%G^:", 0},
        {"abcKV", "kvx", std::nullopt}, // runs into the end of the text
        {"abc", "abd", std::nullopt},
        {"", "a", std::nullopt},
        {std::string("ab\0kvx", 6), "kvx", std::nullopt}, // the text ends at its NUL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.pattern + "' in '" + c.text + "'");
        EXPECT_EQ(find_nocase(c.text, c.pattern), c.expected);
    }
}

} // namespace
