// Turning host error codes into DOS error numbers (platform-internal).
#pragma once

#include "platform/internal.h"

// What the failed host call was doing: the same host error means different
// DOS errors for a name lookup, a create, a read or a write.
enum class host_call : unsigned char {
    lookup, // finding the last component of a path (open, delete, stat)
    walk,   // finding a directory on the way
    create, // making a new directory entry
    read,
    write,
};

// The DOS error number for host error `err` of a call of kind `call`; never 0.
[[nodiscard]] int dos_error_from_errno(int err, host_call call);
