#include "platform/dos/errno_map.h"

#include <cerrno>

#include "platform/dos/error.h"

namespace {

// A fault of a server that answered, or of the disk: by what was being done.
int fault_of(host_call call) {
    return call == host_call::write  ? dos_err_write_fault
           : call == host_call::read ? dos_err_read_fault
                                     : dos_err_general_failure;
}

} // namespace

int dos_server_error(int err, host_call call) {
    switch (err) {
    // No answer: the drive is not ready.
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNREFUSED:
    case ECONNRESET:
    case ECONNABORTED:
    case ESHUTDOWN:
    case ENOLINK:
    case ECOMM: return dos_err_drive_not_ready;
    // An answer that is an error.
    case EIO:
    case EREMOTEIO:
    case ESTALE:
    case EPROTO:
    case EBADMSG:
    case EUCLEAN:
    case EREMCHG: return fault_of(call);
    default: return 0;
    }
}

int dos_error_from_errno(int err, host_call call) {
    if (int critical = dos_server_error(err, call)) return critical;
    switch (err) {
    case ENOENT: return call == host_call::lookup ? dos_err_file_not_found : dos_err_path_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return dos_err_path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EBUSY: return dos_err_access_denied;
    case EMFILE:
    case ENFILE: return dos_err_too_many_open_files;
    case EBADF: return dos_err_invalid_handle;
    case EROFS: return dos_err_write_protected;
    case EEXIST: return dos_err_file_exists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // the disk is full (host_disk_full)
        // DOS reports a directory without room for a new entry as access
        // denied; a write that fills the disk is a short count, not an error.
        return call == host_call::create ? dos_err_access_denied : dos_err_write_fault;
    case EAGAIN: return dos_err_lock_violation;
    default: return fault_of(call);
    }
}
