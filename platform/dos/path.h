// How DOS paths name host files: one resolution serves every file and
// search operation.
//
// Forms: "VOL:DIR\FILE" or "VOL:\DIR\FILE" under the directory NW_VOLUMES
// gives the volume (platform/network/volumes.h); "X:\DIR\FILE" or "X:DIR\FILE" under the
// directory the drive table maps X: to (platform/network/drive_table.h; the target may be a
// NetWare path or an absolute host directory); anything else is a host path,
// relative to the current directory or from "/" when it begins with a
// separator. "\" and "/" both separate. "." is dropped and ".." never climbs
// above the root of a volume or drive. Each component is matched without
// regard to ASCII letter case; an exact match wins, and among several
// case-insensitive matches the lowest in byte order.
#pragma once

#include <string>
#include <string_view>

// The host path of an existing file or directory. 0 and `host_path` set;
// 2 the last component is missing; 3 an earlier component is missing or not
// a directory, the volume is unknown, the drive unmapped, or the path too
// long for the host; 5 a directory on the way may not be searched.
[[nodiscard]] int dos_host_path(std::string_view dos_path, std::string& host_path);

// The host directory that drive `letter` ('A'-'Z', either case) is mapped
// to, resolved. 0 and `host_dir` set; 15 the letter is not a drive letter,
// is not mapped or the drive table cannot be read; 3 the target does not
// exist or is not a directory.
[[nodiscard]] int dos_drive_host_dir(char letter, std::string& host_dir);

// While a pin lasts, the drive that `path` begins with ("X:...") keeps the
// target it had when the pin was made: a program that walks a tree on a
// drive stays in that tree when the drive table maps the letter elsewhere
// meanwhile. A path on a volume or the host, or a second pin while one
// lasts, pins nothing.
struct dos_root_pin {
    explicit dos_root_pin(std::string_view path);
    ~dos_root_pin();
    dos_root_pin(const dos_root_pin&) = delete;
    dos_root_pin& operator=(const dos_root_pin&) = delete;

  private:
    bool holds = false;
};
