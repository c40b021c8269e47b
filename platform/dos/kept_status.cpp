/*
 * Keeps a single status slot: a put with a nonzero handle overwrites it, and a get serves it only
 * for the same handle and name while its age stays below the limit.
 */
#include "platform/dos/kept_status.h"

#include <ctime>
#include <string>

namespace {

struct kept {
    bool known = false;
    std::uint64_t handle = 0;
    std::string name;
    struct stat st {};
    file_birth birth;
    std::int64_t read_at = 0;
};

kept last;
std::int64_t keep_ns = std::chrono::nanoseconds(status_kept_for).count();

} // namespace

std::uint64_t kept_status_new_handle() {
    static std::uint64_t handles = 0;
    return ++handles;
}

std::int64_t kept_status_clock() {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before the multiplication, so the seconds are scaled in 64 bits.
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void kept_status_put(std::uint64_t handle, std::string_view name, const struct stat& st,
                     const file_birth& birth, std::int64_t read_at) {
    if (handle == 0) return;
    last.known = true;
    last.handle = handle;
    last.name.assign(name);
    last.st = st;
    last.birth = birth;
    last.read_at = read_at;
}

bool kept_status_get(std::uint64_t handle, std::string_view name, struct stat& st,
                     file_birth& birth) {
    if (!last.known || handle == 0 || last.handle != handle || last.name != name) return false;
    const std::int64_t age = kept_status_clock() - last.read_at;
    // With the default of 1000 microseconds the limit is 1,000,000 ns: an age of 999,999 is
    // served, 1,000,000 is not. Clearing the flag spares later calls the clock.
    if (age < 0 || age >= keep_ns) {
        last.known = false;
        return false;
    }
    st = last.st;
    birth = last.birth;
    return true;
}

void kept_status_forget() {
    // The other fields keep their old values, but no get reads them until the next put.
    last.known = false;
}

void kept_status_keep_for(std::chrono::microseconds how_long) {
    if (how_long <= std::chrono::microseconds::zero()) how_long = status_kept_for;
    keep_ns = std::chrono::nanoseconds(how_long).count();
    last.known = false;
}
