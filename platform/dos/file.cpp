#include "platform/dos/file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/errno_map.h"
#include "platform/dos/error.h"
#include "platform/dos/kept_status.h"
#include "platform/dos/replace.h"
#include "platform/dos/resolve.h"
#include "platform/dos/unique_fd.h"
#include "platform/dos/wildcard.h"

namespace {

constexpr char ctrl_z = 0x1A;

// The size of a host read of a file and of a host write of gathered bytes.
constexpr std::size_t block_size = 8192;

// A DOS write to a reader that has gone away fails with an error code; it never
// ends the program. So a closed pipe must come back as EPIPE, not as SIGPIPE.
// Commands started by the platform get the default disposition back.
[[maybe_unused]] const bool broken_pipe_is_an_error = [] {
    ::signal(SIGPIPE, SIG_IGN);
    return true;
}();

struct open_file {
    bool open = false;
    int host_fd = -1; // the descriptor used; owned by `owned` unless a standard stream
    unique_fd owned;
    dos_access access = dos_access::read;
    dos_mode mode = dos_mode::binary;
    // A file opened for reading is opened on the host when first read,
    // positioned or tested: until then `host_fd` is -1 and the handle holds
    // the file's DOS path and the status its open found.
    bool deferred = false;
    std::string path;
    bool identified = false; // dev and ino are the file's (a file, or a gathering stream)
    dev_t dev = 0;
    ino_t ino = 0;
    file_birth birth;           // when the file was made, where the host keeps it
    struct timespec changed {}; // else the time of its last change
    off_t size = 0;             // the length at the open, as the directory entry gave it
    bool end_mark = false;      // text mode reached a 1Ah byte
    std::string ahead;          // host bytes read but not yet delivered
    std::size_t ahead_pos = 0;
    file_replacement replacement; // a created file's new file, until its close (replace.h)
    // Writes gathered for one host write, as DOS's buffers gathered them
    // (see `gathered` below). A flush that fails or stops short where no
    // write of this handle can tell it is held, for the handle's next write,
    // commit or close.
    bool gathers = false;    // writes to this handle are gathered
    int held_error = 0;      // a flush failed with this DOS error
    bool held_short = false; // a flush stopped short (the disk is full)

    std::size_t ahead_left() const { return ahead.size() - ahead_pos; }
    void drop_ahead() {
        ahead.clear();
        ahead_pos = 0;
        end_mark = false;
    }
};

// The handle table. Host descriptors of files are closed with it at exit.
std::array<open_file, dos_handle_count>& handles() {
    static std::array<open_file, dos_handle_count> table = [] {
        std::array<open_file, dos_handle_count> t;
        const dos_access standard_access[3] = {dos_access::read, dos_access::write,
                                               dos_access::write};
        const dos_mode standard_mode[3] = {dos_mode::text, dos_mode::text, dos_mode::binary};
        for (int h = 0; h < 3; ++h) {
            t[h].open = true;
            t[h].host_fd = h;
            t[h].access = standard_access[h];
            t[h].mode = standard_mode[h];
        }
        return t;
    }();
    return table;
}

// The file that the last open for reading found, by the DOS path it was
// opened with. A program that measures a file (opens it, takes its length)
// and then deletes it by the same path means that file: the delete removes
// it only while the name still leads to it, unchanged.
struct measured_file {
    bool known = false;
    std::string path;
    struct stat st {};
    file_birth birth;
};
measured_file measured;
// The handle whose writes are gathered now, -1 when none: one at a time, so
// that a write to any other handle finds the bytes before it on the host.
// Its gathered bytes, already counted as written to the caller, are in one
// block of fixed memory with the host descriptor they go to, so that a
// signal that ends the program can still write them (dos_flush_at_signal).
volatile int pending_handle = -1;
volatile int gathered_fd = -1;
char gathered[block_size];
volatile std::size_t gathered_length = 0;

void (*stderr_sink)(const char*, std::size_t) = nullptr;
std::string held_notices; // the workstation's own notices while a sink is set

open_file* lookup(int handle) {
    if (handle < 0 || handle >= dos_handle_count) return nullptr;
    open_file& file = handles()[handle];
    return file.open ? &file : nullptr;
}

bool can_read(const open_file& f) {
    return f.access != dos_access::write;
}
bool can_write(const open_file& f) {
    return f.access != dos_access::read;
}

int open_flags(dos_access access) {
    switch (access) {
    case dos_access::read: return O_RDONLY;
    case dos_access::write: return O_WRONLY;
    case dos_access::read_write: return O_RDWR;
    }
    return O_RDONLY;
}

// What a DOS handle may stand for: a file, or a character device as DOS has
// its own (a terminal, /dev/null). A FIFO, a socket or a block device is
// neither; a FIFO's open would wait for a program at its other end.
bool dos_file_kind(mode_t mode) {
    return S_ISREG(mode) || S_ISCHR(mode);
}

// openat, made again when a signal interrupts it.
int open_retrying(int dir, const std::string& name, int flags) {
    int fd;
    do
        fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Opens `name` in directory `dir` with `flags`. The open does not wait (a
// FIFO found where a file was named would block it for good); what it
// opened is checked to be a file or character device. `st` and `birth` are
// the status of what it opened.
[[nodiscard]] int open_host(int dir, const std::string& name, int flags, host_call call,
                            unique_fd& out, struct stat& st, file_birth& birth) {
    // O_NONBLOCK keeps a FIFO from holding the open until its other end
    // comes. Such an open fails with EWOULDBLOCK only where another program's
    // lease (a file server's oplock) must first be broken: that one is made
    // again the ordinary way, to wait for the holder as any program does.
    int fd = open_retrying(dir, name, flags | O_NONBLOCK);
    if (fd < 0 && errno == EWOULDBLOCK) fd = open_retrying(dir, name, flags);
    if (fd < 0) return dos_error_from_errno(errno, call);
    unique_fd opened(fd);
    if (host_status(fd, "", AT_EMPTY_PATH, st, birth) != 0)
        return dos_error_from_errno(errno, call);
    if (!dos_file_kind(st.st_mode)) return dos_err_access_denied;
    // O_NONBLOCK changes nothing on a regular file. Elsewhere it is cleared:
    // F_SETFL takes the status flags alone (the access mode and O_CREAT in
    // `flags` are ignored), so this clears O_NONBLOCK and nothing else.
    if (!S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, flags) != 0)
        return dos_error_from_errno(errno, call);
    out = std::move(opened);
    return dos_ok;
}

// The lowest free file handle, made ready for a file; -1 when none is free.
open_file* free_handle(int& handle) {
    auto& table = handles();
    for (int h = 3; h < dos_handle_count; ++h) {
        if (table[h].open) continue;
        open_file& file = table[h];
        file = open_file{};
        handle = h;
        return &file;
    }
    return nullptr;
}

// Opens `name` in directory `dir` with `flags` into the lowest free handle.
[[nodiscard]] int take_handle(int dir, const std::string& name, int flags, dos_access access,
                              dos_mode mode, host_call call, int& handle) {
    int free = -1;
    open_file* file = free_handle(free);
    if (!file) return dos_err_too_many_open_files;
    // A create or an open for writing changes, or may change, the file.
    kept_status_forget();
    unique_fd opened;
    struct stat st;
    file_birth birth;
    if (int err = open_host(dir, name, flags, call, opened, st, birth)) return err;
    file->host_fd = opened.get();
    file->owned = std::move(opened);
    file->open = true;
    file->access = access;
    file->mode = mode;
    file->identified = true;
    file->dev = st.st_dev;
    file->ino = st.st_ino;
    // Writes to a file are gathered; a device takes each write as it comes.
    file->gathers = access != dos_access::read && S_ISREG(st.st_mode);
    handle = free;
    return dos_ok;
}

// A create writes into a new file beside the one named, which replaces it
// when the handle is closed (replace.h).
[[nodiscard]] int take_replacing_handle(const host_resolution& where, dos_mode mode, int& handle) {
    int free = -1;
    open_file* file = free_handle(free);
    if (!file) return dos_err_too_many_open_files;
    kept_status_forget();
    unique_fd made;
    if (int err = replacement_begin_for(where, file->replacement, made)) return err;
    struct stat st;
    if (::fstat(made.get(), &st) == 0) {
        file->identified = true;
        file->dev = st.st_dev;
        file->ino = st.st_ino;
    }
    file->host_fd = made.get();
    file->owned = std::move(made);
    file->open = true;
    file->access = dos_access::read_write;
    file->mode = mode;
    file->gathers = true; // the new file is a regular file: its writes are gathered
    handle = free;
    return dos_ok;
}

// Whether the user may read the file `where` names, as its open would
// find: the owner by the owner's bits, anyone else as the host decides.
[[nodiscard]] int may_read(const host_resolution& where) {
    static const uid_t user = ::geteuid();
    if (where.st.st_uid == user && (where.st.st_mode & S_IRUSR)) return dos_ok;
    if (::faccessat(where.dir.fd, where.name.c_str(), R_OK, AT_EACCESS) == 0) return dos_ok;
    return dos_error_from_errno(errno, host_call::lookup);
}

// Opening a file for reading: the handle takes the file's status now and
// opens the host file when it is first used (ensure_open). A program that
// only asks for the length and closes again never opens it on the host.
[[nodiscard]] int take_deferred_handle(const host_resolution& where, std::string_view path,
                                       dos_mode mode, int& handle) {
    if (int err = may_read(where)) return err;
    int free = -1;
    open_file* file = free_handle(free);
    if (!file) return dos_err_too_many_open_files;
    file->open = true;
    file->deferred = true;
    file->access = dos_access::read;
    file->mode = mode;
    file->path = std::string(path);
    file->identified = true;
    file->dev = where.st.st_dev;
    file->ino = where.st.st_ino;
    file->birth = where.birth;
    file->changed = where.st.st_ctim;
    file->size = where.st.st_size;
    handle = free;
    return dos_ok;
}

// Whether `st` and `birth` are of the file a deferred handle was opened on.
// The inode number alone does not tell: a file made after the one removed
// may get it. The birth time does; where the host keeps none, the time of
// the last change stands in (a file changed since is taken for another).
bool same_file(const open_file& f, const struct stat& st, const file_birth& birth) {
    if (st.st_dev != f.dev || st.st_ino != f.ino) return false;
    if (f.birth.known) return birth == f.birth;
    return st.st_ctim.tv_sec == f.changed.tv_sec && st.st_ctim.tv_nsec == f.changed.tv_nsec;
}

// A deferred handle's host file, opened: the handle now reads it.
void take_opened(open_file& f, unique_fd opened) {
    f.host_fd = opened.get();
    f.owned = std::move(opened);
    f.deferred = false;
    f.path.clear();
}

// Below a search in progress, a path spelled as the host spells it opens in
// one call (dos_open_spelled); the file it gives must be the one the open
// found. True when the handle's file was opened so.
bool open_spelled(open_file& f) {
    unique_fd opened;
    struct stat st;
    file_birth birth;
    if (!dos_open_spelled(f.path, O_RDONLY, opened) ||
        host_status(opened.get(), "", AT_EMPTY_PATH, st, birth) != 0 || !same_file(f, st, birth))
        return false;
    take_opened(f, std::move(opened));
    return true;
}

// Opens the host file of a deferred handle: its path is resolved again and
// must lead to the file the open found, else the handle's file has gone
// (2). Other errors are those of an open.
[[nodiscard]] int ensure_open(open_file& f) {
    if (!f.deferred) return dos_ok;
    if (open_spelled(f)) return dos_ok;
    host_resolution where;
    if (int err = dos_resolve(f.path, where)) return err;
    if (!where.exists || !same_file(f, where.st, where.birth)) return dos_err_file_not_found;
    unique_fd opened;
    struct stat st;
    file_birth birth;
    if (int err =
            open_host(where.dir.fd, where.name, O_RDONLY, host_call::lookup, opened, st, birth))
        return err;
    if (!same_file(f, st, birth)) return dos_err_file_not_found;
    take_opened(f, std::move(opened));
    return dos_ok;
}

// A file without owner write permission carries the DOS read-only
// attribute, which refuses writing and deleting whoever asks.
bool read_only_file(const host_resolution& where) {
    return where.exists && !(where.st.st_mode & S_IWUSR);
}

// Creating: a name that is not there yet is made as a new file, never
// through a dangling link, which could point anywhere.
int create_flags(const host_resolution& where, int flags) {
    return where.exists ? flags : flags | O_NOFOLLOW;
}

// Reads more host bytes into the read-ahead; false at the end of the data.
[[nodiscard]] int fill_ahead(open_file& f, bool& got) {
    if (f.ahead_pos > 0 && f.ahead_pos == f.ahead.size()) {
        f.ahead.clear();
        f.ahead_pos = 0;
    }
    char chunk[block_size];
    ssize_t n;
    do
        n = ::read(f.host_fd, chunk, sizeof chunk);
    while (n < 0 && errno == EINTR);
    if (n < 0) return dos_error_from_errno(errno, host_call::read);
    f.ahead.append(chunk, static_cast<std::size_t>(n));
    got = n > 0;
    return dos_ok;
}

// The next unread byte, read from the host when none is buffered; false at
// the end of the data or on a host error, which the next read then reports.
bool peek_byte(open_file& f, char& c) {
    if (f.ahead_left() == 0) {
        bool got = false;
        if (fill_ahead(f, got) != dos_ok || !got) return false;
    }
    c = f.ahead[f.ahead_pos];
    return true;
}

// A text-mode read takes up to buffer.size() bytes of the file, as DOS
// programs expect: a fixed-size record ending in CR LF is one read that
// delivers one byte less. A CR that is the last byte taken is folded with
// the LF after it (that LF is taken too, delivered in the CR's place), so
// that no read starts with the LF of a pair split between two reads.
[[nodiscard]] int read_text(open_file& f, std::span<char> buffer, std::size_t& done) {
    std::size_t taken = 0;
    while (taken < buffer.size() && !f.end_mark) {
        if (f.ahead_left() == 0) {
            // A terminal or pipe gives what it has, as in binary mode.
            if (taken > 0 && f.host_fd <= 2) break;
            bool got = false;
            if (int err = fill_ahead(f, got)) return taken > 0 ? dos_ok : err;
            if (!got) break;
        }
        char c = f.ahead[f.ahead_pos];
        if (c == ctrl_z) {
            // The mark stays unread, so the position stays on it.
            f.end_mark = true;
            break;
        }
        ++f.ahead_pos;
        ++taken;
        char next = 0;
        if (c == '\r' && peek_byte(f, next) && next == '\n') {
            if (taken < buffer.size()) continue;
            ++f.ahead_pos;
            c = '\n';
        }
        buffer[done++] = c;
    }
    return dos_ok;
}

[[nodiscard]] int read_binary(open_file& f, std::span<char> buffer, std::size_t& done) {
    // A file is read from the host in blocks: a read smaller than a block
    // takes its bytes from the read-ahead, filled a block at a time.
    if (f.host_fd > 2 && f.ahead_left() < buffer.size() && buffer.size() < block_size) {
        bool got = true;
        while (f.ahead_left() < buffer.size() && got)
            if (int err = fill_ahead(f, got)) {
                if (f.ahead_left() == 0) return err;
                break; // what was read is delivered; the next read reports the error
            }
    }
    while (f.ahead_left() > 0 && done < buffer.size())
        buffer[done++] = f.ahead[f.ahead_pos++];
    while (done < buffer.size()) {
        ssize_t n = ::read(f.host_fd, buffer.data() + done, buffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return done > 0 ? dos_ok : dos_error_from_errno(errno, host_call::read);
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
        // A terminal or pipe gives what it has; DOS returns that much too.
        if (f.host_fd <= 2) break;
    }
    return dos_ok;
}

// Writes `bytes` to the host; `written` counts what the host took. A full
// disk ends the write early without an error, as DOS reports it.
[[nodiscard]] int write_host(int fd, std::string_view bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && host_disk_full(errno)) return dos_ok;
        if (n < 0) return dos_error_from_errno(errno, host_call::write);
        if (n == 0) return dos_ok;
        written += static_cast<std::size_t>(n);
    }
    return dos_ok;
}

bool same_place(const open_file& a, const open_file& b) {
    return &a == &b || (a.identified && b.identified && a.dev == b.dev && a.ino == b.ino);
}

// This program has changed the file of handle `changed` on the host: every
// other handle of the same file sees the change at once. Bytes read ahead
// are given back to the host position (the next read takes them anew), and
// a handle not yet opened on the host takes the file's new length and
// change time, as its own status.
void file_changed(const open_file& changed) {
    bool status_read = false;
    struct stat st {};
    for (open_file& other : handles()) {
        if (!other.open || &other == &changed || !same_place(other, changed)) continue;
        if (other.deferred) {
            if (!status_read && ::fstat(changed.host_fd, &st) != 0) continue;
            status_read = true;
            other.size = st.st_size;
            other.changed = st.st_ctim;
        } else if (!other.ahead.empty()) {
            ::lseek(other.host_fd, -static_cast<off_t>(other.ahead_left()), SEEK_CUR);
            other.drop_ahead();
        }
    }
}

// Writes the bytes handle `f` has gathered to the host. 0 (`whole` false
// when the disk filled up first) or the DOS error of the host write.
[[nodiscard]] int write_gathered(open_file& f, bool& whole) {
    whole = true;
    const std::size_t length = gathered_length;
    // No longer gathered: a signal from here on does not write them again.
    pending_handle = -1;
    gathered_length = 0;
    if (length == 0) return dos_ok;
    kept_status_forget();
    std::size_t written = 0;
    const int err = write_host(f.host_fd, std::string_view(gathered, length), written);
    whole = written == length;
    file_changed(f);
    return err;
}

// Writes the gathered bytes of the handle that has some, holding a failure
// for that handle's next write, commit or close.
void flush_pending() {
    if (pending_handle < 0) return;
    open_file& f = handles()[pending_handle];
    bool whole = true;
    const int err = write_gathered(f, whole);
    if (err != dos_ok && f.held_error == dos_ok) f.held_error = err;
    if (!whole) f.held_short = true;
}

// Before an operation on handle `f` that must see its file as written: the
// gathered bytes of `f`, or of another handle of the same file, go first.
void settle(const open_file& f) {
    if (pending_handle >= 0 && same_place(handles()[pending_handle], f)) flush_pending();
}

// The failure an earlier flush of `f` held, given once: its DOS error, or
// `stopped_short` for one that the full disk stopped.
int take_held(open_file& f, bool& stopped_short) {
    const int err = f.held_error;
    stopped_short = f.held_short;
    f.held_error = dos_ok;
    f.held_short = false;
    return err;
}

// Whether writes to standard output are gathered, decided at its first
// write: into a file, a pipe or a socket they are; a terminal or another
// device (/dev/full) takes each write as it comes, in its order with the
// picture on the terminal.
void decide_stdout_gathering(open_file& f) {
    static bool decided = false;
    if (decided) return;
    decided = true;
    struct stat st;
    if (::fstat(f.host_fd, &st) != 0) return;
    f.gathers = S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
    f.identified = true;
    f.dev = st.st_dev;
    f.ino = st.st_ino;
}

// Gathered bytes reach the host when the program ends, however it ends
// through exit (a fatal message's included).
void flush_at_exit() {
    flush_pending();
}

// Writes `bytes` (the translated form of the caller's bytes) to a handle
// that gathers: into its gathered block while there is room, else the
// block goes to the host first; a write of a block or more goes straight
// on. `written` counts the bytes of `bytes` taken, as write_host does: none
// when the block before them could not be written whole.
[[nodiscard]] int write_gathering(int handle, open_file& f, std::string_view bytes,
                                  std::size_t& written) {
    static const bool flushed_at_exit = std::atexit(flush_at_exit) == 0;
    (void)flushed_at_exit;
    written = 0;
    if (pending_handle == handle && gathered_length + bytes.size() > block_size) {
        bool whole = true;
        if (int err = write_gathered(f, whole); err != dos_ok || !whole) return err;
    }
    if (bytes.size() >= block_size) {
        kept_status_forget();
        const int err = write_host(f.host_fd, bytes, written);
        file_changed(f);
        return err;
    }
    // The bytes first, then their count: a signal between the two writes
    // what was gathered before.
    const std::size_t length = gathered_length;
    std::memcpy(gathered + length, bytes.data(), bytes.size());
    gathered_fd = f.host_fd;
    pending_handle = handle;
    gathered_length = length + bytes.size();
    written = bytes.size();
    return dos_ok;
}

} // namespace

void dos_flush_all() {
    flush_pending();
}

void dos_flush_at_signal() {
    const std::size_t length = gathered_length;
    const int fd = gathered_fd;
    if (pending_handle < 0 || length == 0 || fd < 0) return;
    pending_handle = -1;
    gathered_length = 0;
    // write_host makes only write calls: safe in a signal handler.
    std::size_t written = 0;
    (void)write_host(fd, std::string_view(gathered, length), written);
}

int dos_commit(int handle) {
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    settle(*f);
    bool stopped_short = false;
    const int err = take_held(*f, stopped_short);
    return err != dos_ok ? err : stopped_short ? dos_err_disk_full : dos_ok;
}

int dos_open(std::string_view path, dos_access access, dos_mode mode, int& handle) {
    measured.known = false;
    flush_pending(); // the file's status as written
    host_resolution where;
    if (int err = dos_resolve(path, where)) return err;
    if (access == dos_access::read && where.exists)
        measured = {true, std::string(path), where.st, where.birth};
    if (dos_has_wildcard(where.name)) return dos_err_path_not_found;
    if (!where.exists) return dos_err_file_not_found;
    if (!dos_file_kind(where.st.st_mode)) return dos_err_access_denied;
    // A handle that reads takes data from a file. A device gives no data
    // that ends (/dev/zero) or gives the user's typing (/dev/tty): it is
    // refused as any file that cannot be used. Written, a device is a
    // destination as DOS had them (/dev/null, /dev/full).
    if (access != dos_access::write && !S_ISREG(where.st.st_mode)) return dos_err_access_denied;
    if (access != dos_access::read && read_only_file(where)) return dos_err_access_denied;
    if (access == dos_access::read) return take_deferred_handle(where, path, mode, handle);
    return take_handle(where.dir.fd, where.name, open_flags(access), access, mode,
                       host_call::lookup, handle);
}

int dos_create(std::string_view path, dos_mode mode, int& handle) {
    measured.known = false; // the program changes the file itself
    flush_pending();        // the file's status as written
    host_resolution where;
    if (int err = dos_resolve(path, where)) return err;
    if (where.name.empty() || dos_has_wildcard(where.name)) return dos_err_path_not_found;
    if (where.exists && !dos_file_kind(where.st.st_mode)) return dos_err_access_denied;
    if (read_only_file(where)) return dos_err_access_denied;
    const auto in_place = [&] {
        const int err =
            take_handle(where.dir.fd, where.name, create_flags(where, O_RDWR | O_CREAT | O_TRUNC),
                        dos_access::read_write, mode, host_call::create, handle);
        if (err == dos_ok) file_changed(handles()[handle]); // truncated under other handles too
        return err;
    };
    // A device is written as itself; so is a file of the user's in a
    // directory where the user may make no new file.
    if (where.exists && S_ISCHR(where.st.st_mode)) return in_place();
    const int err = take_replacing_handle(where, mode, handle);
    return err == dos_err_access_denied && where.exists ? in_place() : err;
}

int dos_open_or_create(std::string_view path, dos_mode mode, int& handle, dos_name_lookup lookup) {
    measured.known = false; // the program changes the file itself
    flush_pending();        // the file's status as written
    host_resolution where;
    if (lookup == dos_name_lookup::listed_absent) {
        // No spelling of the name was listed: the file is made at once. A
        // name there after all (made since) is opened as below.
        if (int err = dos_resolve(path, where, last_look::none)) return err;
        if (where.name.empty() || dos_has_wildcard(where.name)) return dos_err_path_not_found;
        const int made =
            take_handle(where.dir.fd, where.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW,
                        dos_access::read_write, mode, host_call::create, handle);
        if (made != dos_err_file_exists) return made;
    }
    const last_look look = lookup == dos_name_lookup::listed_absent ? last_look::own_spelling
                                                                    : last_look::any_spelling;
    if (int err = dos_resolve(path, where, look)) return err;
    if (where.name.empty() || dos_has_wildcard(where.name)) return dos_err_path_not_found;
    if (where.exists && !dos_file_kind(where.st.st_mode)) return dos_err_access_denied;
    if (read_only_file(where)) return dos_err_access_denied;
    return take_handle(where.dir.fd, where.name, create_flags(where, O_RDWR | O_CREAT),
                       dos_access::read_write, mode, host_call::create, handle);
}

int dos_read(int handle, std::span<char> buffer, std::size_t& done) {
    done = 0;
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    if (!can_read(*f)) return dos_err_access_denied;
    // What was written comes before what is read: the file's own gathered
    // bytes, and on standard input anything the user is to see first.
    if (handle == dos_stdin)
        flush_pending();
    else
        settle(*f);
    if (int err = ensure_open(*f)) return err;
    return f->mode == dos_mode::text ? read_text(*f, buffer, done) : read_binary(*f, buffer, done);
}

int dos_write(int handle, std::string_view data, std::size_t& done) {
    done = 0;
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    if (!can_write(*f)) return dos_err_access_denied;

    std::string translated;
    std::string_view bytes = data;
    if (f->mode == dos_mode::text) {
        translated.reserve(data.size() + data.size() / 8);
        for (char c : data) {
            if (c == '\n') translated += '\r';
            translated += c;
        }
        bytes = translated;
    }
    // Bytes another handle gathered come before these.
    if (pending_handle >= 0 && pending_handle != handle) flush_pending();
    if (handle == dos_stderr && stderr_sink) {
        stderr_sink(bytes.data(), bytes.size());
        done = data.size();
        return dos_ok;
    }
    // A gathered write that failed is told by the next write: nothing of
    // this one is written (a full disk is its short count).
    bool stopped_short = false;
    if (int err = take_held(*f, stopped_short); err != dos_ok || stopped_short) return err;
    // Writing follows reading at the position the caller has seen.
    if (f->ahead_left() > 0) {
        ::lseek(f->host_fd, -static_cast<off_t>(f->ahead_left()), SEEK_CUR);
        f->drop_ahead();
    }
    if (handle == dos_stdout) decide_stdout_gathering(*f);
    std::size_t written = 0;
    int err = dos_ok;
    if (f->gathers) {
        err = write_gathering(handle, *f, bytes, written);
    } else {
        kept_status_forget();
        err = write_host(f->host_fd, bytes, written);
        file_changed(*f);
    }
    if (err != dos_ok || written < bytes.size()) f->replacement.spoiled = true;
    if (f->mode == dos_mode::text) {
        // Count the caller's bytes whose whole translation reached the host.
        std::size_t taken = 0;
        for (char c : data) {
            std::size_t size = c == '\n' ? 2 : 1;
            if (taken + size > written) break;
            taken += size;
            ++done;
        }
    } else {
        done = written;
    }
    return err;
}

int dos_close(int handle) {
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    settle(*f);
    bool stopped_short = false;
    int err = take_held(*f, stopped_short);
    if (err == dos_ok && stopped_short) err = dos_err_disk_full;
    if (err != dos_ok) f->replacement.spoiled = true; // a gathered write failed
    if (f->replacement.pending()) {
        kept_status_forget();
        const int finished = replacement_finish(f->replacement, f->owned);
        if (err == dos_ok) err = finished;
    } else if (f->owned.reset() != 0 && err == dos_ok) {
        err = dos_error_from_errno(errno, host_call::write);
    }
    f->open = false;
    f->host_fd = -1;
    f->deferred = false;
    f->path.clear();
    f->drop_ahead();
    return err;
}

void dos_close_all(int from_handle) {
    flush_pending(); // the program is ending: every gathered byte goes out
    for (int h = from_handle < 0 ? 0 : from_handle; h < dos_handle_count; ++h)
        if (open_file* f = lookup(h)) {
            // A file still being written at the end is not finished: the
            // old one stays.
            replacement_abandon(f->replacement);
            (void)dos_close(h); // everything goes: no caller to tell
        }
}

// Whether the entry's own status `st` is that of the file measured: the
// same regular file (device, inode, birth) of the same length, with no
// change since.
bool is_measured(const struct stat& st, const file_birth& birth) {
    const struct stat& m = measured.st;
    return S_ISREG(st.st_mode) && st.st_dev == m.st_dev && st.st_ino == m.st_ino &&
           birth == measured.birth && st.st_size == m.st_size &&
           st.st_ctim.tv_sec == m.st_ctim.tv_sec && st.st_ctim.tv_nsec == m.st_ctim.tv_nsec;
}

int dos_delete(std::string_view path) {
    const bool was_measured = measured.known && measured.path == path;
    measured.known = false;
    flush_pending(); // the file's status as written
    host_resolution where;
    if (int err = dos_resolve(path, where)) return err;
    if (dos_has_wildcard(where.name)) return dos_err_path_not_found;
    if (!where.exists) return dos_err_file_not_found;
    kept_status_forget();
    // Only a regular file is deleted, found without following a link: the
    // entry's own status, read now from the host (nothing kept), right
    // before the unlink. A name just measured must still lead to the very
    // file measured, else that file is not there to delete.
    struct stat st;
    file_birth birth;
    if (host_status(where.dir.fd, where.name.c_str(), AT_SYMLINK_NOFOLLOW, st, birth) != 0)
        return dos_error_from_errno(errno, host_call::lookup);
    if (was_measured && !is_measured(st, birth)) return dos_err_file_not_found;
    if (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR)) return dos_err_access_denied;
    if (::unlinkat(where.dir.fd, where.name.c_str(), 0) != 0)
        return dos_error_from_errno(errno, host_call::lookup);
    return dos_ok;
}

int dos_file_length(int handle, std::uint32_t& length) {
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    settle(*f);
    struct stat st;
    if (f->deferred)
        st.st_size = f->size;
    else if (::fstat(f->host_fd, &st) != 0)
        return dos_error_from_errno(errno, host_call::read);
    length = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(st.st_size);
    return dos_ok;
}

int dos_seek(int handle, std::int64_t offset, dos_origin origin, std::uint32_t& position) {
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    settle(*f);
    if (int err = ensure_open(*f)) return err;
    int whence = origin == dos_origin::start     ? SEEK_SET
                 : origin == dos_origin::current ? SEEK_CUR
                                                 : SEEK_END;
    if (origin == dos_origin::current) offset -= static_cast<std::int64_t>(f->ahead_left());
    off_t at = ::lseek(f->host_fd, static_cast<off_t>(offset), whence);
    if (at < 0)
        return errno == EINVAL ? dos_err_seek : dos_error_from_errno(errno, host_call::read);
    f->drop_ahead();
    position = at > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<std::uint32_t>(at);
    return dos_ok;
}

int dos_eof(int handle, bool& at_end) {
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    settle(*f);
    if (int err = ensure_open(*f)) return err;
    if (f->end_mark) {
        at_end = true;
    } else if (f->ahead_left() > 0) {
        at_end = f->mode == dos_mode::text && f->ahead[f->ahead_pos] == ctrl_z;
    } else {
        struct stat st;
        off_t at = ::lseek(f->host_fd, 0, SEEK_CUR);
        // A terminal or pipe has no length: more may come.
        at_end =
            at >= 0 && ::fstat(f->host_fd, &st) == 0 && S_ISREG(st.st_mode) && at >= st.st_size;
    }
    return dos_ok;
}

int dos_set_mode(int handle, dos_mode mode) {
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    f->mode = mode;
    if (mode == dos_mode::binary) f->end_mark = false;
    return dos_ok;
}

int dos_stdout_binary() {
    return dos_set_mode(dos_stdout, dos_mode::binary);
}

int dos_stderr_write(std::string_view text) {
    std::size_t done = 0;
    return dos_write(dos_stderr, text, done);
}

void dos_set_stderr_sink(void (*sink)(const char* data, std::size_t len)) {
    stderr_sink = sink;
    if (!sink && !held_notices.empty()) {
        [[maybe_unused]] const int ignored = dos_stderr_write(held_notices);
        held_notices.clear();
    }
}

void dos_stderr_notice(std::string_view text) {
    if (stderr_sink) {
        held_notices += text;
        return;
    }
    [[maybe_unused]] const int ignored = dos_stderr_write(text);
}

int dos_device_info(int handle, std::uint16_t& info) {
    info = 0;
    open_file* f = lookup(handle);
    if (!f) return dos_err_invalid_handle;
    if (f->deferred) return dos_ok; // a file, found so at its open
    struct stat st;
    if (::fstat(f->host_fd, &st) != 0) return dos_error_from_errno(errno, host_call::lookup);
    if (S_ISCHR(st.st_mode)) {
        info = dos_device_char;
        if (::isatty(f->host_fd)) info |= dos_device_console_in | dos_device_console_out;
    }
    return dos_ok;
}
