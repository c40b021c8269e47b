// A failing file server for one test: the tests' own FUSE file system
// (fault_fs.cpp) mounted in a fresh temporary directory over a backing
// directory there, told through its control file which calls to answer with
// which host error. The mount goes with the fixture (unmounted, its process
// reaped); `auto_unmount` takes it away even when the test dies.
//
// Where FUSE cannot be used here (no /dev/fuse, no fusermount3, the file
// system not built, the mount refused), `usable()` is false and `why()` says
// why: the test skips with that reason, or fails where CI is set.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace testing_support {

class fault_fs {
  public:
    explicit fault_fs(const temp_dir& tmp)
        : backing_(tmp.mkdir("backing").string()), mount_(tmp.mkdir("mnt").string()),
          control_(tmp.str() + "/fault-control"), log_(tmp.str() + "/fault-fs.log") {
        heal();
        const std::string program = KVX_FAULT_FS;
        if (program.empty()) {
            why_ = "fuse3 was not found when the tests were built";
            return;
        }
        if (::access("/dev/fuse", R_OK | W_OK) != 0) {
            why_ = "/dev/fuse is missing or not usable";
            return;
        }
        if (::access("/usr/bin/fusermount3", X_OK) != 0 &&
            ::access("/bin/fusermount3", X_OK) != 0) {
            why_ = "fusermount3 is missing";
            return;
        }
        struct stat before {};
        ::stat(mount_.c_str(), &before);
        dev_ = before.st_dev;
        pid_ = ::fork();
        if (pid_ == 0) {
            // Its messages (and those of fusermount3's unmount helper, which
            // says "not mounted" when the file system unmounted itself) go
            // to a log, read back when the mount fails.
            const int null = ::open("/dev/null", O_RDWR);
            const int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(null, 1);
            if (log >= 0) ::dup2(log, 2);
            ::execl(program.c_str(), program.c_str(), backing_.c_str(), control_.c_str(), "-f",
                    "-s", "-o",
                    "auto_unmount,attr_timeout=0,entry_timeout=0,negative_timeout=0,"
                    "fsname=kvxfault",
                    mount_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Mounted once the mount point is another file system's root.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < give_up) {
            if (still_mounted()) {
                mounted_ = true;
                return;
            }
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                std::ifstream in(log_);
                const std::string said(std::istreambuf_iterator<char>(in), {});
                why_ = "the FUSE mount was refused here: " + said;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        why_ = "the FUSE mount did not come up within 10 s";
    }
    fault_fs(const fault_fs&) = delete;
    fault_fs& operator=(const fault_fs&) = delete;
    ~fault_fs() {
        heal();
        if (pid_ > 0) {
            // The file system unmounts itself and ends on TERM.
            ::kill(pid_, SIGTERM);
            int status = 0;
            const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > give_up) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        // auto_unmount's helper takes the mount away once the file system
        // has gone; a moment is given to it.
        for (int i = 0; i < 200 && mounted_ && still_mounted(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (mounted_ && still_mounted()) {
            // Where it has not, the mount is taken away here.
            const pid_t unmount = ::fork();
            if (unmount == 0) {
                const int null = ::open("/dev/null", O_RDWR);
                ::dup2(null, 2);
                ::execlp("fusermount3", "fusermount3", "-u", "-z", mount_.c_str(),
                         static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (unmount > 0) ::waitpid(unmount, nullptr, 0);
        }
    }

    bool usable() const { return mounted_; }
    const std::string& why() const { return why_; }
    // Whether the test must fail instead of skipping when unusable.
    static bool required() {
        const char* ci = std::getenv("CI");
        return ci && *ci;
    }

    // The host directory the programs see, and the one behind it.
    const std::string& mount() const { return mount_; }
    const std::string& backing() const { return backing_; }

    // From now on, the calls named (letters of fault_fs.cpp) fail with `err`;
    // a directory listing gives `after` entries first.
    void fail(int err, const std::string& calls, int after = 0) const {
        std::ofstream(control_, std::ios::trunc) << err << ' ' << calls << ' ' << after << '\n';
    }
    // Every call goes through again.
    void heal() const { std::ofstream(control_, std::ios::trunc); }

  private:
    std::string backing_, mount_, control_, log_;
    pid_t pid_ = -1;
    dev_t dev_ = 0; // the device of the mount point before the mount

    bool still_mounted() const {
        struct stat now {};
        return ::stat(mount_.c_str(), &now) == 0 && now.st_dev != dev_;
    }
    bool mounted_ = false;
    std::string why_;
};

} // namespace testing_support

// Skips the test (or fails it under CI) when the fault file system cannot run.
#define KVX_REQUIRE_FAULT_FS(fs)                                                                   \
    do {                                                                                           \
        if (!(fs).usable()) {                                                                      \
            if (testing_support::fault_fs::required())                                             \
                FAIL() << "CI is set, but the fault file system cannot run: " << (fs).why();       \
            GTEST_SKIP() << "no fault file system: " << (fs).why();                                \
        }                                                                                          \
    } while (0)
