#include <gtest/gtest.h>

#include <string_view>

#include "platform/printer.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class Printer : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;
    ~Printer() override { printer_end_job(); }

    // Prints `text` byte by byte and gives the last status returned.
    std::uint8_t print(std::string_view text) {
        std::uint8_t status = printer_ready;
        for (char c : text) status = bios_printer_print(static_cast<std::uint8_t>(c));
        return status;
    }
};

TEST_F(Printer, MissingDeviceOrFileIsNotReadyBeforePrinting) {
    for (std::string where : {std::string("/dev/kvx-no-such-lp"), tmp.str() + "/no/dir/out.prn"}) {
        SCOPED_TRACE(where);
        testing_support::scoped_env printer("NW_PRINTER", where);
        EXPECT_EQ(bios_printer_status(), printer_not_ready);
        EXPECT_EQ(bios_printer_print('x'), printer_not_ready);
        printer_end_job();
    }
}

TEST_F(Printer, FileIsWrittenInAppendMode) {
    tmp.write("out.prn", "earlier report\n");
    testing_support::scoped_env printer("NW_PRINTER", tmp.str() + "/out.prn");
    EXPECT_EQ(bios_printer_status(), printer_ready);
    EXPECT_EQ(print("page 1\r\n\f"), printer_ready);
    printer_end_job();
    EXPECT_EQ(print("second"), printer_ready);
    printer_end_job();
    EXPECT_EQ(tmp.read("out.prn"), "earlier report\npage 1\r\n\fsecond");

    testing_support::scoped_env fresh("NW_PRINTER", tmp.str() + "/new.prn");
    EXPECT_EQ(print("x"), printer_ready);
    printer_end_job();
    EXPECT_EQ(tmp.read("new.prn"), "x");
}

TEST_F(Printer, CharacterDeviceWithoutPortStatusIsReady) {
    testing_support::scoped_env printer("NW_PRINTER", "/dev/null");
    EXPECT_EQ(bios_printer_status(), printer_ready);
    EXPECT_EQ(print("text"), printer_ready);
}

TEST_F(Printer, CommandGetsTheJobWhenTheReportIsFinished) {
    testing_support::scoped_env printer("NW_PRINTER", "|cat > '" + tmp.str() + "/job'");
    EXPECT_EQ(bios_printer_status(), printer_ready);
    EXPECT_EQ(print("Class list\r\n\f"), printer_ready);
    EXPECT_EQ(bios_printer_status(), printer_ready);
    printer_end_job();
    EXPECT_EQ(tmp.read("job"), "Class list\r\n\f");
    EXPECT_EQ(bios_printer_status(), printer_ready);
}

TEST_F(Printer, FailedCommandMakesTheNextStatusNotReady) {
    for (const char* command : {"|cat > /dev/null; exit 3", "|/nonexistent/spooler"}) {
        SCOPED_TRACE(command);
        testing_support::scoped_env printer("NW_PRINTER", command);
        // A command that fails at once may already refuse the byte; else the
        // failure shows at the first status after the job. Either way once.
        const std::uint8_t during_job = print("x");
        printer_end_job();
        const std::uint8_t after_job = bios_printer_status();
        EXPECT_TRUE((during_job == printer_not_ready) != (after_job == printer_not_ready))
            << "during the job " << int(during_job) << ", after it " << int(after_job);
        EXPECT_EQ(bios_printer_status(), printer_ready);  // the next job is tried again
    }
}

TEST_F(Printer, CommandThatStopsReadingIsNotReadyAndDoesNotEndTheProgram) {
    testing_support::scoped_env printer("NW_PRINTER", "|exit 0");
    std::uint8_t status = printer_ready;
    // The pipe takes some bytes before the command is gone; then writes fail.
    for (int i = 0; i < 1'000'000 && status == printer_ready; ++i) status = bios_printer_print('x');
    EXPECT_EQ(status, printer_not_ready);
    EXPECT_EQ(bios_printer_status(), printer_not_ready);
    EXPECT_EQ(bios_printer_print('y'), printer_not_ready);
    printer_end_job();
    EXPECT_EQ(bios_printer_status(), printer_ready);  // the failure was reported during the job
}

TEST(PrinterStatusFromPort, BiosFormOfTheStatusRegister) {
    struct row {
        int port;
        std::uint8_t bios;
    };
    const row rows[] = {
        {0xD8, 0x90},  // not busy, selected, no error, no acknowledge pulse
        {0x58, 0x10},  // busy
        {0xF8, 0xB0},  // out of paper
        {0xD0, 0x98},  // error line active
        {0x98, 0xD0},  // acknowledge line active
        {0xDF, 0x90},  // the unused low bits are dropped
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.port);
        EXPECT_EQ(printer_status_from_port(r.port), r.bios);
    }
}

}  // namespace
