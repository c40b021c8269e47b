// The two things nearly every screen of the class browser shares: the save
// area of its message boxes and the stop when memory runs out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

inline constexpr std::size_t work_area_size = 5120;

// The heap block that the class browser's boxes share, obtained and given
// back only by the two operations below. work_area: the save area of every
// message box of the class browser and of its help binding, the
// work_area_size bytes of the block, or empty while none has been obtained;
// callers only lend it to msg_show.
struct browser_memory_fields {
    std::unique_ptr<std::uint8_t[]> block;
    std::span<std::uint8_t> work_area;
};
extern browser_memory_fields browser_memory;

// Obtains the work area from the heap. True when it is (or already was)
// available; false when there is no memory for it, work_area staying empty.
[[nodiscard]] bool work_area_obtain();

// Gives the work area back; work_area is empty afterwards.
void work_area_release();

// Shows "Not enough memory to run program." in a notice box (save area
// work_area, none when it was never obtained), waits for any key, closes the
// box and ends the program with exit code 3.
[[noreturn]] void out_of_memory_stop();
