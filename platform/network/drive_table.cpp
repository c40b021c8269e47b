#include "platform/network/drive_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <tuple>

#include "platform/ascii.h"
#include "platform/dos/replace.h"
#include "platform/dos/roots.h"
#include "platform/dos/unique_fd.h"
#include "platform/host_clock.h"

namespace {

// One line of the table file as it stands, with its line feed (if any), and
// what it means.
struct table_line {
    std::string raw;
    enum class kind : unsigned char { comment, mapping, malformed } what = kind::comment;
    drive_mapping mapping{};
};

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

char letter_upper(char c) {
    return ascii_is_letter(c) ? ascii_upper(c) : '\0';
}

table_line parse_line(std::string raw) {
    table_line line;
    std::string_view text = raw;
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    text = trim(text);
    if (text.empty() || text.front() == '#') {
        line.what = table_line::kind::comment;
    } else if (text.size() >= 2 && letter_upper(text[0]) && text[1] == ':' &&
               dos_drive_target_valid(trim(text.substr(2)))) {
        line.what = table_line::kind::mapping;
        line.mapping = {letter_upper(text[0]), std::string(trim(text.substr(2)))};
    } else {
        line.what = table_line::kind::malformed;
    }
    line.raw = std::move(raw);
    return line;
}

enum class read_result : unsigned char { ok, missing, failed };

// The file's content and the status of what was read. The open does not
// wait: a FIFO or device put where the table belongs is no table.
read_result read_file(const std::string& path, std::string& content, struct stat& st) {
    if (path.empty()) return read_result::missing;
    unique_fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd) return errno == ENOENT ? read_result::missing : read_result::failed;
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return read_result::failed;
    content.clear();
    std::array<char, 4096> chunk;
    for (;;) {
        ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return read_result::failed;
        if (n == 0) return read_result::ok;
        content.append(chunk.data(), static_cast<std::size_t>(n));
    }
}

// The table's lines; false when one of them is malformed.
[[nodiscard]] bool parse_table(const std::string& content, std::vector<table_line>& lines) {
    std::size_t pos = 0;
    while (pos < content.size()) {
        auto end = content.find('\n', pos);
        end = end == std::string::npos ? content.size() : end + 1;
        lines.push_back(parse_line(content.substr(pos, end - pos)));
        if (lines.back().what == table_line::kind::malformed) return false;
        pos = end;
    }
    return true;
}

std::string parent_dir(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates `dir` and the directories above it (private to the user, as
// the state directory should be).
[[nodiscard]] bool make_dirs(const std::string& dir) {
    struct stat st;
    if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (dir != "/" && dir != "." && !make_dirs(parent_dir(dir))) return false;
    return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

[[nodiscard]] bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string base_name(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// While a new table is written and put in place, the signals that end a
// program wait: a program interrupted there leaves no new file behind
// (only SIGKILL cannot wait; remove_stale_new_files takes what it leaves).
class end_signals_held {
  public:
    end_signals_held() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGXFSZ})
            sigaddset(&held, sig);
        ::pthread_sigmask(SIG_BLOCK, &held, &before_);
    }
    ~end_signals_held() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    end_signals_held(const end_signals_held&) = delete;
    end_signals_held& operator=(const end_signals_held&) = delete;

  private:
    sigset_t before_;
};

// The names in `dir` of new tables that changes of the table named `name`
// made (new_file_beside's form); empty when the directory cannot be read.
std::vector<std::string> new_tables_beside(int dir, const std::string& name) {
    std::vector<std::string> found;
    const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return found;
    DIR* entries = ::fdopendir(listing);
    if (!entries) {
        ::close(listing);
        return found;
    }
    while (const dirent* entry = ::readdir(entries))
        if (is_replacement_name(entry->d_name, "", name)) found.emplace_back(entry->d_name);
    ::closedir(entries);
    return found;
}

// Whether `name` in `dir` is a plain file (a link is not followed): what a
// change makes beside the table is nothing else.
bool plain_file(int dir, const std::string& name) {
    struct stat st;
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Removes the new tables that changes which died left in `dir` (the
// directory of the table named `name`). Called under the table's lock: no
// other change is in progress, so every such file is a leftover.
void remove_stale_new_files(int dir, const std::string& name) {
    for (const std::string& left : new_tables_beside(dir, name))
        if (plain_file(dir, left)) ::unlinkat(dir, left.c_str(), 0);
}

// Puts back the table `name` of directory `dir` that a change lost part way
// (its rename took the old table away, then failed: see replace_file): of
// the new tables left beside it, the newest that holds a whole table becomes
// the table. Called under the table's lock with the table missing; false
// when there is none to take in, or it cannot be put in place.
bool take_in_lost_table(int dir, const std::string& dir_path, const std::string& name) {
    std::string newest;
    struct timespec newest_time {};
    for (const std::string& left : new_tables_beside(dir, name)) {
        std::string content;
        struct stat st;
        std::vector<table_line> lines;
        // A change that died while writing leaves its file empty (the table
        // is written in one piece): that is no table to take in.
        if (!plain_file(dir, left) ||
            read_file(dir_path + "/" + left, content, st) != read_result::ok || content.empty() ||
            !parse_table(content, lines))
            continue;
        const struct timespec& made = st.st_mtim;
        if (newest.empty() || std::tie(made.tv_sec, made.tv_nsec) >
                                  std::tie(newest_time.tv_sec, newest_time.tv_nsec)) {
            newest = left;
            newest_time = made;
        }
    }
    return !newest.empty() && rename_settling(dir, newest.c_str(), dir, name.c_str()) == 0;
}

// Writes `content` over the table `name` of directory `dir` in its own file.
// Blank lines, which are comments, pad it to the old table's length first
// and are cut off afterwards, so that a reader finds the old table or the
// new one, each whole, and never a table without its last lines.
[[nodiscard]] bool write_in_place(int dir, const std::string& name, const std::string& content) {
    unique_fd fd(::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st;
    if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::string padded = content;
    if (static_cast<std::size_t>(st.st_size) > padded.size())
        padded.append(static_cast<std::size_t>(st.st_size) - padded.size(), '\n');
    // A new open writes from the start of the file.
    if (!write_all(fd.get(), padded)) return false;
    if (padded.size() != content.size() &&
        ::ftruncate(fd.get(), static_cast<off_t>(content.size())) != 0)
        return false;
    return fd.reset() == 0;
}

// Writes `content` to a new file beside `path` and renames it over `path`.
// A file server that goes on refusing the rename (Samba, while another
// program holds the table open) gets the new table written into the old
// file instead, under the same lock.
[[nodiscard]] bool replace_file(const std::string& path, const std::string& content, mode_t mode) {
    const std::string name = base_name(path);
    unique_fd dir(::open(parent_dir(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir) return false;
    remove_stale_new_files(dir.get(), name);
    end_signals_held held;
    std::string temp;
    unique_fd fd(new_file_beside(dir.get(), "", name, 0600, temp));
    if (!fd) return false;
    bool ok =
        write_all(fd.get(), content) && ::fchmod(fd.get(), mode) == 0 && ::fsync(fd.get()) == 0;
    ok = fd.reset() == 0 && ok;
    if (ok && rename_settling(dir.get(), temp.c_str(), dir.get(), name.c_str()) != 0) {
        const bool refused = errno == EBUSY || errno == ETXTBSY;
        // A rename that took the old table away before it failed leaves the
        // new one beside it, for the next change to take in.
        if (!refused && rename_left_no_target(dir.get(), name.c_str())) return false;
        ok = refused && write_in_place(dir.get(), name, content);
        ::unlinkat(dir.get(), temp.c_str(), 0);
        return ok;
    }
    if (!ok) ::unlinkat(dir.get(), temp.c_str(), 0);
    return ok;
}

// The mappings in letter order, one per letter (the last line counts).
std::vector<drive_mapping> mappings_of(const std::vector<table_line>& lines) {
    std::array<const std::string*, 26> by_letter{};
    for (const auto& line : lines)
        if (line.what == table_line::kind::mapping)
            by_letter[static_cast<std::size_t>(line.mapping.letter - 'A')] = &line.mapping.target;
    std::vector<drive_mapping> table;
    for (std::size_t i = 0; i < by_letter.size(); ++i)
        if (by_letter[i]) table.push_back({static_cast<char>('A' + i), *by_letter[i]});
    return table;
}

// The table as last read and the status of the file it came from. Path
// resolution asks for a drive's target at every call on a drive path, so
// the file is parsed again only when its name, device, inode, size or time
// of change differ. A file changed less than `racy_seconds` before it was
// read is read again at the next call: an edit in place within the same
// tick of the file system's clock, keeping the size, changes none of these.
struct table_cache {
    bool valid = false;
    std::string path;
    struct stat st {};
    std::vector<drive_mapping> table;
    std::string known_missing;   // the table found missing after a wait, until it is seen
    bool unusable_known = false; // the file below was found unusable after a wait
    struct stat unusable_st {};
};
constexpr std::time_t racy_seconds = 2;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// A table found missing may be in the middle of a change: over a file
// server a rename can reach the server as the removal of the old file and,
// a few milliseconds later, the rename. So a table that was there (this
// program read it, or a change has locked it: its lock file is there) is
// looked for once more after `missing_settle_ms` before it counts as missing;
// and once found missing it is not waited for again until it has been
// seen.
constexpr int missing_settle_ms = 50;

// Whether a change has locked the table at `path` (where its links lead):
// its lock file is there.
bool lock_file_there(const std::string& path) {
    std::string target;
    struct stat lock;
    return follow_links(path, target) && ::stat((target + ".lock").c_str(), &lock) == 0;
}

bool may_be_in_change(const std::string& path, table_cache& cache) {
    if (cache.known_missing == path) return false;
    cache.known_missing = path;
    return cache.path == path || lock_file_there(path);
}

// The table's status and content; `missing` when it is not there after
// the wait above.
//
// A table whose status is there but that cannot be opened (a file server
// that keeps another program's change of it to itself for a moment: Samba
// while the new table is written into the old file) is looked for again,
// up to `busy_looks` times.
constexpr int busy_looks = 10;

read_result settled_read(const std::string& path, table_cache& cache, struct stat& st,
                         std::string& content, bool& unchanged) {
    int waits = 0;
    for (bool in_change = false;; ++waits) {
        read_result result = read_result::failed;
        bool busy = false;
        if (::stat(path.c_str(), &st) != 0) {
            result = errno == ENOENT ? read_result::missing : read_result::failed;
        } else if (cache.valid && cache.path == path && same_file(cache.st, st)) {
            unchanged = true;
            return read_result::ok;
        } else {
            result = read_file(path, content, st);
            busy = result == read_result::missing;
        }
        if (result != read_result::missing) return result;
        if (waits == 0) in_change = may_be_in_change(path, cache);
        if (!in_change || waits >= (busy ? busy_looks : 1)) return result;
        sleep_ms(missing_settle_ms);
    }
}

// Whether a table that could not be read or parsed may be caught in the
// middle of a change (its lock file is there) and is worth one more look;
// a file found unusable after that look is not waited for again until it
// changes.
bool worth_another_look(const std::string& path, table_cache& cache, const struct stat& st) {
    if (cache.unusable_known && same_file(cache.unusable_st, st)) return false;
    cache.unusable_known = true;
    cache.unusable_st = st;
    return lock_file_there(path);
}

// The current table; nullptr when it cannot be read or parsed.
const std::vector<drive_mapping>* current_table() {
    static table_cache cache;
    static const std::vector<drive_mapping> empty;
    const std::string path = drive_table_path();
    if (path.empty()) return &empty;
    struct stat st {};
    std::string content;
    std::vector<table_line> lines;
    read_result result = read_result::failed;
    for (bool looked_again = false;; looked_again = true) {
        bool unchanged = false;
        result = settled_read(path, cache, st, content, unchanged);
        if (result != read_result::missing) cache.known_missing.clear();
        if (unchanged) return &cache.table;
        cache.valid = false;
        if (result == read_result::missing) return &empty;
        lines.clear();
        if (result == read_result::ok && parse_table(content, lines)) break;
        // A file server can show a table being changed for a moment as
        // one that fails to read, or as a mix of the two tables.
        if (looked_again || !worth_another_look(path, cache, st)) return nullptr;
        sleep_ms(missing_settle_ms);
    }
    cache.unusable_known = false;
    cache.table = mappings_of(lines);
    cache.path = path;
    cache.st = st;
    cache.valid = st.st_mtim.tv_sec < std::time(nullptr) - racy_seconds;
    return &cache.table;
}

} // namespace

std::string drive_table_path() {
    auto set = [](const char* name) -> const char* {
        const char* value = std::getenv(name);
        return value && *value ? value : nullptr;
    };
    if (const char* drives = set("NW_DRIVES")) return drives;
    if (const char* state = set("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/nw/drives";
    const char* home = set("HOME");
    if (!home) {
        const passwd* user = ::getpwuid(::getuid());
        if (!user || !user->pw_dir || !*user->pw_dir) return {};
        home = user->pw_dir;
    }
    return std::string(home) + "/.local/state/nw/drives";
}

std::optional<std::vector<drive_mapping>> drive_table_read() {
    const std::vector<drive_mapping>* table = current_table();
    if (!table) return std::nullopt;
    return *table;
}

std::optional<std::string> drive_table_lookup(char letter) {
    char wanted = letter_upper(letter);
    if (!wanted) return std::nullopt;
    const std::vector<drive_mapping>* table = current_table();
    if (!table) return std::nullopt;
    for (const auto& mapping : *table)
        if (mapping.letter == wanted) return mapping.target;
    return std::nullopt;
}

bool drive_table_update(char letter, std::optional<std::string_view> target) {
    char wanted = letter_upper(letter);
    if (!wanted || (target && !dos_drive_target_valid(trim(*target)))) return false;
    // A table that is a link is changed where the link leads, and locked
    // there, so that the link stays and every program that reads through
    // it sees the change.
    std::string path;
    if (!follow_links(drive_table_path(), path)) return false;
    if (path.empty() || !make_dirs(parent_dir(path))) return false;

    std::string lock_path = path + ".lock";
    unique_fd lock(
        ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600));
    if (!lock) return false;
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) return false;

    std::string content;
    struct stat st;
    auto result = read_file(path, content, st);
    if (result == read_result::missing) {
        const std::string dir_path = parent_dir(path);
        unique_fd dir(::open(dir_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir && take_in_lost_table(dir.get(), dir_path, base_name(path)))
            result = read_file(path, content, st);
    }
    if (result == read_result::failed) return false;
    // Under the lock no other change is in progress: a table that reads
    // shorter or longer than its status says was not read whole, and
    // writing it back would lose its lines.
    if (result == read_result::ok && content.size() != static_cast<std::size_t>(st.st_size))
        return false;
    std::vector<table_line> lines;
    if (result == read_result::ok && !parse_table(content, lines)) return false;

    std::string updated;
    bool placed = false;
    std::string new_line =
        target ? std::string(1, wanted) + ": " + std::string(trim(*target)) + "\n" : "";
    for (auto& line : lines) {
        if (line.what == table_line::kind::mapping && line.mapping.letter == wanted) {
            if (target && !placed) updated += new_line;
            placed = true;
            continue;
        }
        updated += line.raw;
    }
    if (target && !placed) {
        if (!updated.empty() && updated.back() != '\n') updated += '\n';
        updated += new_line;
    }

    const mode_t mode = result == read_result::ok ? st.st_mode & 07777 : 0644;
    return replace_file(path, updated, mode);
}
