// DOS file services with their buffers: files read in blocks and writes
// gathered give the results a host call per DOS call gave. Reads, seeks,
// lengths and end-of-file tests are checked against a model of the file (its
// bytes and a position), writes through several handles against the bytes
// that writes in call order leave, and the gathered bytes reach the file
// before anything can see it and when the program ends.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/machine/signals.h"
#include "tests/platform/dos/server_fixture.h"
#include "tests/support/fault_fs.h"

namespace {

class DosBuffered : public server_test {
  protected:
    ~DosBuffered() override { dos_close_all(3); }

    int open(const char* path, dos_access access) {
        int handle = -1;
        EXPECT_EQ(dos_open(path, access, dos_mode::binary, handle), dos_ok) << path;
        return handle;
    }
};

// Bytes that differ from place to place, so that a byte read from the wrong
// offset shows.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>('!' + (i * 7 + i / 91) % 90);
    return bytes;
}

// A DOS call on a file and what it gives, against a model of the file.
struct step {
    enum kind_t { read, seek, length, eof } kind;
    std::int64_t amount = 0; // bytes to read, or the seek's offset
    dos_origin origin = dos_origin::start;
};

// What the model gives: the DOS result, and the bytes, position, length or
// end-of-file answer.
struct outcome {
    int result = dos_ok;
    std::string bytes;
    std::uint32_t number = 0;
    bool at_end = false;
    bool operator==(const outcome&) const = default;
};

void PrintTo(const outcome& o, std::ostream* os) {
    *os << "{result " << o.result << ", " << o.bytes.size() << " bytes \"" << o.bytes.substr(0, 12)
        << "\", number " << o.number << ", at_end " << o.at_end << "}";
}

outcome model_step(const std::string& file, std::int64_t& pos, const step& s) {
    outcome o;
    const auto size = static_cast<std::int64_t>(file.size());
    switch (s.kind) {
    case step::read:
        if (pos < size)
            o.bytes = file.substr(static_cast<std::size_t>(pos),
                                  static_cast<std::size_t>(std::min(s.amount, size - pos)));
        pos += static_cast<std::int64_t>(o.bytes.size());
        break;
    case step::seek: {
        const std::int64_t base = s.origin == dos_origin::start     ? 0
                                  : s.origin == dos_origin::current ? pos
                                                                    : size;
        if (base + s.amount < 0) {
            o.result = dos_err_seek;
            break;
        }
        pos = base + s.amount;
        o.number = static_cast<std::uint32_t>(pos);
        break;
    }
    case step::length: o.number = static_cast<std::uint32_t>(size); break;
    case step::eof: o.at_end = pos >= size; break;
    }
    return o;
}

outcome dos_step(int handle, const step& s) {
    outcome o;
    switch (s.kind) {
    case step::read: {
        std::vector<char> buffer(static_cast<std::size_t>(s.amount));
        std::size_t done = 0;
        o.result = dos_read(handle, buffer, done);
        o.bytes.assign(buffer.data(), done);
        break;
    }
    case step::seek: o.result = dos_seek(handle, s.amount, s.origin, o.number); break;
    case step::length: o.result = dos_file_length(handle, o.number); break;
    case step::eof: o.result = dos_eof(handle, o.at_end); break;
    }
    return o;
}

TEST_F(DosBuffered, ReadsSeeksLengthsAndEndsAsTheFileHasThem) {
    using k = step;
    const step r70{k::read, 70}, len{k::length}, eof{k::eof};
    struct script {
        const char* what;
        std::size_t size;
        std::vector<step> steps;
    };
    // clang-format off
    const script scripts[] = {
        {"records to the end, the end in the middle of a block", 8192 + 100,
         std::vector<step>(240, r70)},
        {"end-of-file test before every record", 3 * 70 + 11,
         {eof, r70, eof, r70, eof, r70, eof, r70, eof, r70, eof}},
        {"a file of exactly one block", 8192, {r70, {k::read, 8192}, eof, r70, eof}},
        {"an empty file", 0, {eof, len, r70, eof, {k::seek, 5}, eof, r70}},
        {"seeks inside and beyond the block read", 20000,
         {r70, {k::seek, 10, dos_origin::current}, r70, {k::seek, -100, dos_origin::current}, r70,
          {k::seek, 9000}, r70, {k::seek, -30, dos_origin::end}, r70, eof,
          {k::seek, -1, dos_origin::start}, r70, {k::seek, 100, dos_origin::end}, eof, r70,
          {k::seek, 8190}, {k::read, 5}, len}},
        {"small reads, then reads larger than a block", 30000,
         {{k::read, 1}, {k::read, 3}, {k::read, 10000}, r70, {k::read, 9000}, eof,
          {k::read, 20000}, eof}},
    };
    // clang-format on
    for (const script& sc : scripts) {
        SCOPED_TRACE(sc.what);
        const std::string bytes = patterned(sc.size);
        tmp.write("sys/data.bin", bytes);
        const int handle = open("SYS:DATA.BIN", dos_access::read);
        std::int64_t pos = 0;
        for (std::size_t i = 0; i < sc.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            EXPECT_EQ(dos_step(handle, sc.steps[i]), model_step(bytes, pos, sc.steps[i]));
        }
        ASSERT_EQ(dos_close(handle), dos_ok);
    }
}

// Writes through several handles of one file, with seeks, leave the bytes
// that each write at its own handle's position leaves; what one handle
// wrote is seen at once through another, both by its length and its reads.
TEST_F(DosBuffered, WritesThroughTwoHandlesAreSeenAtOnce) {
    tmp.write("sys/list.txt", patterned(12000));
    std::string model = patterned(12000);
    const int a = open("SYS:LIST.TXT", dos_access::read_write);
    const int b = open("SYS:LIST.TXT", dos_access::write);
    const int reader = open("SYS:LIST.TXT", dos_access::read);
    // The reader has read ahead of what it was given.
    char got[40];
    std::size_t done = 0;
    ASSERT_EQ(dos_read(reader, std::span<char>(got, 10), done), dos_ok);
    ASSERT_EQ(std::string(got, done), model.substr(0, 10));

    struct write_step {
        int handle;
        std::int64_t seek_to; // -1: where the handle stands
        std::string text;
    };
    std::int64_t at_a = 0, at_b = 0;
    const write_step writes[] = {
        {a, -1, "first line of A\n"}, {b, -1, "B over A"}, {a, -1, "second of A"},
        {b, 11990, "B past the end"}, {a, 20, "A again"},  {b, -1, std::string(9000, 'b')},
        {a, 8180, "across a block"},  {b, 4, "b at four"},
    };
    for (const write_step& w : writes) {
        SCOPED_TRACE(w.text.substr(0, 20));
        std::int64_t& at = w.handle == a ? at_a : at_b;
        if (w.seek_to >= 0) {
            std::uint32_t position = 0;
            ASSERT_EQ(dos_seek(w.handle, w.seek_to, dos_origin::start, position), dos_ok);
            at = w.seek_to;
        }
        ASSERT_EQ(dos_write(w.handle, w.text, done), dos_ok);
        EXPECT_EQ(done, w.text.size());
        const auto end = static_cast<std::size_t>(at) + w.text.size();
        if (model.size() < end) model.resize(end, '\0');
        model.replace(static_cast<std::size_t>(at), w.text.size(), w.text);
        at += static_cast<std::int64_t>(w.text.size());

        // Seen at once: the other handles' length, and the reader's bytes.
        std::uint32_t length = 0;
        ASSERT_EQ(dos_file_length(reader, length), dos_ok);
        EXPECT_EQ(length, model.size());
        std::uint32_t position = 0;
        ASSERT_EQ(dos_seek(reader, 0, dos_origin::current, position), dos_ok);
        ASSERT_EQ(dos_read(reader, got, done), dos_ok);
        EXPECT_EQ(std::string(got, done), model.substr(position, sizeof got));
    }
    ASSERT_EQ(dos_close(a), dos_ok);
    ASSERT_EQ(dos_close(b), dos_ok);
    EXPECT_EQ(tmp.read("sys/list.txt"), model);
}

// A file read in blocks sees a change this program makes meanwhile through
// another handle, in the block it already read and at its end.
TEST_F(DosBuffered, AReaderSeesAChangeMadeMeanwhile) {
    std::string model = patterned(5000);
    tmp.write("sys/s.mnu", model);
    const int reader = open("SYS:S.MNU", dos_access::read);
    // Opened, not read yet: the length the open found, then the change.
    const int early = open("SYS:S.MNU", dos_access::read);
    char got[70];
    std::size_t done = 0;
    ASSERT_EQ(dos_read(reader, got, done), dos_ok);
    const int writer = open("SYS:S.MNU", dos_access::write);
    std::uint32_t position = 0;
    ASSERT_EQ(dos_seek(writer, 100, dos_origin::start, position), dos_ok);
    ASSERT_EQ(dos_write(writer, "CHANGED", done), dos_ok);
    ASSERT_EQ(dos_seek(writer, 0, dos_origin::end, position), dos_ok);
    ASSERT_EQ(dos_write(writer, "appended", done), dos_ok);
    model.replace(100, 7, "CHANGED");
    model += "appended";

    ASSERT_EQ(dos_read(reader, got, done), dos_ok); // bytes 70..139
    EXPECT_EQ(std::string(got, done), model.substr(70, 70));
    ASSERT_EQ(dos_seek(reader, -8, dos_origin::end, position), dos_ok);
    ASSERT_EQ(dos_read(reader, got, done), dos_ok);
    EXPECT_EQ(std::string(got, done), "appended");
    bool at_end = false;
    ASSERT_EQ(dos_eof(reader, at_end), dos_ok);
    EXPECT_TRUE(at_end);
    std::uint32_t length = 0;
    ASSERT_EQ(dos_file_length(early, length), dos_ok);
    EXPECT_EQ(length, model.size());
    ASSERT_EQ(dos_seek(early, 95, dos_origin::start, position), dos_ok);
    ASSERT_EQ(dos_read(early, std::span<char>(got, 20), done), dos_ok);
    EXPECT_EQ(std::string(got, done), model.substr(95, 20));

    // A create replaces the file whole at its close: the reader keeps the
    // file it opened, and an open after the close reads the new bytes.
    int created = -1;
    ASSERT_EQ(dos_create("SYS:S.MNU", dos_mode::binary, created), dos_ok);
    ASSERT_EQ(dos_write(created, "new", done), dos_ok);
    ASSERT_EQ(dos_close(created), dos_ok);
    ASSERT_EQ(dos_seek(reader, 0, dos_origin::start, position), dos_ok);
    ASSERT_EQ(dos_read(reader, std::span<char>(got, 20), done), dos_ok);
    EXPECT_EQ(std::string(got, done), model.substr(0, 20));
    int after = -1;
    ASSERT_EQ(dos_open("SYS:S.MNU", dos_access::read, dos_mode::binary, after), dos_ok);
    ASSERT_EQ(dos_read(after, got, done), dos_ok);
    EXPECT_EQ(std::string(got, done), "new");
}

// Gathered bytes are on the host before anything can see them: a search's
// entry lengths, an open's status, and another program reading the file
// once this one waits (a key read, modelled by dos_flush_all) or ends.
TEST_F(DosBuffered, GatheredBytesAreOnTheHostBeforeAnyoneLooks) {
    int handle = -1;
    ASSERT_EQ(dos_open_or_create("SYS:REPORT.TXT", dos_mode::text, handle), dos_ok);
    std::size_t done = 0;
    ASSERT_EQ(dos_write(handle, "line one\n", done), dos_ok);
    ASSERT_EQ(dos_find_first("SYS:REPORT.TXT", 0), dos_ok);
    EXPECT_EQ(dta_get()->size, 10u);
    ASSERT_EQ(dos_write(handle, "two\n", done), dos_ok);
    int other = -1;
    ASSERT_EQ(dos_open("SYS:REPORT.TXT", dos_access::read, dos_mode::binary, other), dos_ok);
    std::uint32_t length = 0;
    ASSERT_EQ(dos_file_length(other, length), dos_ok);
    EXPECT_EQ(length, 15u);
    ASSERT_EQ(dos_write(handle, "three\n", done), dos_ok);
    dos_flush_all();
    EXPECT_EQ(tmp.read("sys/REPORT.TXT"), "line one\r\ntwo\r\nthree\r\n");
}

// The program ends with what it wrote on the host, however it ends: exit
// (as a fatal message's end does), the exit steps' closing of every handle
// before an immediate end, or a signal that ends it. Standard output into a
// file included.
TEST_F(DosBuffered, EveryExitWritesWhatWasGathered) {
    enum class ending { exit_call, close_all_then_immediate_end, return_from_main, terminated };
    for (ending how : {ending::exit_call, ending::close_all_then_immediate_end,
                       ending::return_from_main, ending::terminated}) {
        SCOPED_TRACE(static_cast<int>(how));
        const std::string out = host("stdout.txt");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            install_signal_handlers();
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 1) < 0) _exit(100);
            int handle = -1;
            std::size_t done = 0;
            if (dos_open_or_create("SYS:SAVED.TXT", dos_mode::text, handle) != dos_ok) _exit(101);
            if (dos_write(handle, "saved line\n", done) != dos_ok) _exit(102);
            if (dos_stdout_binary() != dos_ok) _exit(103);
            if (dos_write(dos_stdout, "listed line\n", done) != dos_ok) _exit(104);
            if (dos_write(dos_stdout, "second listed line\n", done) != dos_ok) _exit(105);
            switch (how) {
            case ending::exit_call: std::exit(3);
            case ending::close_all_then_immediate_end: dos_close_all(3); std::_Exit(3);
            case ending::return_from_main: break;
            case ending::terminated: raise(SIGTERM); _exit(106);
            }
            std::exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (how == ending::terminated) {
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_LT(WEXITSTATUS(status), 100);
        }
        EXPECT_EQ(tmp.read("sys/SAVED.TXT"), "saved line\r\n");
        EXPECT_EQ(tmp.read("stdout.txt"), "listed line\nsecond listed line\n");
    }
}

// A gathered write that the server refuses, or that fills the disk, is told
// by the handle's next write, commit or close, with the error the write
// itself would have given (a full disk as a short count, or 14 at the end).
TEST(DosBufferedFault, AFailedGatheredWriteIsToldByTheNextCall) {
    testing_support::temp_dir tmp;
    testing_support::fault_fs fs{tmp};
    KVX_REQUIRE_FAULT_FS(fs);
    testing_support::scoped_env volumes{"NW_VOLUMES", "SYS=" + fs.mount()};
    struct row {
        int host_error;
        int told; // the result of the write, commit or close after it
        bool by_short_count;
    };
    enum class teller { next_write, commit, close };
    for (const row& r :
         {row{EIO, dos_err_write_fault, false}, row{ENOTCONN, dos_err_drive_not_ready, false},
          row{ENOSPC, dos_err_disk_full, true}}) {
        for (teller t : {teller::next_write, teller::commit, teller::close}) {
            SCOPED_TRACE(std::to_string(r.host_error) + " told by " +
                         std::to_string(static_cast<int>(t)));
            fs.heal();
            int handle = -1;
            ASSERT_EQ(dos_open_or_create("SYS:REPORT.TXT", dos_mode::binary, handle), dos_ok);
            std::size_t done = 0;
            ASSERT_EQ(dos_write(handle, "gathered", done), dos_ok);
            fs.fail(r.host_error, "w");
            dos_flush_all(); // as before a key read: the failure is held
            switch (t) {
            case teller::next_write:
                if (r.by_short_count) {
                    EXPECT_EQ(dos_write(handle, "more", done), dos_ok);
                    EXPECT_EQ(done, 0u);
                } else {
                    EXPECT_EQ(dos_write(handle, "more", done), r.told);
                }
                EXPECT_EQ(dos_close(handle), dos_ok) << "told once";
                break;
            case teller::commit:
                EXPECT_EQ(dos_commit(handle), r.told);
                EXPECT_EQ(dos_commit(handle), dos_ok) << "told once";
                EXPECT_EQ(dos_close(handle), dos_ok);
                break;
            case teller::close: EXPECT_EQ(dos_close(handle), r.told); break;
            }
        }
    }
}

} // namespace
