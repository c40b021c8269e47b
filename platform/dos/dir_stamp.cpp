#include "platform/dos/dir_stamp.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <ctime>

#include "platform/dos/wildcard.h"

namespace {

// How old a ctime must be, in seconds, before a later change is sure to set
// another one: FAT keeps times to two seconds; one more for the coarse clock.
constexpr std::time_t settled_seconds = 3;

constexpr unsigned long f2fs_magic = 0xF2F52010;

std::int64_t clock_ahead = 0;

// The local file systems whose rules are known: each keeps a directory's
// ctime, and fills a directory reader's block as far as entries remain.
bool known_type(long type) {
    switch (static_cast<unsigned long>(type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case f2fs_magic: return true;
    default: return false;
    }
}

// Whether the file system of `fd` (device `dev`) is one of those.
// Asked once a device: a walk stays on a few.
bool device_is_known(int fd, dev_t dev) {
    struct known {
        dev_t dev;
        bool known;
    };
    static known seen[8];
    static std::size_t count = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (seen[i].dev == dev) return seen[i].known;
    struct statfs fs;
    const bool known = ::fstatfs(fd, &fs) == 0 && known_type(fs.f_type);
    seen[count % 8] = {dev, known};
    if (count < 8) ++count;
    return known;
}

} // namespace

dir_stamp dir_stamp_of(int fd, const struct stat& st) {
    dir_stamp stamp;
    struct timespec now;
    // The coarse clock is a few ms behind at most: well inside the margin.
    if (::clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0) return stamp;
    stamp.ctime = st.st_ctim;
    stamp.proves = st.st_ctim.tv_sec + settled_seconds < now.tv_sec + clock_ahead &&
                   device_is_known(fd, st.st_dev);
    return stamp;
}

bool dir_stamp_holds(int fd, const dir_stamp& stamp) {
    struct stat st;
    return stamp.proves && ::fstat(fd, &st) == 0 && st.st_ctim.tv_sec == stamp.ctime.tv_sec &&
           st.st_ctim.tv_nsec == stamp.ctime.tv_nsec;
}

bool dir_reads_whole(int fd, dev_t dev) {
    return device_is_known(fd, dev);
}

void dir_stamp_clock_ahead(std::int64_t seconds) {
    clock_ahead = seconds;
}

void dir_name_set::add(std::string_view name) {
    const std::uint64_t key = dos_name_key(name);
    for (unsigned shift : {0u, 16u}) {
        const std::uint64_t bit = (key >> shift) % (bits.size() * 64);
        bits[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}

bool dir_name_set::may_hold(std::string_view name) const {
    const std::uint64_t key = dos_name_key(name);
    for (unsigned shift : {0u, 16u}) {
        const std::uint64_t bit = (key >> shift) % (bits.size() * 64);
        if (!(bits[bit / 64] & (std::uint64_t{1} << (bit % 64)))) return false;
    }
    return true;
}
