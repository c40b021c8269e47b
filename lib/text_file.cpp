/*
 * Loads up to capacity characters of a text file into the caller's buffer, without adding a
 * terminator; a result of 0 stands alike for an empty file, a failed open and a failed read.
 */
#include "lib/text_file.h"

#include "platform/dos_file.h"

#include <span>

unsigned load_text_file(const char* name, char* buffer, unsigned capacity) {
    int handle = -1;
    if (dos_open(name, dos_access::read, dos_mode::text, handle) != 0) {
        return 0;
    }
    std::size_t total = 0;
    bool failed = false;
    // One read may deliver less than was asked for, so reading goes on until the buffer is full or
    // a read delivers nothing.
    while (total < capacity) {
        std::size_t done = 0;
        if (dos_read(handle, std::span<char>(buffer + total, capacity - total), done) != 0) {
            failed = true;
            break;
        }
        if (done == 0) {
            break;
        }
        total += done;
    }
    dos_close(handle);
    return failed ? 0 : static_cast<unsigned>(total);
}
