/*
 * Recognises --help and --version as the first argument, writes the answer to standard output and
 * returns the exit status; other command lines yield nullopt with nothing written.
 */
#include "platform/gnu_options.h"

#include <cstdio>
#include <string>

namespace {

// The package and its version, as the build knows them.
constexpr std::string_view package_name = KVX_PACKAGE;
constexpr std::string_view package_version = KVX_VERSION;

[[nodiscard]] int write_out(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush stands first so that it runs even after a short write. Buffered bytes may fail
    // only here, for example on a full disk.
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

} // namespace

std::optional<int> gnu_option_answer(int argc, const char* const* argv,
                                     const program_about& about) {
    if (argc < 2 || argv[1] == nullptr) return std::nullopt;
    const std::string_view first = argv[1];
    if (first == "--help") return write_out(about.usage);
    if (first == "--version") {
        std::string line(about.name);
        line += " (";
        line += package_name;
        line += ") ";
        line += package_version;
        line += '\n';
        return write_out(line);
    }
    return std::nullopt;
}
