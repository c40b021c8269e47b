// rostview printing through a real spooler, as a new user has it: NW_PRINTER
// left at its default "|lp", and the spooler's default destination a text
// printer of the PC's code page behind the spooler's text filter, which
// reads every job as UTF-8 text. The spooler is one of the test's own
// (tests/support/cups_server.h). Where CUPS is not installed the test is
// skipped with the reason, unless KVX_REQUIRE_SPOOLER is set (CI sets it):
// there that is a failure.
#include "platform/terminal/cp437.h"
#include "tests/support/cups_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing_support::cups_server;
using testing_support::shell_quote;

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// What the printer got, in its code page, as the characters it prints:
// letters and lines as their Unicode characters, ASCII and control codes as
// they are.
std::string as_printed(const std::string& cp437) {
    std::string text;
    for (char c : cp437) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80)
            text += c;
        else
            cp437_append_utf8(text, byte);
    }
    return text;
}

TEST(Spooler, ClassReportPrintsItsNamesAndItsRuleAsCharacters) {
    if (const std::string lacking = cups_server::missing("texttotext"); !lacking.empty()) {
        if (std::getenv("KVX_REQUIRE_SPOOLER"))
            FAIL() << "KVX_REQUIRE_SPOOLER is set, but this machine lacks" << lacking;
        GTEST_SKIP() << "no CUPS spooler to print through: this machine lacks" << lacking;
    }
    cups_server cups;
    ASSERT_TRUE(cups.wait_running()) << cups.log_errors();
    const std::string ppd = env_or("KVX_SOURCE_DIR", ".") + "/tests/support/text-printer.ppd";
    ASSERT_TRUE(cups.add_default_file_queue("room12", ppd, "room12.out"))
        << cups.client_log() << cups.log_errors();

    testing_support::temp_dir tmp;
    tmp.write("sys/CLASSES/T1/KVX1/KVX1.ITM", "1^Fran\207ais I^\r\n");      // \207 is ç
    tmp.write("sys/CLASSES/T1/KVX2/KVX2.ITM", "1^\220tudes sociales^\r\n"); // \220 is É
    tmp.mkdir("home");
    const std::string program = env_or("KVX_BIN_DIR", ".") + std::string("/rostview");
    const std::string command =
        "cd " + shell_quote(tmp.str()) +
        " && env -u NW_PRINTER -u NW_PRINTER_CHARSET -u LPDEST -u PRINTER NW_VOLUMES=" +
        shell_quote("SYS=" + tmp.str() + "/sys") +
        " NW_DRIVES=" + shell_quote(tmp.str() + "/drives") +
        " HOME=" + shell_quote(tmp.str() + "/home") + " CUPS_SERVER=" + cups.address() + " " +
        shell_quote(program) + " T1";
    testing_support::tmux_session term(command);
    ASSERT_TRUE(term.wait_for("Highlighted Item 1 of 2")) << term.capture();
    term.send_keys("F3");
    ASSERT_TRUE(term.wait_for("being printed.")) << term.capture();
    for (int i = 0; i < 500 && term.capture().find("being printed.") != std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_THAT(term.capture(), Not(HasSubstr("not ready"))) << "lp took the job";
    term.send_keys("Escape");
    EXPECT_EQ(term.wait_exit(), 0);

    ASSERT_TRUE(cups.wait_idle("room12")) << cups.run("lpstat -o") << cups.log_errors();
    SCOPED_TRACE("the spooler's errors and warnings:\n" + cups.log_errors());
    std::ifstream out(cups.out_path("room12.out"), std::ios::binary);
    const std::string printed = as_printed(std::string(std::istreambuf_iterator<char>(out), {}));
    std::string rule;
    for (int i = 0; i < 80; ++i)
        rule += "\u2500";
    EXPECT_THAT(printed, HasSubstr("CLASS DESCRIPTION REPORT"));
    EXPECT_THAT(printed, HasSubstr("Current Classes"));
    EXPECT_THAT(printed, HasSubstr("\r\n" + rule + "\r\n"));
    EXPECT_THAT(printed, HasSubstr(std::string(21, ' ') + "Fran\u00E7ais I\r\n"));
    EXPECT_THAT(printed, HasSubstr(std::string(21, ' ') + "\u00C9tudes sociales\r\n"));
    EXPECT_THAT(printed, Not(HasSubstr("\u00C4"))) << "the rule read as Latin-1";
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\f');
}

} // namespace
