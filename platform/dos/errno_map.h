// Turning host error codes into DOS error numbers (platform-internal).
#pragma once

#include "platform/internal.h"

#include <cerrno>

// What the failed host call was doing: the same host error means different
// DOS errors for a name lookup, a create, a read or a write.
enum class host_call : unsigned char {
    lookup, // finding the last component of a path (open, delete, stat)
    walk,   // finding a directory on the way
    create, // making a new directory entry
    read,
    write,
};

// Whether host error `err` of a write tells that the disk is full: no room,
// the user's quota, or the file-size limit (which fills the disk as far as
// the user may). DOS gives such a write as a short count.
constexpr bool host_disk_full(int err) {
    return err == ENOSPC || err == EDQUOT || err == EFBIG;
}

// The DOS error number for host error `err` of a call of kind `call`; never 0.
[[nodiscard]] int dos_error_from_errno(int err, host_call call);

// The DOS critical error for a host error that tells of a lost or failing
// file server or disk, 0 for any other. A server that does not answer (the
// connection is gone, timed out or never made, the network or host is
// down, the mount's daemon has died) is 21, drive not ready; one that
// answers with an error (an I/O error, a handle it no longer knows, a
// protocol fault) is 30 read fault on a read, 29 write fault on a write and
// 31 general failure on any other call. Path resolution and directory
// searches give these as they are, never as a missing file or path.
[[nodiscard]] int dos_server_error(int err, host_call call);
