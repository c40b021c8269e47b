#include "platform/dos/dir_block.h"

#include <dirent.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// The fixed head of a linux_dirent64 record: inode, offset, record length,
// type, then the name ending in NUL.
constexpr std::size_t reclen_offset = 16;
constexpr std::size_t type_offset = 18;
constexpr std::size_t name_offset = 19;
// The longest record: the head, a name of 255 bytes and its NUL, padded to 8.
constexpr std::size_t longest_record = (name_offset + 256 + 7) / 8 * 8;

// Blocks given back and not yet taken again: as many as a deep walk holds
// at once. Plain data, so that it stands until the last block goes at exit.
constexpr std::size_t spare_limit = 32;
char* spare[spare_limit];
std::size_t spare_count = 0;

} // namespace

void dir_block_release::operator()(char* data) const {
    if (spare_count < spare_limit)
        spare[spare_count++] = data;
    else
        delete[] data;
}

std::unique_ptr<char[], dir_block_release> dir_block_memory() {
    char* data = spare_count > 0 ? spare[--spare_count] : new char[dir_block_size];
    return std::unique_ptr<char[], dir_block_release>(data);
}

int dir_block_read(int fd, dir_block& block, bool& more) {
    block.length = 0;
    block.pos = 0;
    ssize_t n;
    do
        n = ::getdents64(fd, block.data.get(), dir_block_size);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
        more = false;
        return errno;
    }
    block.length = static_cast<std::size_t>(n);
    more = n > 0;
    return 0;
}

bool dir_block_has_room(const dir_block& block) {
    return block.length + longest_record <= dir_block_size;
}

bool dir_block_next(dir_block& block, dir_item& item) {
    if (block.pos + name_offset >= block.length) return false;
    const char* record = block.data.get() + block.pos;
    std::uint16_t reclen = 0;
    std::memcpy(&reclen, record + reclen_offset, sizeof reclen);
    if (reclen <= name_offset || block.pos + reclen > block.length) return false;
    item.type = static_cast<unsigned char>(record[type_offset]);
    item.name = std::string_view(record + name_offset,
                                 ::strnlen(record + name_offset, reclen - name_offset));
    block.pos += reclen;
    return true;
}
