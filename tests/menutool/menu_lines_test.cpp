// The whole-file line splitting of menu files.
#include "menutool/menu_lines.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the lines as a caller would, with next_menu_line moving rest forward on each call until
// it returns nothing. By then rest must be empty, also after a bare CR, so that a caller cannot go
// on with the text behind it.
std::vector<std::string> split(std::string_view data) {
    std::vector<std::string> lines;
    std::string_view rest = data;
    while (const auto line = next_menu_line(rest))
        lines.emplace_back(*line);
    EXPECT_TRUE(rest.empty());
    return lines;
}

std::string bytes(std::size_t count, char c) {
    return std::string(count, c);
}

TEST(MenuLines, SplitsAsTheFileGivesThem) {
    struct row {
        const char* what;
        std::string data;
        std::vector<std::string> lines;
    };
    // Only CR LF ends a line, and a full piece of 255 leaves no empty piece behind it. A bare CR
    // also takes back the text before it: in the last row none of the 600 bytes come out, not even
    // a first piece of 255.
    const row rows[] = {
        {"empty data", "", {}},
        {"last line ends in CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"last line without CR LF", "A\r\nB", {"A", "B"}},
        {"end-of-file mark after the last CR LF", "A\r\nB\r\n\x1A", {"A", "B", "\x1A"}},
        {"empty lines", "\r\n\r\nC\r\n", {"", "", "C"}},
        {"a lone LF stays in its line", "A\nB\r\n", {"A\nB"}},
        {"bare CR stops the file", "A\r\nB\rC\r\nD\r\n", {"A"}},
        {"CR as the last byte is bare", "A\r\nB\r", {"A"}},
        {"CR CR LF is a bare CR", "A\r\r\nB\r\n", {}},
        {"line of exactly 255", bytes(255, 'x') + "\r\nE\r\n", {bytes(255, 'x'), "E"}},
        {"line of 256", bytes(256, 'x') + "\r\nE\r\n", {bytes(255, 'x'), "x", "E"}},
        {"line of 300", bytes(300, 'y') + "\r\nE\r\n", {bytes(255, 'y'), bytes(45, 'y'), "E"}},
        {"line of 510", bytes(510, 'z') + "\r\n", {bytes(255, 'z'), bytes(255, 'z')}},
        {"long data without any CR",
         bytes(600, 'w'),
         {bytes(255, 'w'), bytes(255, 'w'), bytes(90, 'w')}},
        {"a bare CR far ahead stops before the long line",
         "A\r\n" + bytes(600, 'v') + "\rB\r\n",
         {"A"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(split(r.data), r.lines);
    }
}

TEST(MenuLines, TenThousandByteLineComesInPiecesThatKeepEveryByte) {
    std::string line;
    // 255 is no multiple of 26, so neighbouring pieces start with different letters and a swapped
    // pair would show in joined.
    for (int i = 0; i < 10000; ++i)
        line += static_cast<char>('A' + i % 26);
    const auto lines = split(line + "\r\nEND\r\n");
    // 39 pieces of 255 make 9945 bytes, one more holds the other 55, and END is the last.
    ASSERT_EQ(lines.size(), 39u + 1u + 1u);
    std::string joined;
    // Stops before END, which is not part of the long line.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), menu_line_max);
        joined += lines[i];
    }
    EXPECT_EQ(joined, line);
    EXPECT_EQ(lines.back(), "END");
}

} // namespace
