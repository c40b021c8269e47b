/*
 * Maps and unmaps the three course drives by building request packets, passing them to the
 * functions in shell_calls and reading the completion codes. Mapping runs in a fixed order,
 * because the paths for Q: and R: need volume names that are first asked of the server. Unmapping
 * looks up each drive's handle and releases it. No state is kept between calls; the mappings live
 * behind the shell functions.
 */
#include "crsmap/course_drives.h"

#include "platform/network/netware.h"

#include <string>

shell_calls workstation_shell() {
    return {nw_directory_services, nw_get_volume_statistics, nw_get_directory_handle};
}

std::uint8_t map_drive(const shell_calls& shell, std::string_view path, int drive) {
    const auto request = allocate_request(path, drive);
    auto reply = allocate_reply_area();
    return shell.directory_services(request, reply);
}

std::uint8_t get_volume_statistics(const shell_calls& shell, std::uint8_t volume,
                                   volume_statistics& stats) {
    // The reply goes into a local buffer and is parsed only on code 0, so a failed call cannot
    // change the caller's stats.
    std::array<std::uint8_t, volume_statistics_reply_size> reply{};
    const std::uint8_t code = shell.get_volume_statistics(volume, reply);
    if (code == 0) {
        stats = parse_volume_statistics(reply);
    }
    return code;
}

void unmap_drive(const shell_calls& shell, int drive) {
    const std::uint8_t handle = shell.get_directory_handle(static_cast<std::uint8_t>(drive));
    if (handle == 0) {
        return;
    }
    const auto request = deallocate_request(handle);
    auto reply = deallocate_reply_area();
    // Each drive is unmapped on its own: the completion code changes nothing.
    (void)shell.directory_services(request, reply);
}

void map_course_drives(const shell_calls& shell) {
    if (map_drive(shell, "SYS:COURSES", drive_p) != 0) {
        return;
    }
    volume_statistics stats;
    if (get_volume_statistics(shell, 1, stats) != 0) {
        return;
    }
    // Q:'s completion code is not looked at: R: is tried whatever it gave.
    (void)map_drive(shell, stats.volume_name + ":COURSES", drive_q);
    // Overwrites the name of volume 1, so Q: has to be mapped before this call.
    if (get_volume_statistics(shell, 2, stats) != 0) {
        return;
    }
    (void)map_drive(shell, stats.volume_name + ":COURSES", drive_r);
}

void unmap_course_drives(const shell_calls& shell) {
    unmap_drive(shell, drive_p);
    unmap_drive(shell, drive_q);
    unmap_drive(shell, drive_r);
}

int crsmap_run(int argument_count, const shell_calls& shell) {
    if (argument_count == 0) {
        map_course_drives(shell);
    } else {
        unmap_course_drives(shell);
    }
    return 0;
}
