// DOS file services on handles: open, create, read, write, close, delete,
// length, seek, end-of-file test, text and binary mode.
//
// Paths are DOS paths resolved as the workstation does it (see path.h):
// NetWare paths "VOL:DIR\FILE", drive paths "X:\DIR\FILE" through the drive
// table, and host paths. Every operation returns 0 or a DOS error number
// (error.h). A lost or failing disk or file server gives a critical error,
// 19 to 31, on every call: 21 (drive not ready) where the server does not
// answer, 30 (read fault), 29 (write fault) or 31 (general failure) where it
// answers with an error.
//
// Handles are small integers as under DOS. Handles 0, 1 and 2 are standard
// input, output and error and are open from the start; files get the lowest
// free handle from 3 up to dos_handle_count - 1 (too many: error 4). Handles
// 0-2 stand for the process's own streams: closing them only frees the
// handle, the host streams stay open.
//
// Text mode is DOS's: on reading, CR LF is delivered as LF and a 1Ah byte
// ends the data (nothing after it is read; the end-of-file test is true); on
// writing, each LF is written as CR LF. A text-mode read is measured in file
// bytes, as the DOS C runtime's is (see dos_read). Binary mode passes bytes
// unchanged.
// Buffers, as DOS kept them: a file is read from the host in blocks (a
// small read takes its bytes from the block read before), and writes to a
// file, or to standard output when it is a file, a pipe or a socket, are
// gathered and written in blocks (a terminal or another device takes each
// write as it comes). No result changes: the gathered bytes go to the host
// before any other handle writes, before a read of the same file or of
// standard input, before a length, seek, end-of-file test, commit or close
// of a handle of the same file, before a path is opened, created, deleted
// or searched, before a key is read (dos_flush_all) and when the program
// ends. A write or flush that fails is told by the handle's next write
// (nothing of it is written; a full disk is its short count, done 0), by
// dos_commit or by dos_close (14 for a full disk). A change that one handle
// makes is seen at once through every other handle of the same file.
// Files are opened in the mode the caller gives; handles 0 and 1 start in
// text mode as under DOS, handle 2 starts in binary mode so that messages on
// the host's error stream end in a plain LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr int dos_handle_count = 20;
inline constexpr int dos_stdin = 0;
inline constexpr int dos_stdout = 1;
inline constexpr int dos_stderr = 2;

enum class dos_access : std::uint8_t { read = 0, write = 1, read_write = 2 };
enum class dos_mode : std::uint8_t { binary, text };
enum class dos_origin : std::uint8_t { start = 0, current = 1, end = 2 };

// Opens an existing file. A missing file is 2, a missing directory on the
// way 3, a directory or a file the user may not open in that access 5, a
// read-only file system opened for writing 19, no free handle 4. Only a
// regular file is opened for reading: a FIFO, a socket or a device there is
// 5, found without waiting. A character device may be opened for writing
// (/dev/null); a FIFO or a socket never.
//
// A file opened for reading is opened on the host only when it is first
// read, positioned or tested for its end: a program that opens a file to
// ask its length, and closes it again, costs no host open. Its length until
// then is the one the open found, as a DOS handle holds its directory
// entry's. At the first use the path is looked up again and must lead to
// the same file (not one made since under its name): else that use, and
// every later one, is 2.
[[nodiscard]] int dos_open(std::string_view path, dos_access access, dos_mode mode, int& handle);

// Creates a file for reading and writing, or truncates an existing one to
// length 0 (DOS create). A new file is created with the spelling given; an
// existing one keeps its spelling. Errors as dos_open; a full directory or
// disk that has no room for a new entry is 5.
// The file named changes only at the close, and then whole: the handle
// writes into a new file beside it, which the close puts in its place (a
// link named is followed, and stays). A write that failed or fell short
// (a full disk) leaves the old file as it was at the close, as does a
// program that ends with the handle open. A character device is written
// as itself; a file of the user's in a directory that takes no new file is
// truncated and written in place.
[[nodiscard]] int dos_create(std::string_view path, dos_mode mode, int& handle);

// How a call finds the file its path names in the file's directory.
// `any_spelling`: as DOS matches a name, the exact spelling first, else any
// spelling of it but for letter case (the directory is read for them).
// `listed_absent`: for a caller whose own listing of that directory, run to
// its end just before, showed no spelling of the name (a walk that makes a
// file in a directory it found without one): the exact spelling only, so
// the directory is not read again (on a file server two round trips), and a
// create makes the name at once, looking at it only where it is there after
// all; a spelling that another program makes between the listing and the
// call is not found.
enum class dos_name_lookup : unsigned char { any_spelling, listed_absent };

// Opens a file for reading and writing, creating it empty when it does not
// exist (DOS extended open, "open if present, else create"). Errors as
// dos_create.
[[nodiscard]] int dos_open_or_create(std::string_view path, dos_mode mode, int& handle,
                                     dos_name_lookup lookup = dos_name_lookup::any_spelling);

// Reads up to buffer.size() bytes. `done` gets the number of bytes placed in
// the buffer; 0 at the end of the data. Errors: 6 invalid handle, 5 handle
// not open for reading, 30 read fault.
//
// In text mode one read takes up to buffer.size() bytes of the file (fewer
// only where the data ends, or what a terminal or pipe has) and delivers them
// translated, so `done` may be less than the bytes taken: each CR followed by
// LF is dropped, and a lone CR stays a CR. A CR that is the last byte taken
// is looked past: when an LF follows, that LF is taken too and delivered in
// the CR's place, so the pair is still one LF and the next read starts after
// it. A 1Ah byte is not taken: it ends the data, the read stops before it,
// and every later read gives 0 until a seek. So a 70-byte record ending in
// CR LF gives 69 bytes, and the next read starts at the next record.
[[nodiscard]] int dos_read(int handle, std::span<char> buffer, std::size_t& done);

// Writes `data`. `done` gets the number of the caller's bytes written; as
// under DOS a full disk is not an error but a short count (done <
// data.size(), result 0). Errors: 6 invalid handle, 5 handle not open for
// writing, 19 read-only file system, 29 write fault. Writes to handle 2 go
// to the stderr sink when one is set.
[[nodiscard]] int dos_write(int handle, std::string_view data, std::size_t& done);

// Closes the handle, writing what it gathered first. 6 when it is not
// open; the error of a gathered write that failed, 14 when the disk filled
// up before all of it was written.
[[nodiscard]] int dos_close(int handle);

// Writes what the handle gathered to the host and gives the result of
// every gathered write since the last commit (DOS 68h, commit file): 0, the
// DOS error of a write that failed, or 14 when the disk filled up.
[[nodiscard]] int dos_commit(int handle);

// Writes what any handle gathered to the host (DOS 0Dh, disk reset); a
// failure is held for that handle's next write, commit or close. Called
// before a key is read.
void dos_flush_all();

// The same from a signal handler that ends the program: the gathered bytes
// are written with async-signal-safe calls alone, and nothing is held.
void dos_flush_at_signal();

// Closes every open handle >= from_handle (0 closes all). Used at exit.
void dos_close_all(int from_handle);

// Deletes a file. 2 missing, 3 missing directory on the way, 5 for a
// directory or a read-only file (attribute 01h), 19 read-only file system.
[[nodiscard]] int dos_delete(std::string_view path);

// The length of the open file in bytes (files beyond 4 GiB report
// FFFFFFFFh). The position is not changed.
[[nodiscard]] int dos_file_length(int handle, std::uint32_t& length);

// Moves the position by `offset` from the origin and gives the new position
// from the start. A position before the start is error 25 (seek). Seeking
// drops any text-mode read-ahead and the end-of-data mark.
[[nodiscard]] int dos_seek(int handle, std::int64_t offset, dos_origin origin,
                           std::uint32_t& position);

// `at_end` is true when no further byte can be read: the position is at or
// past the file's end, or in text mode a 1Ah byte has been reached.
[[nodiscard]] int dos_eof(int handle, bool& at_end);

// Switches the handle between text and binary mode.
[[nodiscard]] int dos_set_mode(int handle, dos_mode mode);

// Switches standard output (handle 1) to binary mode. 6 when it is closed.
[[nodiscard]] int dos_stdout_binary();

// Device information of a handle (IOCTL get device information), as DOS
// gives it: bit 7 set for a character device (a terminal, /dev/null) and
// clear for a file; for the terminal also bit 0 (console input) and bit 1
// (console output). 6 for a handle that is not open.
inline constexpr std::uint16_t dos_device_char = 0x80;
inline constexpr std::uint16_t dos_device_console_in = 0x01;
inline constexpr std::uint16_t dos_device_console_out = 0x02;
[[nodiscard]] int dos_device_info(int handle, std::uint16_t& info);

// Writes text to standard error (handle 2); the result of dos_write.
[[nodiscard]] int dos_stderr_write(std::string_view text);

// While a sink is set, writes to handle 2 are handed to it (the terminal
// side shows them on the emulated screen); nullptr gives handle 2 back to the
// process's error stream.
void dos_set_stderr_sink(void (*sink)(const char* data, std::size_t len));

// A notice of the workstation itself (not of a program) for the user's
// standard error: written at once, or, while a sink is set (the program's
// picture is on the terminal), held and written when the sink is taken away,
// so that it neither spoils the picture nor vanishes with it.
void dos_stderr_notice(std::string_view text);
