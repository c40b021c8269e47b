// The first parallel printer (BIOS 17h, printer 0), played by the NW_PRINTER
// setting: a device or file path, written in append mode (a missing file is
// created, except below /dev), or "|command", which gets each print job on
// its standard input (run with /bin/sh -c, output discarded). Unset or
// empty: "|lp". A path is opened without waiting and must be a file or a
// character device (a printer port): a FIFO, a socket or anything else is
// not ready.
//
// The report's characters are code page 437. A command gets them as UTF-8
// (the spooler's text filter reads the machine's character set), a device or
// file as the bytes themselves (a printer on the port, as on the PC);
// NW_PRINTER_CHARSET ("utf-8" or "cp437", in any letter case) overrides that.
// Control codes (line ends, form feeds) are sent unchanged in both forms. An
// unknown charset is named once on standard error, at the first job that
// uses it, and the default holds.
//
// The bytes of a job are gathered and written in blocks of up to 4 KiB, the
// rest when the job ends. A printer that takes nothing more for a few
// seconds (a command that does not read, a stuck device) fails the write.
//
// Status bits as the BIOS gives them: 01h time-out, 08h I/O error, 10h
// selected, 20h out of paper, 40h acknowledge, 80h not busy. A parallel or
// USB printer device reports its real status, asked at every call; a file,
// another device or a command reports 90h (selected, not busy) while writing
// to it succeeds and 09h (time-out, I/O error) when it cannot be opened or
// started, or a write to it fails.
#pragma once

#include <cstdint>

inline constexpr std::uint8_t printer_timeout = 0x01;
inline constexpr std::uint8_t printer_io_error = 0x08;
inline constexpr std::uint8_t printer_selected = 0x10;
inline constexpr std::uint8_t printer_out_of_paper = 0x20;
inline constexpr std::uint8_t printer_acknowledge = 0x40;
inline constexpr std::uint8_t printer_not_busy = 0x80;

inline constexpr std::uint8_t printer_ready = printer_not_busy | printer_selected;
inline constexpr std::uint8_t printer_not_ready = printer_timeout | printer_io_error;

// Prints one byte (17h function 00h) and returns the status after it. The
// first byte of a job opens the device or file, or starts the command. The
// byte goes out with its block, so a failed write shows at the byte that
// filled the block, or after printer_end_job. Once a write of the job has
// failed, nothing more is sent until printer_end_job.
[[nodiscard]] std::uint8_t bios_printer_print(std::uint8_t ch);

// The printer status (17h function 02h). For a device or file it opens it
// when no job is open, so a printer that is missing is not ready before
// anything is printed. For a command it is not ready once the running
// command is seen to have died with a failure (it is looked at after each
// block), and once after a job whose command failed, also when the command
// was left running and failed later.
[[nodiscard]] std::uint8_t bios_printer_status();

// The report is finished, whether it was printed whole or stopped at a
// failure: the bytes still gathered are written; a job piped to a command is
// handed over now (its input is closed and the command waited for a few
// seconds at most, then left to finish on its own and reaped later); a
// device or file is closed. A failure not yet reported makes the next status
// not ready. The next byte printed starts a new job. Nothing happens without
// an open job.
void printer_end_job();

// The BIOS status for the status register of a parallel port as the port
// driver reports it (LPGETSTATUS): the BIOS drops the three low bits and
// inverts the acknowledge and error lines.
[[nodiscard]] std::uint8_t printer_status_from_port(int port_status);
