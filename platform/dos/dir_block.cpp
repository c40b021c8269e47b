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

} // namespace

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
