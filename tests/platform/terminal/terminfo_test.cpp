// Colour counts and the presenter's capabilities from compiled terminfo entries.
#include "platform/terminal/capabilities.h"
#include "platform/terminal/terminfo.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A compiled entry with the given numbers (legacy or extended format).
std::string entry(bool extended, const std::vector<int>& numbers, int bools = 3) {
    std::string b;
    // Low byte first, as terminfo stores its shorts. A -1 comes out as FF FF, the mark of an
    // absent number.
    auto put16 = [&](int v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    std::string names = "test|a test terminal";
    // The octal format marks: 0432 (bytes 1A 01) announces two-byte numbers, 01036 (bytes 1E 02)
    // four-byte ones.
    put16(extended ? 01036 : 0432);
    put16(static_cast<int>(names.size()) + 1);
    put16(bools);
    put16(static_cast<int>(numbers.size()));
    put16(0);
    put16(0);
    b += names;
    b += '\0';
    b.append(static_cast<std::size_t>(bools), '\1');
    // Numbers start at an even offset. Twelve header bytes, 21 of names and 3 flags make 36, so
    // nothing is added; a fourth flag makes 37 and needs the filler byte.
    if (b.size() % 2) {
        b += '\0';
    }
    for (int n : numbers) {
        put16(n);
        if (extended) {
            // The upper half of a four-byte number. It repeats the sign, so -1 becomes FF FF FF
            // FF; other values have to fit the lower 16 bits.
            put16(n < 0 ? 0xFFFF : 0);
        }
    }
    return b;
}

std::vector<int> numbers_with_colours(int colours) {
    // Colours are number 13 in terminfo's fixed order, counted from 0. The rest stay -1, absent.
    std::vector<int> n(15, -1);
    n[13] = colours;
    return n;
}

TEST(Terminfo, MaxColorsFromEntries) {
    struct row {
        const char* name;
        std::string bytes;
        std::optional<int> colours;
    };
    // A readable entry without a colour count gives -1, an unreadable one nullopt. The cut case
    // keeps 40 of 66 bytes: 36 before the numbers, then two of the 15 promised.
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
    // Entries sit under the first letter of the name or, in the other layout, under its hex code:
    // 'k' is 6b. Each of the two files uses one layout.
    dir.write("k/kvxmono", entry(false, numbers_with_colours(2)));
    dir.write("6b/kvxcolour", entry(true, numbers_with_colours(88)));
    const char* old = std::getenv("TERMINFO");
    // Copied before setenv, which may invalidate the pointer from getenv; after that, old just
    // tells set from unset.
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

// The entries of ncurses-base, as the system has them: a capability counts
// only when the entry has it in the form the presenter sends.
TEST(Terminfo, FeaturesOfInstalledEntries) {
    struct row {
        const char* term;
        bool bce, ech, el, scroll_region, il_dl, cuf, rep;
    };
    const row cases[] = {
        {"xterm-256color", true, true, true, true, true, true, true},
        {"tmux-256color", false, false, true, true, true, true, false},
        {"linux", true, true, true, false, true, true, false},
        // vt100 pads its el and has no indn, il or dl.
        {"vt100", false, false, false, false, false, true, false},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.term);
        std::optional<terminfo_features> f = terminfo_features_of(c.term);
        ASSERT_TRUE(f.has_value());
        EXPECT_EQ(f->back_colour_erase, c.bce);
        EXPECT_EQ(f->erase_chars, c.ech);
        EXPECT_EQ(f->erase_line, c.el);
        EXPECT_EQ(f->scroll_region, c.scroll_region);
        EXPECT_EQ(f->insert_delete_lines, c.il_dl);
        EXPECT_EQ(f->cursor_right, c.cuf);
        EXPECT_EQ(f->repeat_char, c.rep);
    }
    EXPECT_EQ(terminfo_features_of("kvx-no-such-terminal"), std::nullopt);
}

TEST(Terminfo, FeaturesOfBrokenEntries) {
    // No string section at all: nothing beyond the plain ANSI moves.
    std::optional<terminfo_features> none = terminfo_features_from_entry(entry(false, {80}));
    ASSERT_TRUE(none.has_value());
    EXPECT_FALSE(none->erase_line || none->scroll_region || none->repeat_char);
    EXPECT_EQ(terminfo_features_from_entry("hello, world"), std::nullopt);
    // An entry cut anywhere before its string table ends claims no string capability.
    std::string whole;
    // The first directory that has the entry supplies it; if neither does, whole stays empty and
    // the size check below stops the test.
    for (const char* dir : {"/lib/terminfo", "/usr/share/terminfo"}) {
        std::ifstream in(std::string(dir) + "/x/xterm-256color", std::ios::binary);
        if (in) {
            whole.assign(std::istreambuf_iterator<char>(in), {});
            break;
        }
    }
    ASSERT_GT(whole.size(), 1000u);
    // The complete entry has to claim el, or the loop below would pass without proving anything.
    ASSERT_TRUE(terminfo_features_from_entry(whole).value().erase_line);
    // Header word i, low byte first. Without the casts to uint8_t a byte above 7F could be
    // sign-extended and spoil the sum.
    auto header = [&](int i) {
        return static_cast<std::size_t>(static_cast<uint8_t>(whole[2 * i]) |
                                        static_cast<uint8_t>(whole[2 * i + 1]) << 8);
    };
    std::size_t numbers_at = 12 + header(1) + header(2);
    numbers_at += numbers_at % 2;
    std::size_t width = header(0) == 01036 ? 4 : 2;
    // A string offset takes two bytes whatever the number width. header(5) is the string table's
    // size, so this is the offset just past the table.
    std::size_t table_end = numbers_at + header(3) * width + header(4) * 2 + header(5);
    // The odd step makes cuts fall on even and odd offsets, so a cut can also split a two-byte
    // value.
    for (std::size_t cut = 0; cut < table_end; cut += 37) {
        SCOPED_TRACE(cut);
        std::optional<terminfo_features> f = terminfo_features_from_entry(whole.substr(0, cut));
        EXPECT_FALSE(f && f->erase_line);
    }
}

// What tput says the entry's capability is; absent when it says the entry
// has none.
std::optional<std::string> tput(const std::string& term, const std::string& name) {
    std::string command = "tput -T " + term + " " + name + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string out;
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) {
        out.append(buf, n);
    }
    const int status = pclose(pipe);
    return status == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// The cursor's reset (Se, an extended capability) and the alternate
// character set (smacs, rmacs, acsc) of the installed entries, as ncurses'
// own tput reads them.
TEST(Terminfo, StringsOfInstalledEntriesAsTputReadsThem) {
    int entries = 0;
    for (const char* term : {"xterm", "xterm-256color", "tmux-256color", "screen", "linux", "vt100",
                             "kitty", "foot", "rxvt-unicode-256color", "dumb"}) {
        std::optional<std::string> bytes = terminfo_entry(term);
        if (!bytes) {
            continue;
        }
        ++entries;
        SCOPED_TRACE(term);
        EXPECT_EQ(terminfo_extended_string(*bytes, "Se"), tput(term, "Se"));
        EXPECT_EQ(terminfo_extended_string(*bytes, "kvxNoSuchCap"), std::nullopt);
        const std::pair<int, const char*> standard[] = {
            {25, "smacs"}, {38, "rmacs"}, {146, "acsc"}};
        for (auto [index, name] : standard) {
            SCOPED_TRACE(name);
            EXPECT_EQ(terminfo_standard_string(*bytes, index), tput(term, name).value_or(""));
        }
    }
    EXPECT_GE(entries, 4) << "ncurses-base has these entries";
}

// An entry cut anywhere, or of the legacy format without an extended part,
// has no extended capability, and reading it stays within its bytes.
TEST(Terminfo, ExtendedStringOfCutEntries) {
    std::optional<std::string> whole = terminfo_entry("xterm-256color");
    ASSERT_TRUE(whole.has_value());
    ASSERT_TRUE(terminfo_extended_string(*whole, "Se").has_value());
    for (std::size_t cut = 0; cut < whole->size(); cut += 13) {
        SCOPED_TRACE(cut);
        std::optional<std::string> se = terminfo_extended_string(whole->substr(0, cut), "Se");
        EXPECT_TRUE(!se || *se == *terminfo_extended_string(*whole, "Se"));
    }
    EXPECT_EQ(terminfo_extended_string(entry(false, {80}), "Se"), std::nullopt);
    EXPECT_EQ(terminfo_extended_string("hello, world", "Se"), std::nullopt);
}

} // namespace
