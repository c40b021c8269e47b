#include "lib/screen/text_file.h"

#include "platform/dos/error.h"
#include "platform/dos/file.h"

#include <span>
#include <string>
#include <string_view>

namespace {

// A bare file name: no drive or volume, no directory part.
bool bare_name(std::string_view name) {
    return !name.empty() && name.find_first_of(":\\/") == std::string_view::npos;
}

// Opens the file as named; a bare name that is not in the current directory
// is looked for among the files installed with the programs.
[[nodiscard]] int open_text_file(const char* name, int& handle) {
    int err = dos_open(name, dos_access::read, dos_mode::text, handle);
    if (err != dos_ok && bare_name(name)) {
        const std::string installed = std::string(KVX_DATADIR) + "/" + name;
        err = dos_open(installed, dos_access::read, dos_mode::text, handle);
    }
    return err;
}

} // namespace

unsigned load_text_file(const char* name, char* buffer, unsigned capacity) {
    int handle = -1;
    if (name == nullptr || open_text_file(name, handle) != 0) {
        return 0;
    }
    // One read of the capacity, as DOS text mode delivers it: CR LF pairs
    // arrive as LF, so a file with CR LF lines gives fewer bytes than it holds.
    std::size_t done = 0;
    const bool failed = dos_read(handle, std::span<char>(buffer, capacity), done) != dos_ok;
    (void)dos_close(handle); // only read: what was read stands whatever the close gives
    return failed ? 0 : static_cast<unsigned>(done);
}
