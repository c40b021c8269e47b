// load_text_file on real files.
#include "lib/screen/text_file.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// Each row writes its content to a fresh HELP.HLP and compares what lands in the buffer. The
// returned count is of characters stored, not bytes in the file: the CR LF row has 10 bytes on
// disk and gives 8.
TEST(LoadTextFile, ReadsInTextModeUpToTheCapacity) {
    struct row {
        const char* name;
        std::string content;
        unsigned capacity;
        std::string expected;
    };
    const row cases[] = {
        {"plain", "Help\ntext", 2000, "Help\ntext"},
        {"CR LF pairs become line feeds", "one\r\ntwo\r\n", 2000, "one\ntwo\n"},
        {"Ctrl-Z ends the data",
         "kept\x1a"
         "dropped",
         2000, "kept"},
        {"cut at the capacity", "0123456789", 4, "0123"},
        {"empty file", "", 2000, ""},
    };
    for (const row& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::temp_dir dir;
        dir.write("HELP.HLP", c.content);
        // Eight spare cells past the capacity catch a write beyond it. In the row with capacity 4
        // the buffer starts as twelve '#', and eight must be left.
        std::string buffer(c.capacity + 8, '#');
        unsigned n = load_text_file((dir.str() + "/HELP.HLP").c_str(), buffer.data(), c.capacity);
        EXPECT_EQ(buffer.substr(0, n), c.expected);
        // Nothing beyond what was read is touched: the buffer is not terminated.
        EXPECT_EQ(buffer.substr(n), std::string(c.capacity + 8 - n, '#'));
    }
}

TEST(LoadTextFile, MissingFileOrDirectoryGivesZero) {
    testing_support::temp_dir dir;
    char buffer[16];
    EXPECT_EQ(load_text_file((dir.str() + "/NOFILE.HLP").c_str(), buffer, sizeof buffer), 0u);
    // A name that exists but is a directory gives the same 0 as a missing file, so a caller cannot
    // tell either from an empty file.
    dir.mkdir("SUB");
    EXPECT_EQ(load_text_file((dir.str() + "/SUB").c_str(), buffer, sizeof buffer), 0u);
}

// A help file that is no file (a link to the user's terminal or to an
// endless device, a FIFO) is not read at all: the help is missing, at once.
TEST(LoadTextFile, DevicesAndFifosGiveZeroWithoutReading) {
    testing_support::temp_dir dir;
    std::filesystem::create_symlink("/dev/tty", dir.path() / "TTY.HLP");
    std::filesystem::create_symlink("/dev/zero", dir.path() / "ZERO.HLP");
    ASSERT_TRUE(dir.mkfifo("FIFO.HLP"));
    for (const char* name : {"TTY.HLP", "ZERO.HLP", "FIFO.HLP"}) {
        SCOPED_TRACE(name);
        std::string buffer(64, '#');
        // A read of the terminal would wait for the user's typing, an open of
        // the FIFO for a writer: the test's time limit would end it.
        EXPECT_EQ(load_text_file((dir.str() + "/" + name).c_str(), buffer.data(), 64), 0u);
        EXPECT_EQ(buffer, std::string(64, '#'));
    }
}

} // namespace
