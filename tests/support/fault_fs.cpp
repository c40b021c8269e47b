// A file server that fails when told to: a FUSE file system of the tests'
// own that passes every call through to a backing directory, except those
// that its control file names, which it answers with a chosen host error.
//
//   fault_fs BACKING CONTROL [FUSE OPTIONS] MOUNTPOINT
//
// The control file is read at every call. Empty or missing: nothing fails.
// Otherwise it holds "ERRNO CALLS [AFTER]": the error number to answer with,
// the calls that fail (letters: a status, d opening a directory, n reading
// a directory, o opening or creating a file, r reading, w writing, c
// closing, u removing, or * for every call) and, for n, how many entries a
// directory listing gives before its reading fails (0 when left out).
// Two more letters play a client whose server is lost part way: m, a
// rename over a file takes that file away and then fails (a client that
// renames in two steps), and e, a read gives no bytes, as at the file's
// end (the error number only turns them on).
#define FUSE_USE_VERSION 31

#include <fuse3/fuse.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

int backing = -1; // the backing directory
std::string control_path;

struct fault {
    int error = 0;
    std::string calls;
    long after = 0;
};

fault current_fault() {
    fault f;
    FILE* in = std::fopen(control_path.c_str(), "r");
    if (!in) return f;
    char calls[32] = {};
    if (std::fscanf(in, "%d %31s %ld", &f.error, calls, &f.after) < 2) f.error = 0;
    f.calls = calls;
    std::fclose(in);
    return f;
}

// The error for a call of kind `call`, 0 when it is to go through.
int failing(char call) {
    const fault f = current_fault();
    if (f.error == 0) return 0;
    return f.calls.find(call) != std::string::npos || f.calls == "*" ? f.error : 0;
}

// The path below the backing directory: "." for the root.
std::string rel(const char* path) {
    while (*path == '/')
        ++path;
    return *path ? std::string(path) : std::string(".");
}

int result(int r) {
    return r < 0 ? -errno : r;
}

int fs_getattr(const char* path, struct stat* st, fuse_file_info*) {
    if (int e = failing('a')) return -e;
    return result(::fstatat(backing, rel(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int fs_readlink(const char* path, char* buffer, size_t size) {
    if (int e = failing('a')) return -e;
    ssize_t n = ::readlinkat(backing, rel(path).c_str(), buffer, size - 1);
    if (n < 0) return -errno;
    buffer[n] = '\0';
    return 0;
}

int fs_opendir(const char* path, fuse_file_info* fi) {
    if (int e = failing('d')) return -e;
    int fd = ::openat(backing, rel(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return -errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return -errno;
    }
    fi->fh = reinterpret_cast<std::uint64_t>(dir);
    return 0;
}

// Entries are given with their numbers as offsets, so a listing is read in
// as many calls as the kernel asks for and can fail after the `after`-th.
int fs_readdir(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info* fi,
               fuse_readdir_flags) {
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    const fault f = current_fault();
    const bool fails = f.error != 0 && (f.calls.find('n') != std::string::npos || f.calls == "*");
    if (fails && offset >= f.after) return -f.error;
    ::rewinddir(dir);
    off_t index = 0;
    while (dirent* entry = ::readdir(dir)) {
        ++index;
        if (index <= offset) continue;
        if (fails && index > f.after) break; // the next call fails
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &st, index, static_cast<fuse_fill_dir_flags>(0))) break;
    }
    return 0;
}

int fs_releasedir(const char*, fuse_file_info* fi) {
    ::closedir(reinterpret_cast<DIR*>(fi->fh));
    return 0;
}

int fs_open(const char* path, fuse_file_info* fi) {
    if (int e = failing('o')) return -e;
    int fd = ::openat(backing, rel(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = static_cast<std::uint64_t>(fd);
    fi->direct_io = 1; // every read and write reaches this file system
    return 0;
}

int fs_create(const char* path, mode_t mode, fuse_file_info* fi) {
    if (int e = failing('o')) return -e;
    int fd = ::openat(backing, rel(path).c_str(), fi->flags | O_CREAT, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<std::uint64_t>(fd);
    fi->direct_io = 1;
    return 0;
}

int fs_read(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* fi) {
    if (int e = failing('r')) return -e;
    if (failing('e')) return 0;
    return result(static_cast<int>(::pread(static_cast<int>(fi->fh), buffer, size, offset)));
}

int fs_write(const char*, const char* data, size_t size, off_t offset, fuse_file_info* fi) {
    if (int e = failing('w')) return -e;
    return result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), data, size, offset)));
}

int fs_flush(const char*, fuse_file_info*) {
    if (int e = failing('c')) return -e;
    return 0;
}

int fs_release(const char*, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));
    return 0;
}

int fs_truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (int e = failing('w')) return -e;
    if (fi) return result(::ftruncate(static_cast<int>(fi->fh), size));
    int fd = ::openat(backing, rel(path).c_str(), O_WRONLY);
    if (fd < 0) return -errno;
    int r = result(::ftruncate(fd, size));
    ::close(fd);
    return r;
}

int fs_unlink(const char* path) {
    if (int e = failing('u')) return -e;
    return result(::unlinkat(backing, rel(path).c_str(), 0));
}

int fs_mkdir(const char* path, mode_t mode) {
    if (int e = failing('o')) return -e;
    return result(::mkdirat(backing, rel(path).c_str(), mode));
}

int fs_rmdir(const char* path) {
    if (int e = failing('u')) return -e;
    return result(::unlinkat(backing, rel(path).c_str(), AT_REMOVEDIR));
}

int fs_rename(const char* from, const char* to, unsigned int flags) {
    if (int e = failing('w')) return -e;
    if (flags != 0) return -EINVAL;
    if (int e = failing('m')) {
        ::unlinkat(backing, rel(to).c_str(), 0);
        return -e;
    }
    return result(::renameat(backing, rel(from).c_str(), backing, rel(to).c_str()));
}

int fs_chmod(const char* path, mode_t mode, fuse_file_info*) {
    return result(::fchmodat(backing, rel(path).c_str(), mode, 0));
}

int fs_utimens(const char* path, const struct timespec tv[2], fuse_file_info*) {
    return result(::utimensat(backing, rel(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int fs_statfs(const char*, struct statvfs* st) {
    if (int e = failing('a')) return -e;
    return result(::fstatvfs(backing, st));
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s BACKING CONTROL [FUSE OPTIONS] MOUNTPOINT\n", argv[0]);
        return 2;
    }
    backing = ::open(argv[1], O_RDONLY | O_DIRECTORY);
    if (backing < 0) {
        std::perror(argv[1]);
        return 2;
    }
    control_path = argv[2];
    static fuse_operations ops{};
    ops.getattr = fs_getattr;
    ops.readlink = fs_readlink;
    ops.opendir = fs_opendir;
    ops.readdir = fs_readdir;
    ops.releasedir = fs_releasedir;
    ops.open = fs_open;
    ops.create = fs_create;
    ops.read = fs_read;
    ops.write = fs_write;
    ops.flush = fs_flush;
    ops.release = fs_release;
    ops.truncate = fs_truncate;
    ops.unlink = fs_unlink;
    ops.mkdir = fs_mkdir;
    ops.rmdir = fs_rmdir;
    ops.rename = fs_rename;
    ops.chmod = fs_chmod;
    ops.utimens = fs_utimens;
    ops.statfs = fs_statfs;
    // argv[0], then the FUSE options and the mount point.
    argv[2] = argv[0];
    return fuse_main(argc - 2, argv + 2, &ops, nullptr);
}
