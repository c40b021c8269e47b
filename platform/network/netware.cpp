/*
 * Answers the NetWare shell calls from the host's own state: the volume setting, the drive table,
 * the environment and the file system. Packet calls pass through request_body, which checks the
 * length word, then branch on the first body byte; their replies go through reply_body, which
 * keeps writes within both the caller's length word and its span. No table of handles is held: a
 * handle is the drive's number counted from 1, so allocating, freeing and querying handles all
 * work on the drive table. The login time is the one value kept here between calls.
 */
#include "platform/network/netware.h"

#include "platform/ascii.h"
#include "platform/dos/error.h"
#include "platform/dos/path.h"
#include "platform/dos/resolve.h"
#include "platform/dos/roots.h"
#include "platform/network/drive_table.h"
#include "platform/network/volumes.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr std::uint8_t sub_allocate_permanent = 0x12;
constexpr std::uint8_t sub_deallocate = 0x14;
constexpr std::uint8_t sub_connection_information = 0x16;
constexpr std::uint8_t this_connection = 1;
constexpr std::uint8_t object_type_user = 1;
constexpr int drive_count = 26;

// Five 16-bit figures (10 bytes), the 16-byte name and a 2-byte flag make 28.
constexpr std::size_t volume_reply_size = 28;
constexpr std::size_t volume_name_size = 16;
constexpr std::size_t object_name_size = 48;
// Object ID, type, name, login time and a reserved byte after the length word.
constexpr std::size_t connection_reply_body = 4 + 2 + object_name_size + 7 + 1;

// The bytes after a packet's length word, when the packet holds them all.
std::optional<std::span<const std::uint8_t>> request_body(std::span<const std::uint8_t> packet) {
    if (packet.size() < 2) {
        return std::nullopt;
    }
    const std::size_t length = packet[0] | (packet[1] << 8);
    // A zero length is refused, so callers may read body byte 0 unchecked. Packet bytes beyond the
    // stated length are ignored.
    if (length == 0 || packet.size() - 2 < length) {
        return std::nullopt;
    }
    return packet.subspan(2, length);
}

// The reply bytes after the length word that the caller has room for.
std::span<std::uint8_t> reply_body(std::span<std::uint8_t> packet) {
    if (packet.size() < 2) {
        return {};
    }
    const std::size_t length = packet[0] | (packet[1] << 8);
    return packet.subspan(2, std::min(length, packet.size() - 2));
}

// The caller must have made sure that `at + 1` lies inside `out`. Bits above the low 16 are
// dropped: 0x1234 is stored as 12 34.
void put_high_first16(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

void put_high_first32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t value) {
    put_high_first16(out, at, value >> 16);
    put_high_first16(out, at + 2, value & 0xFFFF);
}

// Saturates where put_high_first16 would cut: 0x10000 becomes 0xFFFF, not 0.
std::uint32_t clamp16(unsigned long long value) {
    return static_cast<std::uint32_t>(std::min<unsigned long long>(value, 0xFFFF));
}

// A full NetWare path on a volume of this server, as a drive may be mapped to.
bool is_volume_path(std::string_view path) {
    const dos_root root = dos_root_of(path);
    return root.kind == dos_root_kind::volume && dos_drive_target_valid(path) &&
           nw_volume_dir(root.name).has_value();
}

// Body offsets are two less than the packet offsets in the header: source handle at 1, drive
// letter at 2, path length at 3, path from 4. All checks come before the table update, so a
// refused request changes nothing.
[[nodiscard]] std::uint8_t allocate_permanent(std::span<const std::uint8_t> body,
                                              std::span<std::uint8_t> reply) {
    // The first test makes body[3] readable for the second. A 10-character path needs at least 14
    // body bytes.
    if (body.size() < 4 || body.size() < 4u + body[3]) {
        return nw_failure;
    }
    if (body[1] != 0) {
        return nw_bad_directory_handle;
    }
    const char letter = ascii_upper(static_cast<char>(body[2]));
    if (letter < 'A' || letter > 'Z') {
        return nw_failure;
    }
    const std::string path(reinterpret_cast<const char*>(body.data() + 4), body[3]);
    std::string host;
    // The order matters: `host` is filled by dos_host_path before host_is_directory looks at it.
    if (!is_volume_path(path) || dos_host_path(path, host) != dos_ok || !host_is_directory(host)) {
        return nw_invalid_path;
    }
    if (!drive_table_update(letter, path)) {
        return nw_failure;
    }
    // The mapping is already written here, so a short reply only loses bytes and the call still
    // succeeds.
    const auto out = reply_body(reply);
    if (!out.empty()) {
        out[0] = static_cast<std::uint8_t>(letter - 'A' + 1);
    }
    if (out.size() >= 2) {
        out[1] = 0xFF;
    }
    return nw_ok;
}

[[nodiscard]] std::uint8_t deallocate(std::span<const std::uint8_t> body) {
    if (body.size() < 2) {
        return nw_failure;
    }
    const int handle = body[1];
    if (handle < 1 || handle > drive_count) {
        return nw_bad_directory_handle;
    }
    const char letter = static_cast<char>('A' + handle - 1);
    // Reading first tells an unmapped drive from an unreadable table, which the single bool of
    // drive_table_update could not. Handle 3, for example, is looked up as drive C.
    const auto table = drive_table_read();
    if (!table) {
        return nw_failure;
    }
    const bool held = std::any_of(table->begin(), table->end(),
                                  [&](const drive_mapping& m) { return m.letter == letter; });
    if (!held) {
        return nw_bad_directory_handle;
    }
    return drive_table_update(letter, std::nullopt) ? nw_ok : nw_failure;
}

// The connection was made when the program first spoke to the shell.
std::time_t login_time() {
    // Set on the first call and fixed from then on, so later replies repeat the same time.
    static const std::time_t first_call = std::time(nullptr);
    return first_call;
}

// A stable bindery object ID for a user name (FNV-1a), never 0.
std::uint32_t object_id(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    return h == 0 ? 1 : h;
}

[[nodiscard]] std::uint8_t connection_information(std::span<const std::uint8_t> body,
                                                  std::span<std::uint8_t> reply) {
    if (body.size() < 2) {
        return nw_failure;
    }
    const auto out = reply_body(reply);
    // Checked before any fixed offset is used: the last byte stored below is at 60, inside the 62
    // required.
    if (out.size() < connection_reply_body) {
        return nw_failure;
    }
    const char* user = std::getenv("NW_USER");
    if (body[1] != this_connection || user == nullptr || *user == '\0') {
        return nw_no_such_object;
    }
    std::string name(user);
    // Cutting to 47 characters leaves at least one zero at the end of the 48-byte field.
    name.resize(std::min(name.size(), object_name_size - 1));
    std::transform(name.begin(), name.end(), name.begin(), ascii_upper);

    // The zeros left over pad the name and fill the reserved last byte.
    std::fill_n(out.begin(), connection_reply_body, std::uint8_t{0});
    // The name is hashed after capitalising, so "bob" and "BOB" get the same ID.
    put_high_first32(out, 0, object_id(name));
    put_high_first16(out, 4, object_type_user);
    std::copy(name.begin(), name.end(), out.begin() + 6);

    const std::time_t when = login_time();
    std::tm local{};
    localtime_r(&when, &local);
    const std::size_t t = 6 + object_name_size;
    // tm_year already counts from 1900 (2024 gives 124), while tm_mon counts from 0 and needs the
    // 1 added.
    out[t + 0] = static_cast<std::uint8_t>(local.tm_year);
    out[t + 1] = static_cast<std::uint8_t>(local.tm_mon + 1);
    out[t + 2] = static_cast<std::uint8_t>(local.tm_mday);
    out[t + 3] = static_cast<std::uint8_t>(local.tm_hour);
    out[t + 4] = static_cast<std::uint8_t>(local.tm_min);
    out[t + 5] = static_cast<std::uint8_t>(local.tm_sec);
    out[t + 6] = static_cast<std::uint8_t>(local.tm_wday);
    return nw_ok;
}

} // namespace

std::uint8_t nw_get_volume_statistics(std::uint8_t volume, std::span<std::uint8_t> reply) {
    if (reply.size() < volume_reply_size) {
        return nw_failure;
    }
    const auto volumes = nw_volume_list();
    if (volume >= volumes.size()) {
        return nw_no_such_volume;
    }
    const nw_volume& v = volumes[volume];
    struct statvfs fs {};
    if (!host_is_directory(v.dir) || ::statvfs(v.dir.c_str(), &fs) != 0) {
        return nw_no_such_volume;
    }
    // Blocks are grown by powers of two until the volume's size fits the
    // 16-bit block count, as a NetWare volume of that size would be laid out.
    unsigned long long block_bytes = std::max<unsigned long long>(fs.f_frsize, 512);
    // f_blocks and f_bavail count units of f_frsize, so they go through bytes to reach blocks of
    // block_bytes.
    unsigned long long total = fs.f_blocks * fs.f_frsize / block_bytes;
    unsigned long long avail = fs.f_bavail * fs.f_frsize / block_bytes;
    // 1,000,000 blocks of 4096 bytes are halved four times to 62,500 blocks of 65,536 bytes, or
    // 128 sectors each. Both counts are halved together to stay in the same unit. Growth stops at
    // 0x8000 sectors, as another doubling would not fit 16 bits; clamp16 then limits the counts.
    while (total > 0xFFFF && block_bytes / 512 < 0x8000) {
        block_bytes *= 2;
        total /= 2;
        avail /= 2;
    }
    put_high_first16(reply, 0, clamp16(block_bytes / 512));
    put_high_first16(reply, 2, clamp16(total));
    put_high_first16(reply, 4, clamp16(avail));
    put_high_first16(reply, 6, clamp16(fs.f_files));
    put_high_first16(reply, 8, clamp16(fs.f_favail));
    std::fill_n(reply.begin() + 10, volume_name_size + 2, std::uint8_t{0});
    std::copy_n(v.name.begin(), std::min(v.name.size(), volume_name_size), reply.begin() + 10);
    return nw_ok;
}

std::uint8_t nw_get_connection_number() {
    return this_connection;
}

std::uint8_t nw_directory_services(std::span<const std::uint8_t> request,
                                   std::span<std::uint8_t> reply) {
    const auto body = request_body(request);
    if (!body) {
        return nw_failure;
    }
    switch ((*body)[0]) {
    case sub_allocate_permanent: return allocate_permanent(*body, reply);
    case sub_deallocate: return deallocate(*body);
    default: return nw_failure;
    }
}

std::uint8_t nw_connection_services(std::span<const std::uint8_t> request,
                                    std::span<std::uint8_t> reply) {
    const auto body = request_body(request);
    if (!body || (*body)[0] != sub_connection_information) {
        return nw_failure;
    }
    return connection_information(*body, reply);
}

// Adding 1 keeps 0 free to mean no handle: drive 2 (C:) gives 3, which deallocate turns back into
// C.
std::uint8_t nw_get_directory_handle(std::uint8_t drive) {
    if (drive >= drive_count) {
        return 0;
    }
    const char letter = static_cast<char>('A' + drive);
    return drive_table_lookup(letter) ? static_cast<std::uint8_t>(drive + 1) : 0;
}
