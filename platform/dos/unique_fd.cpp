#include "platform/dos/unique_fd.h"

#include <unistd.h>

int unique_fd::reset(int fd) {
    int result = 0;
    if (fd_ >= 0) result = ::close(fd_);
    fd_ = fd;
    return result;
}
