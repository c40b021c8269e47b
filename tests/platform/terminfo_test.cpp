// Colour counts from compiled terminfo entries.
#include "platform/terminfo.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A compiled entry with the given numbers (legacy or extended format).
std::string entry(bool extended, const std::vector<int>& numbers, int bools = 3) {
    std::string b;
    // Appends the low byte first; -1 becomes FF FF, which marks a number as absent.
    auto put16 = [&](int v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    std::string names = "test|a test terminal";
    put16(extended ? 01036 : 0432);
    // The names' size includes the NUL added below: 20 characters count as 21.
    put16(static_cast<int>(names.size()) + 1);
    put16(bools);
    put16(static_cast<int>(numbers.size()));
    // Zero string offsets and a zero-sized string table end the header.
    put16(0);
    put16(0);
    b += names;
    b += '\0';
    b.append(static_cast<std::size_t>(bools), '\1');
    // The numbers must begin at an even offset: 12 + 21 + 3 = 36 needs no filler, but 4 flags give
    // 37.
    if (b.size() % 2) {
        b += '\0';
    }
    for (int n : numbers) {
        put16(n);
        if (extended) {
            // Extends the sign into the upper half, so -1 stays -1 in four bytes.
            put16(n < 0 ? 0xFFFF : 0);
        }
    }
    return b;
}

std::vector<int> numbers_with_colours(int colours) {
    std::vector<int> n(15, -1);
    // Index 13 is the maximum colour count in terminfo's order of numbers.
    n[13] = colours;
    return n;
}

TEST(Terminfo, MaxColorsFromEntries) {
    struct row {
        const char* name;
        std::string bytes;
        std::optional<int> colours;
    };
    // -1 means that the entry was read but states no colours, nullopt that it could not be read.
    const row cases[] = {
        {"legacy 8", entry(false, numbers_with_colours(8)), 8},
        {"extended 256", entry(true, numbers_with_colours(256)), 256},
        {"odd header padding", entry(false, numbers_with_colours(16), 4), 16},
        {"no colours", entry(false, numbers_with_colours(-1)), -1},
        {"too few numbers", entry(false, {80, 0, 24}), -1},
        {"not an entry", "hello, world", std::nullopt},
        {"cut short", entry(false, numbers_with_colours(8)).substr(0, 40), std::nullopt},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terminfo_colours_from_entry(c.bytes), c.colours);
    }
}

TEST(Terminfo, FoundThroughTheTerminfoVariable) {
    testing_support::temp_dir dir;
    dir.write("k/kvxmono", entry(false, numbers_with_colours(2)));
    // 6b is the hex code of 'k', the directory name some systems use in place of the letter.
    dir.write("6b/kvxcolour", entry(true, numbers_with_colours(88)));
    const char* old = std::getenv("TERMINFO");
    // setenv may invalidate the pointer, so the value is copied first.
    std::string saved = old ? old : "";
    setenv("TERMINFO", dir.str().c_str(), 1);
    EXPECT_EQ(terminfo_colours("kvxmono"), 2);
    EXPECT_EQ(terminfo_colours("kvxcolour"), 88);
    EXPECT_EQ(terminfo_colours("kvx-no-such-terminal"), std::nullopt);
    EXPECT_EQ(terminfo_colours("../k/kvxmono"), std::nullopt);
    if (old) {
        setenv("TERMINFO", saved.c_str(), 1);
    } else {
        unsetenv("TERMINFO");
    }
}

} // namespace
