// A host directory read in large blocks (platform-internal).
//
// One getdents64 call fills a block with as many entries as fit, so a small
// directory is one call, and one more to say the end where the file system
// does not show it in the first.
// Entries come in the host's directory order, "." and ".." included.
#pragma once

#include "platform/internal.h"

#include <cstddef>
#include <memory>
#include <string_view>

inline constexpr std::size_t dir_block_size = 32768;

// A block's memory goes back to a small store when the block goes, for the
// next search to take: a walk starts and ends one search per directory.
struct dir_block_release {
    void operator()(char* data) const;
};
std::unique_ptr<char[], dir_block_release> dir_block_memory();

struct dir_block {
    std::unique_ptr<char[], dir_block_release> data = dir_block_memory();
    std::size_t length = 0;
    std::size_t pos = 0;
};

// One entry of a block: its name and its host type (DT_DIR, DT_REG, DT_LNK,
// DT_UNKNOWN, ...); the name lives in the block until the next read.
struct dir_item {
    std::string_view name;
    unsigned char type = 0;
};

// Reads the next block of entries from the directory handle `fd`, at its
// current position. 0 and `more` false at the end of the directory; an
// errno value when the host refuses.
[[nodiscard]] int dir_block_read(int fd, dir_block& block, bool& more);

// Whether the block read last left room for one more entry of any name: a
// host that fills the block for as long as entries remain has then given
// the last of them (dir_reads_whole, dir_stamp.h).
bool dir_block_has_room(const dir_block& block);

// The next entry of the block read last; false when it is used up.
bool dir_block_next(dir_block& block, dir_item& item);
