// A host file descriptor that is closed when its owner goes (platform-internal).
#pragma once

#include "platform/internal.h"

#include <utility>

class unique_fd {
  public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        if (this != &other) (void)reset(std::exchange(other.fd_, -1));
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { (void)reset(); } // a close error has no one to go to here

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }

    // Closes the descriptor held (if any) and takes `fd`. Returns the result
    // of the close, 0 when nothing was held.
    [[nodiscard]] int reset(int fd = -1) {
        const int result = fd_ >= 0 ? close_held() : 0;
        fd_ = fd;
        return result;
    }

  private:
    int close_held() const; // closes fd_ and gives the result of the close
    int fd_ = -1;
};
