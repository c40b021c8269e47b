// crsmap's logic: drives P:, Q: and R: on the COURSES directories of the
// server's first three volumes, mapped and unmapped through the NetWare shell.
#pragma once

#include "crsmap/packets.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

inline constexpr int drive_p = 15;
inline constexpr int drive_q = 16;
inline constexpr int drive_r = 17;

// The three shell functions crsmap calls, so that a test can stand in for
// the shell. Each answers as the shell does (completion code, or the handle).
struct shell_calls {
    // E2h Directory Services: request packet, reply area.
    std::function<std::uint8_t(std::span<const std::uint8_t>, std::span<std::uint8_t>)>
        directory_services;
    // DAh Get Volume Statistics: volume number, 28-byte reply area.
    std::function<std::uint8_t(std::uint8_t, std::span<std::uint8_t>)> get_volume_statistics;
    // E9h Get Directory Handle: drive number (0 for A:), the handle or 0.
    std::function<std::uint8_t(std::uint8_t)> get_directory_handle;
};

// The workstation's own network shell.
shell_calls workstation_shell();

// Allocates a permanent directory handle for `path` on `drive`; the
// completion code, 0 when the drive now refers to the path.
[[nodiscard]] std::uint8_t map_drive(const shell_calls& shell, std::string_view path, int drive);

// The completion code of Get Volume Statistics of `volume`; on 0, `stats`
// holds the reply's record and volume name, else it is left as it was.
[[nodiscard]] std::uint8_t get_volume_statistics(const shell_calls& shell, std::uint8_t volume,
                                                 volume_statistics& stats);

// Releases the directory handle of `drive`, when it has one.
void unmap_drive(const shell_calls& shell, int drive);

// P: on SYS:COURSES, then Q: and R: on COURSES of volumes 1 and 2, stopping
// where P: cannot be mapped or a volume does not exist.
void map_course_drives(const shell_calls& shell);

// Unmaps P:, Q: and R:, each on its own.
void unmap_course_drives(const shell_calls& shell);

// The program: maps with no arguments, unmaps with any. Always 0.
[[nodiscard]] int crsmap_run(int argument_count, const shell_calls& shell);
