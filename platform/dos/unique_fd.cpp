/*
 * Closes the held descriptor, leaving fd_ for reset to overwrite.
 */
#include "platform/dos/unique_fd.h"

#include <unistd.h>

int unique_fd::close_held() const {
    return ::close(fd_);
}
