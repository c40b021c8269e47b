// A pseudo-terminal standing in for a printer port: a device path under
// /dev/pts that takes what is written to it unchanged (raw mode), and the
// bytes read back from the other side by a thread of the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class pty_port {
  public:
    pty_port() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
        if (const char* name = ::ptsname(master_)) path_ = name;
        termios raw{};
        if (::tcgetattr(master_, &raw) == 0) {
            ::cfmakeraw(&raw);
            ::tcsetattr(master_, TCSANOW, &raw);
        }
        // Held open so that what the printer wrote stays readable after it
        // closes its side.
        slave_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        reader_ = std::thread([this] { read_loop(); });
    }
    pty_port(const pty_port&) = delete;
    pty_port& operator=(const pty_port&) = delete;
    ~pty_port() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        if (slave_ >= 0) ::close(slave_);
        if (master_ >= 0) ::close(master_);
    }

    // The device path; empty when no pseudo-terminal could be opened.
    const std::string& path() const { return path_; }

    // Everything received once at least `size` bytes have arrived (or 5 s
    // have passed) and nothing more came for a tenth of a second.
    std::string received(std::size_t size) {
        using namespace std::chrono_literals;
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        std::size_t seen = 0;
        for (;;) {
            std::this_thread::sleep_for(100ms);
            std::lock_guard lock(mutex_);
            const bool quiet = bytes_.size() == seen;
            seen = bytes_.size();
            if ((seen >= size && quiet) || std::chrono::steady_clock::now() > give_up)
                return bytes_;
        }
    }

  private:
    void read_loop() {
        char buffer[4096];
        while (!stop_) {
            pollfd ready{master_, POLLIN, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            std::lock_guard lock(mutex_);
            bytes_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1;
    int slave_ = -1;
    std::string path_;
    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::string bytes_;
};

} // namespace testing_support
