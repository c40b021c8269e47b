// Asking the terminal where its cursor stands: the report found among other
// input, and the answer that does not come.
#include "platform/terminal/cursor_report.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

TEST(CursorReport, FoundAmongOtherInput) {
    struct row {
        std::string bytes;
        int row; // -1: no report
        int column;
        std::size_t begin;
        std::size_t end;
    };
    const row cases[] = {
        {"\x1b[25;1R", 24, 0, 0, 7},
        {"ab\x1b[3;17Rcd", 2, 16, 2, 9},
        // A key's sequence first: F1, Up, then the report.
        {"\x1bOP\x1b[A\x1b[12;80R", 11, 79, 6, 14},
        {"\x1b[1;2P\x1b[7;1R", 6, 0, 6, 12},
        {"\x1b[25;1", -1, 0, 0, 0},
        {"\x1b[25R", -1, 0, 0, 0},
        {"\x1b[0;1R", -1, 0, 0, 0},
        {"\x1b[;5R", -1, 0, 0, 0},
        {"x", -1, 0, 0, 0},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        std::optional<cursor_report> r = find_cursor_report(c.bytes);
        ASSERT_EQ(r.has_value(), c.row >= 0);
        if (r) {
            EXPECT_EQ(r->row, c.row);
            EXPECT_EQ(r->column, c.column);
            EXPECT_EQ(r->begin, c.begin);
            EXPECT_EQ(r->end, c.end);
        }
    }
}

// A report that comes after the wait is the unanswered query's answer only
// for a while; later it is a key (Shift-F3 in xterm).
TEST(CursorReport, LateAnswerOnlySoonAfterTheQuery) {
    struct row {
        int64_t asked_ms; // -1: no query unanswered
        int64_t now_ms;
        std::string bytes;
        bool taken;
    };
    const row cases[] = {
        {1000, 1300, "\x1b[5;1R", true},
        {1000, 1000 + late_answer_ms, "a\x1b[1;2R", true},
        {1000, 1001 + late_answer_ms, "\x1b[1;2R", false},
        {1000, 90000, "\x1b[5;1R", false},
        {-1, 10, "\x1b[5;1R", false},
        {1000, 1300, "\x1b[A", false},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.asked_ms << " " << c.now_ms << " " << testing::PrintToString(c.bytes));
        EXPECT_EQ(find_late_cursor_report(c.bytes, c.asked_ms, c.now_ms).has_value(), c.taken);
    }
}

class CursorQuery : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override {
        close(fds[0]);
        close(fds[1]);
    }
    // What the program sent to the terminal.
    std::string sent() {
        char buf[64];
        ssize_t n = read(fds[1], buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }
    int fds[2] = {-1, -1};
};

TEST_F(CursorQuery, AnswerWithKeysTypedAround) {
    std::thread terminal([&] {
        EXPECT_EQ(sent(), "\x1b[6n");
        std::string answer = "q\x1b[9;4Rz";
        EXPECT_EQ(write(fds[1], answer.data(), answer.size()), 8);
    });
    std::string other;
    std::optional<cursor_report> r = ask_cursor_report(fds[0], 5000, other);
    terminal.join();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->row, 8);
    EXPECT_EQ(r->column, 3);
    EXPECT_EQ(other, "qz");
}

TEST_F(CursorQuery, NoAnswerKeepsWhatCame) {
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    std::string other;
    EXPECT_FALSE(ask_cursor_report(fds[0], 50, other));
    EXPECT_EQ(other, "ab");
    EXPECT_EQ(sent(), "\x1b[6n");
}

} // namespace
