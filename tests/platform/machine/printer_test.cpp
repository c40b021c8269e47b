/*
 * Runs the BIOS printer calls against the destination that NW_PRINTER names: a file, a device, or
 * a shell command after a bar. Bytes go in through print, printer_end_job closes the job, and the
 * tests then compare the returned statuses and what arrived in the temporary directory. The open
 * job lives outside the fixture, so a test must end it before reading the output or changing the
 * destination. The conversion of a port's status register is checked apart from all this, as a
 * plain function of one number.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos/file.h"
#include "platform/machine/printer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class Printer : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;
    // The body of a destructor runs before the members go, so a job that a test left open is ended
    // while tmp still exists.
    ~Printer() override { printer_end_job(); }

    // Prints `text` byte by byte and gives the last status returned.
    std::uint8_t print(std::string_view text) {
        // An empty text makes no printer call and counts as ready.
        std::uint8_t status = printer_ready;
        for (char c : text)
            status = bios_printer_print(static_cast<std::uint8_t>(c));
        return status;
    }
};

TEST_F(Printer, MissingDeviceOrFileIsNotReadyBeforePrinting) {
    for (std::string where : {std::string("/dev/kvx-no-such-lp"), tmp.str() + "/no/dir/out.prn"}) {
        SCOPED_TRACE(where);
        testing_support::scoped_env printer("NW_PRINTER", where);
        // The status is asked before any byte is sent, so the missing destination has to be
        // noticed without a write.
        EXPECT_EQ(bios_printer_status(), printer_not_ready);
        EXPECT_EQ(bios_printer_print('x'), printer_not_ready);
        // Closes whatever the refused byte may have left, so that the second path starts with a
        // job of its own.
        printer_end_job();
    }
}

TEST_F(Printer, FileIsWrittenInAppendMode) {
    // The text already in the file would be lost if a job truncated it.
    tmp.write("out.prn", "earlier report\n");
    testing_support::scoped_env printer("NW_PRINTER", tmp.str() + "/out.prn");
    EXPECT_EQ(bios_printer_status(), printer_ready);
    EXPECT_EQ(print("page 1\r\n\f"), printer_ready);
    printer_end_job();
    // Follows a finished job, so the file is opened a second time; its text must land straight
    // after the form feed of the first.
    EXPECT_EQ(print("second"), printer_ready);
    printer_end_job();
    EXPECT_EQ(tmp.read("out.prn"), "earlier report\npage 1\r\n\fsecond");

    // Takes over from the guard above within the same scope; the two are undone in reverse order.
    // This file does not exist yet, so printing has to create it.
    testing_support::scoped_env fresh("NW_PRINTER", tmp.str() + "/new.prn");
    EXPECT_EQ(print("x"), printer_ready);
    printer_end_job();
    EXPECT_EQ(tmp.read("new.prn"), "x");
}

// /dev/null is a character device but no printer port, so there is no status register to ask. The
// job left open here is ended by the fixture.
TEST_F(Printer, CharacterDeviceWithoutPortStatusIsReady) {
    testing_support::scoped_env printer("NW_PRINTER", "/dev/null");
    EXPECT_EQ(bios_printer_status(), printer_ready);
    EXPECT_EQ(print("text"), printer_ready);
}

TEST_F(Printer, CommandGetsTheJobWhenTheReportIsFinished) {
    // The single quotes keep the path one word for the shell.
    testing_support::scoped_env printer("NW_PRINTER", "|cat > '" + tmp.str() + "/job'");
    EXPECT_EQ(bios_printer_status(), printer_ready);
    EXPECT_EQ(print("Class list\r\n\f"), printer_ready);
    EXPECT_EQ(bios_printer_status(), printer_ready);
    printer_end_job();
    // Read directly after printer_end_job, so that call has to wait until the command has written
    // everything and exited.
    EXPECT_EQ(tmp.read("job"), "Class list\r\n\f");
    EXPECT_EQ(bios_printer_status(), printer_ready);
}

TEST_F(Printer, FailedCommandMakesTheNextStatusNotReady) {
    // The first command reads the whole job and then exits with 3; the second cannot be started by
    // the shell.
    for (const char* command : {"|cat > /dev/null; exit 3", "|/nonexistent/spooler"}) {
        SCOPED_TRACE(command);
        testing_support::scoped_env printer("NW_PRINTER", command);
        // A command that fails at once may already refuse the byte; else the
        // failure shows at the first status after the job. Either way once.
        const std::uint8_t during_job = print("x");
        printer_end_job();
        const std::uint8_t after_job = bios_printer_status();
        // Comparing the two truth values with != demands exactly one report: a failure told twice
        // fails the test, and so does one not told at all.
        EXPECT_TRUE((during_job == printer_not_ready) != (after_job == printer_not_ready))
            << "during the job " << int(during_job) << ", after it " << int(after_job);
        EXPECT_EQ(bios_printer_status(), printer_ready); // the next job is tried again
    }
}

TEST_F(Printer, CommandThatStopsReadingIsNotReadyAndDoesNotEndTheProgram) {
    // Writing to a pipe without a reader raises SIGPIPE, which by default ends the process.
    // Reaching the checks after the loop shows that this does not happen; the bound on the loop
    // ends it if no write is ever refused.
    testing_support::scoped_env printer("NW_PRINTER", "|exit 0");
    std::uint8_t status = printer_ready;
    // The pipe takes some bytes before the command is gone; then writes fail.
    for (int i = 0; i < 1'000'000 && status == printer_ready; ++i)
        status = bios_printer_print('x');
    EXPECT_EQ(status, printer_not_ready);
    // The failure stays until the job is ended: neither asking the status nor sending another byte
    // starts a new command.
    EXPECT_EQ(bios_printer_status(), printer_not_ready);
    EXPECT_EQ(bios_printer_print('y'), printer_not_ready);
    printer_end_job();
    EXPECT_EQ(bios_printer_status(), printer_ready); // the failure was reported during the job
}

// Every kind of character a report holds: control codes that drive the
// printer, blanks, ASCII, and code page 437 letters, lines and signs.
const std::string cp437_sample = "\x01\t \r\n\fMu\xA4oz \x82\xC4\xFE\x7F\xFF";
// The sample above as UTF-8. Control codes and plain letters stay one byte, while 0xA4 becomes
// 0xC3 0xB1 and 0xC4 becomes 0xE2 0x94 0x80, so a conversion that is missing or done twice changes
// the length as well.
const std::string utf8_sample =
    "\x01\t \r\n\fMu\xC3\xB1oz \xC3\xA9\xE2\x94\x80\xE2\x96\xA0\xE2\x8C\x82\xC2\xA0";

TEST_F(Printer, CommandGetsUtf8AndAFileCodePage437UnlessTheCharsetSaysOtherwise) {
    struct row {
        bool command;
        std::optional<std::string> charset;
        bool utf8;
    };
    // An empty charset acts like an unset one: UTF-8 for a command, code page 437 for a file. The
    // mixed and upper case spellings must be accepted too.
    const row rows[] = {
        {true, std::nullopt, true}, {false, std::nullopt, false}, {true, "Cp437", false},
        {false, "UTF-8", true},     {false, "", false},           {true, "", true},
    };
    for (const auto& r : rows) {
        const std::string out = tmp.str() + "/job.out";
        const std::string where = r.command ? "|cat > '" + out + "'" : out;
        SCOPED_TRACE(where + " charset " + r.charset.value_or("unset"));
        testing_support::scoped_env printer("NW_PRINTER", where);
        testing_support::scoped_env charset("NW_PRINTER_CHARSET", r.charset);
        // Files are opened for appending, so the output of the row before would otherwise stand in
        // front of this one.
        std::filesystem::remove(out);
        EXPECT_EQ(print(cp437_sample), printer_ready);
        printer_end_job();
        EXPECT_EQ(tmp.read("job.out"), r.utf8 ? utf8_sample : cp437_sample);
    }
}

// The process's standard error goes to a file while the object lives.
class stderr_to_file {
  public:
    // Works on descriptor 2 itself, so output that bypasses the C and C++ streams is caught as
    // well. The duplicate taken first is what the destructor puts back.
    explicit stderr_to_file(const std::string& path) : saved_(::dup(2)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
    }
    // A copy would restore and close the same saved descriptor a second time.
    stderr_to_file(const stderr_to_file&) = delete;
    stderr_to_file& operator=(const stderr_to_file&) = delete;
    ~stderr_to_file() {
        ::dup2(saved_, 2);
        ::close(saved_);
    }

  private:
    // Owned: the duplicate of the original standard error, closed after it is restored.
    int saved_;
};

// The sink function has no argument for a context, so its text is gathered in a global that each
// row clears.
std::string sink_text;
void capture_sink(const char* data, std::size_t length) {
    sink_text.append(data, length);
}

// The notice for an unknown charset: one line that names the setting, its
// value and the two that are known.
::testing::Matcher<const std::string&> notice_for(const std::string& value) {
    // The value enters the pattern unescaped and must hold no special characters. The pattern has
    // to match the whole text, so a second notice line makes it fail.
    return ::testing::MatchesRegex("NW_PRINTER_CHARSET=" + value +
                                   " [^\n]*utf-8[^\n]*cp437[^\n]*\n");
}

TEST_F(Printer, UnknownCharsetIsNamedOnceAtTheFirstPrintAndTheDefaultHolds) {
    struct row {
        std::string value;
        bool terminal_shows_stderr; // the program's picture is on the terminal
    };
    for (const row& r : {row{"latin1", false}, row{"ibm850", true}}) {
        SCOPED_TRACE(r.value);
        const std::string log = tmp.str() + "/stderr-" + r.value;
        const std::string piped = tmp.str() + "/piped-" + r.value;
        const std::string file = tmp.str() + "/file-" + r.value;
        // Declared before the printer guards and destroyed after them, so standard error is
        // captured for the whole row.
        stderr_to_file capture(log);
        sink_text.clear();
        if (r.terminal_shows_stderr) dos_set_stderr_sink(capture_sink);
        testing_support::scoped_env charset("NW_PRINTER_CHARSET", r.value);
        {
            testing_support::scoped_env printer("NW_PRINTER", "|cat >> '" + piped + "'");
            EXPECT_EQ(bios_printer_status(), printer_ready);
            EXPECT_EQ(tmp.read("stderr-" + r.value), "")
                << "nothing is said before the first print";
            // The second job must print without adding a notice. Both append to one file, which is
            // why the sample is expected there twice.
            for (int job = 0; job < 2; ++job) {
                EXPECT_EQ(print(cp437_sample), printer_ready);
                if (!r.terminal_shows_stderr) {
                    EXPECT_THAT(tmp.read("stderr-" + r.value), notice_for(r.value));
                }
                printer_end_job();
            }
        }
        {
            // The same unknown charset now meets a file: no further notice may appear, and the
            // default changes from UTF-8 to code page 437.
            testing_support::scoped_env printer("NW_PRINTER", file);
            EXPECT_EQ(print(cp437_sample), printer_ready);
            printer_end_job();
        }
        // While a sink is set the notice is held back, from the sink as well as from standard
        // error. Three jobs have run by now and the log is still empty; the notice must appear
        // once the sink is taken away.
        if (r.terminal_shows_stderr) {
            EXPECT_EQ(tmp.read("stderr-" + r.value), "") << "the picture stays whole";
            dos_set_stderr_sink(nullptr); // the terminal is given back
        }
        EXPECT_EQ(sink_text, "");
        EXPECT_THAT(tmp.read("stderr-" + r.value), notice_for(r.value));
        EXPECT_EQ(tmp.read("piped-" + r.value), utf8_sample + utf8_sample);
        EXPECT_EQ(tmp.read("file-" + r.value), cp437_sample);
    }
}

TEST(PrinterStatusFromPort, BiosFormOfTheStatusRegister) {
    struct row {
        int port;
        std::uint8_t bios;
    };
    // The rows fit one rule: keep the upper five bits, then invert bits 6 and 3. For 0xD0 the mask
    // 0xF8 changes nothing, and 0xD0 ^ 0x48 gives 0x98.
    const row rows[] = {
        {0xD8, 0x90}, // not busy, selected, no error, no acknowledge pulse
        {0x58, 0x10}, // busy
        {0xF8, 0xB0}, // out of paper
        {0xD0, 0x98}, // error line active
        {0x98, 0xD0}, // acknowledge line active
        {0xDF, 0x90}, // the unused low bits are dropped
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.port);
        EXPECT_EQ(printer_status_from_port(r.port), r.bios);
    }
}

} // namespace
