// DOS error numbers as the file and directory services return them.
// Every operation of the file server side returns 0 for success or one of
// these numbers; host error codes never leave the platform layer.
#pragma once

inline constexpr int dos_ok = 0;
inline constexpr int dos_err_invalid_function = 1;
inline constexpr int dos_err_file_not_found = 2;
inline constexpr int dos_err_path_not_found = 3;
inline constexpr int dos_err_too_many_open_files = 4;
inline constexpr int dos_err_access_denied = 5;
inline constexpr int dos_err_invalid_handle = 6;
inline constexpr int dos_err_invalid_access = 12;
// Not a number DOS itself returns: the programs report a write that stopped
// short without an error (the disk filled up) with it.
inline constexpr int dos_err_disk_full = 14;
inline constexpr int dos_err_invalid_drive = 15;
inline constexpr int dos_err_no_more_files = 18;
inline constexpr int dos_err_write_protected = 19;
inline constexpr int dos_err_drive_not_ready = 21;
inline constexpr int dos_err_seek = 25;
inline constexpr int dos_err_write_fault = 29;
inline constexpr int dos_err_read_fault = 30;
inline constexpr int dos_err_general_failure = 31;
inline constexpr int dos_err_sharing_violation = 32;
// The critical errors (19 to 31): the disk or file server failed, rather
// than the name or the request.
inline constexpr bool dos_critical_error(int code) {
    return code >= dos_err_write_protected && code <= dos_err_general_failure;
}
inline constexpr int dos_err_lock_violation = 33;
inline constexpr int dos_err_file_exists = 80;
