// Request packets from a program through the network shell's directory and
// connection services: no crash, no write outside the reply area, and the
// drive table always stays a table that can be read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/network/drive_table.h"
#include "platform/network/netware.h"

namespace {

std::filesystem::path server_root;

void remove_server() {
    std::error_code ec;
    std::filesystem::remove_all(server_root, ec);
}

// A server with volumes SYS and DATA (each with COURSES) and a drive table of
// its own, below a fresh temporary directory.
void set_up_server() {
    std::random_device rd;
    server_root = std::filesystem::temp_directory_path() /
                  ("kvxfuzz-netware-" + std::to_string(rd()) + std::to_string(rd()));
    const auto& root = server_root;
    std::filesystem::create_directories(root / "sys/COURSES/MATH");
    std::filesystem::create_directories(root / "data/courses");
    const std::string volumes =
        "SYS=" + (root / "sys").string() + ":DATA=" + (root / "data").string();
    ::setenv("NW_VOLUMES", volumes.c_str(), 1);
    ::setenv("NW_DRIVES", (root / "drives").c_str(), 1);
    ::setenv("NW_USER", "fuzzer", 1);
    std::atexit(remove_server);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    set_up_server();
    return 0;
}

// Byte 0 picks the call, byte 1 the size of the reply area; the rest is the
// request packet (or, for volume statistics, byte 2 is the volume number).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    constexpr std::uint8_t guard = 0xA5;
    const std::size_t reply_size = data[1];
    std::vector<std::uint8_t> reply(reply_size + 16, guard);
    const std::span<const std::uint8_t> request(data + 2, size - 2);
    const std::span<std::uint8_t> area(reply.data(), reply_size);
    // Any completion code will do: only the writes into the reply count.
    switch (data[0] % 4) {
    case 0: (void)nw_directory_services(request, area); break;
    case 1: (void)nw_connection_services(request, area); break;
    case 2: (void)nw_get_volume_statistics(data[2], area); break;
    default: nw_get_directory_handle(data[2]); break;
    }
    for (std::size_t i = reply_size; i < reply.size(); ++i) {
        if (reply[i] != guard) {
            std::abort();
        }
    }
    if (!drive_table_read()) {
        std::abort();
    }
    return 0;
}
