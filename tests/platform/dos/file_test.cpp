/*
 * Exercises the handle calls of the platform's DOS layer, from open, read, write and seek to
 * delete and device information, against real files, FIFOs and devices on the host. Most tests
 * write a host file through the fixture's `tmp`, reach it by a `SYS:` path, and compare the
 * delivered bytes, positions and error numbers with a table or literal. Handles are state shared
 * across the whole process, so the fixture closes those from 3 up after each of its tests. Text
 * mode takes the most care: CR LF is folded to LF, 1Ah ends the data, and sizes and positions
 * still count stored bytes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/errno_map.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "tests/platform/dos/server_fixture.h"

namespace {

class DosFile : public server_test {
  protected:
    // A test that stops at a failed ASSERT leaves its handles open. Closing from 3 up frees them
    // for the next test, since some tests expect 3 to be the first handle given out, and leaves 0
    // to 2 alone.
    ~DosFile() override { dos_close_all(3); }

    // Reads the file whole with reads of `chunk` bytes.
    std::string read_all(const std::string& path, dos_mode mode, std::size_t chunk) {
        int handle = -1;
        // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot stand in a
        // function that returns a string.
        EXPECT_EQ(dos_open(path, dos_access::read, mode, handle), dos_ok);
        std::string all;
        std::vector<char> buffer(chunk);
        std::size_t done = 0;
        // The size of `buffer` is the size asked for, and a read that delivers nothing marks the
        // end. An error ends the loop as well; the caller then sees it as missing text.
        while (dos_read(handle, buffer, done) == dos_ok && done > 0)
            all.append(buffer.data(), done);
        EXPECT_EQ(dos_close(handle), dos_ok);
        return all;
    }
};

// Each content is read with several request sizes, so that a CR LF pair or a 1Ah falls inside a
// request, at its edge and just past it; the joined result must be the same every time. The binary
// pass then shows that the same file gives its CRs, its 1Ah and what follows unchanged.
TEST_F(DosFile, TextModeReading) {
    struct row {
        // Where the text after `\x1A` begins with a hex digit, the literal is split in two: in
        // `\x1Aafter` the escape would take the `a` as one more digit.
        std::string stored;
        std::string delivered;
    };
    // clang-format off
    const row rows[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"a\rb\n\r", "a\rb\n\r"},       // a lone CR stays
        {"one\r\n\x1A" "after", "one\n"},  // 1Ah ends the data
        {"\x1A", ""},
        {"x\r\r\ny", "x\r\ny"},
        {std::string(4095, 'a') + "\r\n" + "b", std::string(4095, 'a') + "\nb"},  // CR LF across a host read
        {std::string(8191, 'a') + "\r\n" + "b", std::string(8191, 'a') + "\nb"},  // ... and across a block
    };
    // clang-format on
    for (const auto& r : rows) {
        // PrintToString makes control bytes visible as escapes, and the cut at 40 characters keeps
        // the rows of thousands of bytes readable.
        SCOPED_TRACE(testing::PrintToString(r.stored.substr(0, 40)));
        tmp.write("sys/t.txt", r.stored);
        // With 1 the CR is always the last byte taken, so its LF has to be looked for beyond the
        // request; 5000 takes in the pair at 4095 within one call.
        for (std::size_t chunk : {1u, 2u, 3u, 100u, 5000u}) {
            SCOPED_TRACE(chunk);
            EXPECT_EQ(read_all("SYS:T.TXT", dos_mode::text, chunk), r.delivered);
        }
        EXPECT_EQ(read_all("SYS:T.TXT", dos_mode::binary, 7), r.stored);
    }
}

// One 70-byte record of a class user file: 68 bytes of fields and CR LF.
std::string crlf_record(char fill) {
    // In text mode the 70 stored bytes arrive as 69, because CR LF becomes a single LF.
    return std::string(68, fill) + "\r\n";
}

// The size of a text read counts bytes of the file, not bytes delivered. Reading `ab`, CR, LF,
// `cd` by 3 takes `a`, `b` and CR, folds the CR with the LF after it, delivers 3 bytes and leaves
// the position at 4. If the size counted delivered bytes, a read of 70 would run one byte into the
// next 70-byte record.
TEST_F(DosFile, TextModeReadTakesItsSizeInFileBytes) {
    struct row {
        std::string stored;
        std::size_t size;                     // the size of every read
        std::vector<std::string> delivered;   // read by read, the last one empty
        std::vector<std::uint32_t> positions; // the file position after each read
    };
    const std::string record_a = crlf_record('a'), record_b = crlf_record('b');
    const std::string fields_a(68, 'a'), fields_b(68, 'b');
    // clang-format off
    const row rows[] = {
        // Records ending in CR LF: 69 bytes each, the next read at the next record.
        {record_a + record_b, 70, {fields_a + "\n", fields_b + "\n", ""}, {70, 140, 140}},
        {record_a + "Zed", 70, {fields_a + "\n", "Zed", ""}, {70, 73, 73}},
        {std::string(70, 'x') + "y", 70, {std::string(70, 'x'), "y", ""}, {70, 71, 71}},
        // A CR that is the last byte taken is folded with the LF after it.
        {"ab\r\ncd", 3, {"ab\n", "cd", ""}, {4, 6, 6}},
        {"a\r\nb\r\nc", 2, {"a\n", "b\n", "c", ""}, {3, 6, 7, 7}},
        {"\r\r\n", 2, {"\r\n", ""}, {3, 3}},
        {"\r\r\n", 1, {"\r", "\n", ""}, {1, 3, 3}},
        {std::string(4095, 'a') + "\r\nb", 4096, {std::string(4095, 'a') + "\n", "b", ""},
         {4097, 4098, 4098}},
        // A lone CR stays, also as the last byte taken or of the file.
        {"ab\rcd", 3, {"ab\r", "cd", ""}, {3, 5, 5}},
        {"ab\r", 3, {"ab\r", ""}, {3, 3}},
        {"ab\r\x1A\r\n", 3, {"ab\r", ""}, {3, 3}},
        // 1Ah ends the data; the position stays on it.
        {"abc\x1A" "def", 10, {"abc", "", ""}, {3, 3, 3}},
        {"ab\r\n\x1A", 4, {"ab\n", "", ""}, {4, 4, 4}},
        {"", 70, {""}, {0}},
    };
    // clang-format on
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.stored.substr(0, 40)) + " in reads of " +
                     std::to_string(r.size));
        tmp.write("sys/t.txt", r.stored);
        // Asking for the position between reads (which drops the read-ahead)
        // must not change what the reads deliver.
        for (bool ask_position : {false, true}) {
            SCOPED_TRACE(ask_position ? "position asked" : "reads only");
            int handle = -1;
            ASSERT_EQ(dos_open("SYS:T.TXT", dos_access::read, dos_mode::text, handle), dos_ok);
            std::vector<char> buffer(r.size);
            // One read for each expected piece. The closing empty piece must come with dos_ok: the
            // end of the data is a count of 0, not an error.
            for (std::size_t i = 0; i < r.delivered.size(); ++i) {
                SCOPED_TRACE(i);
                std::size_t done = 99;
                ASSERT_EQ(dos_read(handle, buffer, done), dos_ok);
                EXPECT_EQ(std::string(buffer.data(), done), r.delivered[i]);
                // The end test comes before the position is asked, while the state the read left
                // is still in place. For `abc`, 1Ah, `def` it must be true at position 3 although
                // the file holds 7 bytes.
                if (i + 1 == r.delivered.size()) {
                    bool at_end = false;
                    ASSERT_EQ(dos_eof(handle, at_end), dos_ok);
                    EXPECT_TRUE(at_end);
                }
                if (ask_position) {
                    std::uint32_t position = 0;
                    // A move by 0 from the current position changes nothing and only reports where
                    // the handle stands.
                    ASSERT_EQ(dos_seek(handle, 0, dos_origin::current, position), dos_ok);
                    EXPECT_EQ(position, r.positions[i]);
                }
            }
            ASSERT_EQ(dos_close(handle), dos_ok);
        }
    }
}

// Record 58, counted from 0, starts at byte 58 * 70 = 4060 and crosses 4096; record 117 starts at
// 8190 and crosses 8192 after two bytes. The 120 records make 8400 bytes, followed by the 1Ah.
TEST_F(DosFile, TextModeRecordsAcrossHostReads) {
    // Enough 70-byte records that some of them straddle the platform's own
    // 4096-byte host reads; each read still takes exactly one record.
    std::string stored;
    // The fill letter changes with each record, so a read that slips into a neighbouring record
    // shows up as a wrong letter.
    for (int i = 0; i < 120; ++i)
        stored += crlf_record(static_cast<char>('A' + i % 26));
    stored += "\x1A";
    tmp.write("sys/k.use", stored);
    int handle = -1;
    ASSERT_EQ(dos_open("SYS:K.USE", dos_access::read, dos_mode::text, handle), dos_ok);
    // The array's length is the size of each read, so it must stay equal to the stored record
    // length of 70.
    char record[70];
    std::size_t done = 0;
    int count = 0;
    while (dos_read(handle, record, done) == dos_ok && done > 0) {
        SCOPED_TRACE(count);
        EXPECT_EQ(std::string(record, done),
                  std::string(68, static_cast<char>('A' + count % 26)) + "\n");
        ++count;
    }
    // The loop also ends on an error or an early end of the data, and its checks say nothing about
    // records never read; the count does.
    EXPECT_EQ(count, 120);
    ASSERT_EQ(dos_close(handle), dos_ok);
}

// The count reported for a write is in the caller's bytes: the 14 given are reported as 14, though
// 16 are stored once each LF has gained its CR.
TEST_F(DosFile, TextModeWritingAndCounts) {
    int handle = -1;
    ASSERT_EQ(dos_create("SYS:Out.Txt", dos_mode::text, handle), dos_ok);
    std::size_t done = 0;
    ASSERT_EQ(dos_write(handle, "line 1\nline 2\n", done), dos_ok);
    EXPECT_EQ(done, 14u);
    // The mode can change on an open handle and affects only the writes after it: `raw` keeps its
    // bare LF, while the two lines already written keep their CR LF.
    ASSERT_EQ(dos_set_mode(handle, dos_mode::binary), dos_ok);
    ASSERT_EQ(dos_write(handle, "raw\n", done), dos_ok);
    ASSERT_EQ(dos_close(handle), dos_ok);
    EXPECT_EQ(tmp.read("sys/Out.Txt"), "line 1\r\nline 2\r\nraw\n");
}

// Create finds an existing file under any spelling, empties it and keeps its host name.
TEST_F(DosFile, CreateReplacesAndKeepsTheExistingSpelling) {
    tmp.write("sys/Report.TXT", "old content");
    int handle = -1;
    ASSERT_EQ(dos_create("SYS:REPORT.TXT", dos_mode::binary, handle), dos_ok);
    std::size_t done = 0;
    ASSERT_EQ(dos_write(handle, "new", done), dos_ok);
    ASSERT_EQ(dos_close(handle), dos_ok);
    EXPECT_EQ(tmp.read("sys/Report.TXT"), "new");
    // One entry in the directory proves that no `REPORT.TXT` was made beside `Report.TXT`; reading
    // the content back would not show that. The `{}` is the end iterator.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host("sys")), {}), 1);
}

TEST_F(DosFile, OpenOrCreateKeepsContent) {
    tmp.write("sys/d/filler.@@@", "kept");
    int handle = -1;
    ASSERT_EQ(dos_open_or_create("SYS:D\\FILLER.@@@", dos_mode::binary, handle), dos_ok);
    // 99 is neither of the lengths expected here, so a call that succeeds without setting `length`
    // is noticed.
    std::uint32_t length = 99;
    ASSERT_EQ(dos_file_length(handle, length), dos_ok);
    EXPECT_EQ(length, 4u);
    ASSERT_EQ(dos_close(handle), dos_ok);
    ASSERT_EQ(dos_open_or_create("SYS:D\\new.@@@", dos_mode::binary, handle), dos_ok);
    ASSERT_EQ(dos_file_length(handle, length), dos_ok);
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(dos_close(handle), dos_ok);
    // A name that is new to the directory is made in the spelling given, here in lower case.
    EXPECT_TRUE(std::filesystem::exists(host("sys/d/new.@@@")));
}

// A caller that listed the directory and saw no spelling of the name has
// the open look for the exact spelling only: it opens that one, and makes
// the name beside another spelling, where an ordinary open takes the other
// spelling.
TEST_F(DosFile, OpenOrCreateOfANameListedAbsentLooksForItsOwnSpellingOnly) {
    tmp.write("sys/d/filler.@@@", "kept");
    tmp.write("sys/e/FILLER.@@@", "other");
    struct row {
        const char* path;
        dos_name_lookup lookup;
        std::uint32_t length; // of the file opened
        const char* made;     // the host name made, or nullptr
    } const rows[] = {
        {"SYS:D\\filler.@@@", dos_name_lookup::listed_absent, 4, nullptr},
        {"SYS:E\\filler.@@@", dos_name_lookup::any_spelling, 5, nullptr},
        {"SYS:E\\filler.@@@", dos_name_lookup::listed_absent, 0, "sys/e/filler.@@@"},
    };
    // The rows share their directories and their order matters: the third makes `filler.@@@` in
    // `e`, so the second, which must find only `FILLER.@@@` there, has to run first. The lengths
    // tell which file was opened: 4 for `kept`, 5 for `other`, 0 for one just made.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        int handle = -1;
        ASSERT_EQ(dos_open_or_create(r.path, dos_mode::binary, handle, r.lookup), dos_ok);
        std::uint32_t length = 99;
        ASSERT_EQ(dos_file_length(handle, length), dos_ok);
        EXPECT_EQ(length, r.length);
        ASSERT_EQ(dos_close(handle), dos_ok);
        if (r.made) {
            EXPECT_TRUE(std::filesystem::exists(host(r.made)));
        }
    }
    EXPECT_EQ(tmp.read("sys/d/filler.@@@"), "kept");
    EXPECT_EQ(tmp.read("sys/e/FILLER.@@@"), "other");
}

TEST_F(DosFile, SeekLengthAndEndOfFile) {
    tmp.write("sys/s.bin", "0123456789");
    int handle = -1;
    ASSERT_EQ(dos_open("SYS:S.BIN", dos_access::read, dos_mode::binary, handle), dos_ok);
    std::uint32_t position = 0, length = 0;
    // Starts as the opposite of the first answer expected, so an end test that leaves it unset
    // fails.
    bool at_end = true;
    ASSERT_EQ(dos_file_length(handle, length), dos_ok);
    EXPECT_EQ(length, 10u);
    ASSERT_EQ(dos_eof(handle, at_end), dos_ok);
    EXPECT_FALSE(at_end);
    // 3 back from the end of 10 bytes is position 7. The read then asks for 8 bytes and gets the 3
    // that are left, with dos_ok.
    ASSERT_EQ(dos_seek(handle, -3, dos_origin::end, position), dos_ok);
    EXPECT_EQ(position, 7u);
    char buffer[8];
    std::size_t done = 0;
    ASSERT_EQ(dos_read(handle, buffer, done), dos_ok);
    EXPECT_EQ(std::string(buffer, done), "789");
    ASSERT_EQ(dos_eof(handle, at_end), dos_ok);
    EXPECT_TRUE(at_end);
    // A target before the start of the file is refused, and the handle stays usable for the seek
    // that follows.
    EXPECT_EQ(dos_seek(handle, -1, dos_origin::start, position), dos_err_seek);
    ASSERT_EQ(dos_seek(handle, 2, dos_origin::start, position), dos_ok);
    ASSERT_EQ(dos_read(handle, std::span(buffer, 2), done), dos_ok);
    EXPECT_EQ(std::string(buffer, done), "23");
    ASSERT_EQ(dos_close(handle), dos_ok);
}

// The file holds 9 bytes. The first read takes `ab` and CR, folds in the LF and stands at 4; the
// second stops before the 1Ah at offset 6 with `cd`. From there the file counts as ended, although
// the 1Ah and `zz` are still ahead.
TEST_F(DosFile, TextModePositionAndEndFollowWhatWasDelivered) {
    // clang-format off
    tmp.write("sys/t.txt", "ab\r\ncd\x1A" "zz");
    // clang-format on
    int handle = -1;
    ASSERT_EQ(dos_open("SYS:T.TXT", dos_access::read, dos_mode::text, handle), dos_ok);
    char buffer[3];
    std::size_t done = 0;
    ASSERT_EQ(dos_read(handle, buffer, done), dos_ok);
    EXPECT_EQ(std::string(buffer, done), "ab\n");
    std::uint32_t position = 0;
    ASSERT_EQ(dos_seek(handle, 0, dos_origin::current, position), dos_ok);
    EXPECT_EQ(position, 4u);
    bool at_end = true;
    ASSERT_EQ(dos_eof(handle, at_end), dos_ok);
    EXPECT_FALSE(at_end);
    ASSERT_EQ(dos_read(handle, buffer, done), dos_ok);
    EXPECT_EQ(std::string(buffer, done), "cd");
    ASSERT_EQ(dos_eof(handle, at_end), dos_ok);
    EXPECT_TRUE(at_end);
    ASSERT_EQ(dos_read(handle, buffer, done), dos_ok);
    EXPECT_EQ(done, 0u);
    ASSERT_EQ(dos_close(handle), dos_ok);
}

TEST_F(DosFile, ErrorNumbersOfOpenCreateAndDelete) {
    tmp.write("sys/d/file.txt", "x");
    tmp.write("sys/d/locked.txt", "x");
    // Only the owner's write permission goes, so what is refused below is writing, replacing and
    // deleting, not finding the file.
    std::filesystem::permissions(host("sys/d/locked.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    int handle = -1;
    EXPECT_EQ(dos_open("SYS:D\\NONE.TXT", dos_access::read, dos_mode::text, handle),
              dos_err_file_not_found);
    // A missing directory on the way gives a different error from a missing file in a directory
    // that exists.
    EXPECT_EQ(dos_open("SYS:NONE\\FILE.TXT", dos_access::read, dos_mode::text, handle),
              dos_err_path_not_found);
    EXPECT_EQ(dos_open("SYS:D", dos_access::read, dos_mode::text, handle), dos_err_access_denied);
    EXPECT_EQ(dos_open("SYS:D\\LOCKED.TXT", dos_access::write, dos_mode::text, handle),
              dos_err_access_denied);
    EXPECT_EQ(dos_open("SYS:D\\*.TXT", dos_access::read, dos_mode::text, handle),
              dos_err_path_not_found);
    EXPECT_EQ(dos_open("K:\\FILE.TXT", dos_access::read, dos_mode::text, handle),
              dos_err_path_not_found);
    EXPECT_EQ(dos_create("SYS:D", dos_mode::text, handle), dos_err_access_denied);
    EXPECT_EQ(dos_create("SYS:D\\LOCKED.TXT", dos_mode::text, handle), dos_err_access_denied);
    EXPECT_EQ(dos_create("SYS:NONE\\NEW.TXT", dos_mode::text, handle), dos_err_path_not_found);
    EXPECT_EQ(dos_create("H:\\NEW.TXT", dos_mode::text, handle), dos_err_path_not_found);
    EXPECT_EQ(dos_delete("SYS:D\\NONE.TXT"), dos_err_file_not_found);
    EXPECT_EQ(dos_delete("SYS:D"), dos_err_access_denied);
    // The host would allow this removal, as it asks for write permission on the directory and not
    // on the file; the refusal is the DOS rule for a file that cannot be written.
    EXPECT_EQ(dos_delete("SYS:D\\LOCKED.TXT"), dos_err_access_denied);
    EXPECT_TRUE(std::filesystem::exists(host("sys/d/locked.txt")));
    // Volume, directory and file are spelled in mixed case here, and the name still finds
    // `file.txt`.
    EXPECT_EQ(dos_delete("sys:d\\FILE.TXT"), dos_ok);
    EXPECT_FALSE(std::filesystem::exists(host("sys/d/file.txt")));
}

// A FIFO where a file is named, or a link to one, is no DOS file: every open
// is refused at once (an open of a FIFO would wait for its other end) and
// the FIFO stays as it was.
TEST_F(DosFile, FifoIsRefusedWithoutWaiting) {
    ASSERT_TRUE(tmp.mkfifo("sys/d/pipe"));
    ASSERT_TRUE(tmp.mkfifo("outside/pipe"));
    std::filesystem::create_symlink(host("outside/pipe"), host("sys/d/link"));
    for (const char* path : {"SYS:D\\PIPE", "SYS:D\\LINK"}) {
        for (dos_access access : {dos_access::read, dos_access::write, dos_access::read_write}) {
            SCOPED_TRACE(std::string(path) + " access " + std::to_string(static_cast<int>(access)));
            int handle = -1;
            EXPECT_EQ(dos_open(path, access, dos_mode::binary, handle), dos_err_access_denied);
        }
        SCOPED_TRACE(path);
        int handle = -1;
        EXPECT_EQ(dos_create(path, dos_mode::binary, handle), dos_err_access_denied);
        EXPECT_EQ(dos_open_or_create(path, dos_mode::binary, handle), dos_err_access_denied);
    }
    // symlink_status does not follow links, so these checks look at the entries themselves: a
    // create that had put a plain file in place of the pipe or of the link would show.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(host("sys/d/pipe"))));
    EXPECT_TRUE(std::filesystem::is_symlink(host("sys/d/link")));
    EXPECT_TRUE(std::filesystem::is_fifo(host("outside/pipe")));
}

// A device is no data file: opened for reading (a class's menu file that is
// a link to /dev/zero, a help file that is a link to /dev/tty) it is refused
// as a file that cannot be used, and nothing is read from it. Written, it is
// a destination as DOS had them: a save to /dev/null or /dev/full.
TEST_F(DosFile, DevicesAreRefusedForReadingAndTakenForWriting) {
    tmp.mkdir("sys/d");
    std::filesystem::create_symlink("/dev/zero", host("sys/d/S.MNU"));
    std::filesystem::create_symlink("/dev/tty", host("sys/d/HELP.TXT"));
    struct row {
        std::string path;
        dos_access access;
        int result;
    };
    // Asking for both reading and writing counts as reading and is refused. A link is judged by
    // the device it leads to, and a device may also be named by its host path.
    const row rows[] = {
        {"SYS:D\\S.MNU", dos_access::read, dos_err_access_denied},
        {"SYS:D\\S.MNU", dos_access::read_write, dos_err_access_denied},
        {"SYS:D\\S.MNU", dos_access::write, dos_ok},
        {"SYS:D\\HELP.TXT", dos_access::read, dos_err_access_denied},
        {"/dev/zero", dos_access::read, dos_err_access_denied},
        {"/dev/null", dos_access::read, dos_err_access_denied},
        {"/dev/null", dos_access::write, dos_ok},
        {"/dev/full", dos_access::write, dos_ok},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path + " access " + std::to_string(static_cast<int>(r.access)));
        for (dos_mode mode : {dos_mode::binary, dos_mode::text}) {
            int handle = -1;
            ASSERT_EQ(dos_open(r.path, r.access, mode, handle), r.result);
            if (r.result == dos_ok) {
                EXPECT_EQ(dos_close(handle), dos_ok);
            }
        }
    }
    // A save may go to a device: create takes it as it stands.
    for (const char* device : {"/dev/null", "/dev/full"}) {
        SCOPED_TRACE(device);
        int handle = -1;
        ASSERT_EQ(dos_create(device, dos_mode::text, handle), dos_ok);
        EXPECT_EQ(dos_close(handle), dos_ok);
    }
    // The open for writing went through the link to the device and left the link in place.
    EXPECT_TRUE(std::filesystem::is_symlink(host("sys/d/S.MNU")));
}

// A file that another program holds under a lease (as a file server holds
// an oplocked file) opens once the holder has given the lease up, as it
// would for any program: the open that must not wait for a FIFO still waits
// for a lease to be broken.
TEST_F(DosFile, OpenWaitsForAnotherProgramsLeaseToBeBroken) {
    tmp.write("sys/d/leased.txt", "class list");
    // The holder sends one byte through this pipe once it has tried for its lease, so the open
    // below cannot run before the lease is there.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // SIGIO is how the kernel tells a holder that its lease is being broken. The child blocks it
    // before taking the lease, so that it stays pending for sigwait; unblocked, its default action
    // would end the child.
    sigset_t lease_break;
    sigemptyset(&lease_break);
    sigaddset(&lease_break, SIGIO);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The holder: a read lease, given up when the kernel says a writer waits.
        sigprocmask(SIG_BLOCK, &lease_break, nullptr);
        const int fd = open(host("sys/d/leased.txt").c_str(), O_RDONLY);
        // The kernel grants a read lease only on a descriptor opened read-only, and an open for
        // writing breaks it.
        const char ok = fd >= 0 && fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
        // The byte is sent on failure too, so the parent can report it. `_exit` keeps the child
        // from running the destructors and exit handlers it shares with the test process, which
        // could remove the temporary directory.
        if (write(ready[1], &ok, 1) != 1 || ok != 'y') _exit(1);
        int signal_number = 0;
        sigwait(&lease_break, &signal_number);
        _exit(fcntl(fd, F_SETLEASE, F_UNLCK) == 0 ? 0 : 1);
    }
    // With the parent's own write end closed, a child that dies before writing makes the read
    // return 0 rather than wait forever.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, 'y') << "the holder could not take its lease";
    int handle = -1;
    // An open that does not wait would start the break as well but fail at once, so it is the
    // dos_ok here that proves the waiting.
    EXPECT_EQ(dos_open("SYS:D\\LEASED.TXT", dos_access::write, dos_mode::binary, handle), dos_ok);
    int status = -1;
    // Status 0 means that the holder got the signal and then gave up its lease itself.
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the lease was not broken";
}

TEST_F(DosFile, HandlesRunOutAndAreReused) {
    tmp.write("sys/f", "");
    std::vector<int> opened;
    int handle = -1, err = dos_ok;
    while ((err = dos_open("SYS:F", dos_access::read, dos_mode::binary, handle)) == dos_ok)
        opened.push_back(handle);
    EXPECT_EQ(err, dos_err_too_many_open_files);
    // Handles 0 to 2 are never given out here, which leaves dos_handle_count - 3. ASSERT, because
    // `opened` is indexed below.
    ASSERT_EQ(opened.size(), static_cast<std::size_t>(dos_handle_count - 3));
    EXPECT_EQ(opened.front(), 3);
    ASSERT_EQ(dos_close(opened[4]), dos_ok);
    // The table is full but for the handle just closed, so the open must give back that very
    // number.
    ASSERT_EQ(dos_open("SYS:F", dos_access::read, dos_mode::binary, handle), dos_ok);
    EXPECT_EQ(handle, opened[4]);
    dos_close_all(3);
    EXPECT_EQ(dos_close(opened[0]), dos_err_invalid_handle);
}

TEST_F(DosFile, WrongHandlesAndAccess) {
    tmp.write("sys/r", "data");
    char buffer[4];
    std::size_t done = 0;
    // 7 is within the table but not open; -1 and dos_handle_count lie just outside it on either
    // side.
    EXPECT_EQ(dos_read(7, buffer, done), dos_err_invalid_handle);
    EXPECT_EQ(dos_read(-1, buffer, done), dos_err_invalid_handle);
    EXPECT_EQ(dos_write(dos_handle_count, "x", done), dos_err_invalid_handle);
    int handle = -1;
    ASSERT_EQ(dos_open("SYS:R", dos_access::read, dos_mode::binary, handle), dos_ok);
    EXPECT_EQ(dos_write(handle, "x", done), dos_err_access_denied);
    ASSERT_EQ(dos_close(handle), dos_ok);
    ASSERT_EQ(dos_open("SYS:R", dos_access::write, dos_mode::binary, handle), dos_ok);
    EXPECT_EQ(dos_read(handle, buffer, done), dos_err_access_denied);
    ASSERT_EQ(dos_close(handle), dos_ok);
    // The refused write changed nothing, and opening for writing alone does not empty the file as
    // create does.
    EXPECT_EQ(tmp.read("sys/r"), "data");
}

// /dev/full fails every write for lack of space. The DOS answer is success with a short count,
// here 0 of 12 bytes, so a caller must compare `done` with what it asked for and not rely on the
// error number alone.
TEST_F(DosFile, FullDiskGivesAShortWrite) {
    for (dos_mode mode : {dos_mode::binary, dos_mode::text}) {
        int handle = -1;
        ASSERT_EQ(dos_open("/dev/full", dos_access::write, mode, handle), dos_ok);
        std::size_t done = 99;
        EXPECT_EQ(dos_write(handle, "report line\n", done), dos_ok);
        EXPECT_EQ(done, 0u);
        ASSERT_EQ(dos_close(handle), dos_ok);
    }
}

// The DOS error depends on the call as well as on errno: ENOENT means a missing file in a lookup
// but a missing path in a walk, and EIO becomes a read or a write fault.
TEST(DosErrorFromErrno, HostErrorsBecomeDosErrors) {
    struct row {
        int err;
        host_call call;
        int dos;
    };
    const row rows[] = {
        {ENOENT, host_call::lookup, dos_err_file_not_found},
        {ENOENT, host_call::walk, dos_err_path_not_found},
        {ENOTDIR, host_call::lookup, dos_err_path_not_found},
        {EACCES, host_call::lookup, dos_err_access_denied},
        {EMFILE, host_call::lookup, dos_err_too_many_open_files},
        {EROFS, host_call::create, dos_err_write_protected},
        {EROFS, host_call::write, dos_err_write_protected},
        {ENOSPC, host_call::create, dos_err_access_denied},
        {EIO, host_call::write, dos_err_write_fault},
        {EIO, host_call::read, dos_err_read_fault},
        {ENXIO, host_call::lookup, dos_err_drive_not_ready},
        {EBADF, host_call::read, dos_err_invalid_handle},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.err) + " in call " +
                     std::to_string(static_cast<int>(r.call)));
        EXPECT_EQ(dos_error_from_errno(r.err, r.call), r.dos);
    }
}

// `sink` is a plain function with no context argument, so what it receives has to be kept outside
// it.
std::string sink_text;
void sink(const char* data, std::size_t len) {
    sink_text.append(data, len);
}

TEST(DosStderr, SinkTakesHandleTwoWhileSet) {
    sink_text.clear();
    dos_set_stderr_sink(sink);
    EXPECT_EQ(dos_stderr_write("KVXMSG: unknown mark\n"), dos_ok);
    // The sink is taken out before the checks, so later messages no longer end up in `sink_text`.
    dos_set_stderr_sink(nullptr);
    EXPECT_EQ(sink_text, "KVXMSG: unknown mark\n");
    EXPECT_EQ(dos_stderr_write(""), dos_ok);
    EXPECT_EQ(sink_text, "KVXMSG: unknown mark\n");
}

TEST_F(DosFile, DeviceInformationTellsFilesDevicesAndTheConsole) {
    tmp.write("sys/report.txt", "x");
    struct device_case {
        const char* path;
        dos_access access;
        std::uint16_t info;
    };
    for (const device_case& c : {device_case{"SYS:REPORT.TXT", dos_access::read, 0},
                                 device_case{"SYS:REPORT.TXT", dos_access::write, 0},
                                 device_case{"/dev/null", dos_access::write, 0x80}}) {
        SCOPED_TRACE(c.path);
        int handle = -1;
        ASSERT_EQ(dos_open(c.path, c.access, dos_mode::binary, handle), dos_ok);
        // 0xFFFF matches no expected value, so an answer that was never written is noticed, above
        // all where 0 is expected.
        std::uint16_t info = 0xFFFF;
        EXPECT_EQ(dos_device_info(handle, info), dos_ok);
        EXPECT_EQ(info, c.info);
        ASSERT_EQ(dos_close(handle), dos_ok);
    }
    std::uint16_t info = 0xFFFF;
    EXPECT_EQ(dos_device_info(dos_handle_count - 1, info), dos_err_invalid_handle);
    // A failed call still sets the information to 0 and does not leave the caller's old value.
    EXPECT_EQ(info, 0);
}

// The close must come between the two switches, as the second has to find the handle gone. The
// test does not open it again.
TEST(DosStdout, BinarySwitchAndClosedHandle) {
    EXPECT_EQ(dos_stdout_binary(), dos_ok);
    EXPECT_EQ(dos_close(dos_stdout), dos_ok);
    EXPECT_EQ(dos_stdout_binary(), dos_err_invalid_handle);
}

} // namespace
