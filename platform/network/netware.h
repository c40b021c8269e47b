// The NetWare workstation shell: the INT 21h shell functions the programs call,
// played on this workstation's settings (NW_USER, NW_VOLUMES, the drive table).
//
// Every call takes and fills the shell's packets byte for byte. A request or
// reply packet starts with a 16-bit length, low byte first, that counts the
// bytes after it; numbers the server puts inside a reply are high byte first.
// A call never throws and never prints; it answers with the shell's completion
// code (0 for success) or the register value the function returns.
#pragma once

#include <cstdint>
#include <span>

// Completion codes the shell answers with.
inline constexpr std::uint8_t nw_ok = 0x00;
inline constexpr std::uint8_t nw_no_such_volume = 0x98;
inline constexpr std::uint8_t nw_bad_directory_handle = 0x9B;
inline constexpr std::uint8_t nw_invalid_path = 0x9C;
inline constexpr std::uint8_t nw_no_such_object = 0xFC;
inline constexpr std::uint8_t nw_failure = 0xFF;

// Function DAh, Get Volume Statistics of `volume` (0 is the first entry of
// NW_VOLUMES). Fills the 28-byte `reply`:
//   0  2  sectors per block (of 512 bytes)   high byte first
//   2  2  total blocks                       high byte first
//   4  2  available blocks                   high byte first
//   6  2  total directory slots              high byte first
//   8  2  available directory slots          high byte first
//  10 16  volume name as NW_VOLUMES spells it, zero-filled (not terminated
//         when it has 16 characters or more: only 16 are given)
//  26  2  removable flag, 0
// The figures come from the host file system of the volume's directory; a
// figure above FFFFh is given as FFFFh. Answers nw_no_such_volume for a volume
// number beyond the list or a volume whose directory cannot be examined, and
// nw_failure for a reply shorter than 28 bytes; the reply is then unchanged.
[[nodiscard]] std::uint8_t nw_get_volume_statistics(std::uint8_t volume,
                                                    std::span<std::uint8_t> reply);

// Function DCh, Get Connection Number: this workstation's connection, always 1.
std::uint8_t nw_get_connection_number();

// Function E2h, Directory Services. The subfunction is request byte 2.
//
// Subfunction 12h, Allocate Permanent Directory Handle:
//   request  0 2 length = 4 + path length, 2 1 12h, 3 1 source directory
//            handle (0: the path is a full path with volume), 4 1 drive
//            letter "A".."Z", 5 1 path length, 6 ... path text, no terminator
//   reply    0 2 length (10), 2 1 new directory handle, 3 1 effective rights
// Maps the drive letter to the NetWare path (VOLUME:DIR\DIR) by writing the
// line "X: PATH" (the path as given) into the drive table, replacing the
// drive's earlier line, only when the path names an existing directory. The
// handle is then the drive's handle (see nw_get_directory_handle). Fails with
// nw_invalid_path for a path that is not a NetWare path, holds control
// characters or does not name an existing directory; nw_bad_directory_handle
// for a non-zero source handle (relative allocation is not offered);
// nw_failure for a malformed packet or a drive table that cannot be read,
// parsed or replaced. A failed call leaves the table as it was.
//
// Subfunction 14h, Deallocate Directory Handle:
//   request  0 2 length = 2, 2 1 14h, 3 1 directory handle
//   reply    0 2 length (0)
// Removes the drive table line of the drive that holds the handle. Fails with
// nw_bad_directory_handle when no drive holds it, nw_failure for a malformed
// packet or a table that cannot be read, parsed or replaced.
//
// Any other subfunction answers nw_failure. The reply is filled only up to the
// length its length word gives and the span allows.
[[nodiscard]] std::uint8_t nw_directory_services(std::span<const std::uint8_t> request,
                                                 std::span<std::uint8_t> reply);

// Function E3h, Connection Services. The subfunction is request byte 2.
//
// Subfunction 16h, Get Connection Information:
//   request  0 2 length = 2, 2 1 16h, 3 1 connection number
//   reply    0 2 length (255 from the caller, at least 62)
//            2 4 object ID (high byte first), 6 2 object type (1, a user, high
//            byte first), 8 48 object name: NW_USER in capitals (at most 47
//            characters), zero-filled; 56 7 login time: year - 1900, month,
//            day, hour, minute, second, day of week (0 Sunday), local time of
//            the first connection information this program was given
// Answers nw_no_such_object when NW_USER is unset or empty or the connection
// number is not 1, nw_failure for a malformed packet or another subfunction.
// The reply bytes after the length word are written only on success.
[[nodiscard]] std::uint8_t nw_connection_services(std::span<const std::uint8_t> request,
                                                  std::span<std::uint8_t> reply);

// Function E9h subfunction 0, Get Directory Handle of `drive` (0 for A:).
// A drive the drive table maps has the non-zero handle drive + 1, the same on
// every call and in every program; an unmapped drive, a drive number beyond
// Z: and a drive table that cannot be read or parsed give 0.
std::uint8_t nw_get_directory_handle(std::uint8_t drive);
