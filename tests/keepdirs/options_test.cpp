/*
 * Runs a table of command lines through parse_command_line and compares the messages, in their
 * order, and the options that come back. Each row is independent of the others. The parser's
 * result is checked even for command lines that must not run, because the operations seen before
 * an error are still recorded.
 */
#include "keepdirs/options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string slash = "error: backslash missing from the command argument\n";
const std::string format = "error: the format of the arguments is incorrect\n";
const std::string no_op = "error: must specify an operation (add or remove)\n";
const std::string both = "error: irrelevent to add & delete the same file\n";

// The defaults are what a command line without /D and /F gives, so a row names only what differs
// from them.
struct case_row {
    std::vector<std::string_view> args;
    std::vector<std::string> messages;
    bool runs;
    bool add = false;
    bool remove = false;
    std::string start = ".";
    std::string filler = "filler.@@@";
};

// The brackets make an empty argument visible, as "[]", in a failure message.
std::string shown(const std::vector<std::string_view>& args) {
    std::string s;
    for (auto a : args)
        s += "[" + std::string(a) + "] ";
    return s;
}

TEST(KeepdirsCommandLine, MessagesOrderAndOptions) {
    // A start directory ending in a colon or a separator gets a "." added: "SYS:" becomes "SYS:.",
    // while "/D=" stays empty. When an option is repeated, the last one wins.
    const std::vector<case_row> rows = {
        {{}, {no_op}, false},
        {{"/A"}, {}, true, true},
        {{"/r"}, {}, true, false, true},
        {{"/Add"}, {}, true, true},
        {{"/a", "/R"}, {both}, false, true, true},
        {{"/A", "/Z"}, {format}, false, true},
        {{"/A", "/"}, {format}, false, true},
        {{"/A", "/D"}, {format}, false, true},
        {{"/A", "/Fx"}, {format}, false, true},
        {{"/Z", "/Q", "/R"}, {format, format}, false, false, true},
        {{"A", "/A"}, {slash, no_op}, false},
        {{"/A", "x", "/R"}, {slash}, false, true},
        {{"/A", "", "/R"}, {slash}, false, true},
        {{"/Z", "/A", "/R"}, {format, both}, false, true, true},
        {{"/Z"}, {format, no_op}, false},
        {{"/A", "/D=SYS:DATA"}, {}, true, true, false, "SYS:DATA"},
        {{"/a", "/d=SYS:/DATA"}, {}, true, true, false, "SYS:/DATA"},
        {{"/A", "/D=P:\\"}, {}, true, true, false, "P:\\."},
        {{"/A", "/D=SYS:"}, {}, true, true, false, "SYS:."},
        {{"/A", "/D=/srv/data/"}, {}, true, true, false, "/srv/data/."},
        {{"/A", "/D="}, {}, true, true, false, ""},
        {{"/A", "/D=one", "/D=two"}, {}, true, true, false, "two"},
        {{"/R", "/f=KEEP.ME", "/F=x.y"}, {}, true, false, true, ".", "x.y"},
        {{"/R", "/F=a=b"}, {}, true, false, true, ".", "a=b"},
        // A filler name with a directory or drive part would reach files
        // outside the directory being processed.
        {{"/R", "/F=..\\x"}, {format}, false, false, true},
        {{"/R", "/F=../x"}, {format}, false, false, true},
        {{"/A", "/F=C:x"}, {format}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(shown(row.args));
        parsed_command_line got = parse_command_line(row.args);
        EXPECT_EQ(got.messages, row.messages);
        EXPECT_EQ(got.runs, row.runs);
        EXPECT_EQ(got.options.add_requested, row.add);
        EXPECT_EQ(got.options.remove_requested, row.remove);
        // Only the slash and format messages set the flag. {"/a", "/R"} is refused with `both`,
        // yet its argument_error stays false.
        bool argument_error = false;
        for (const auto& m : row.messages)
            argument_error |= (m == slash || m == format);
        EXPECT_EQ(got.options.argument_error, argument_error);
        // The two names are compared only when the command line is accepted, so refused rows such
        // as "/F=../x" can leave them at their defaults.
        if (row.runs) {
            EXPECT_EQ(got.options.start_directory, row.start);
            EXPECT_EQ(got.options.filler_name, row.filler);
        }
    }
}

} // namespace
