// A full listing of a directory tree for comparisons: one line per entry,
// its path relative to the root and its size ("dir" for a directory, "fifo",
// "chardev" and "socket" for those), sorted. Symbolic links are listed as
// links and not followed.
#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace keepdirs_testing {

inline std::set<std::string> tree_listing(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::set<std::string> lines;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const fs::path rel = it->path().lexically_relative(root); // a link as itself
        if (it->is_symlink())
            lines.insert(rel.string() + " link");
        else if (it->is_directory())
            lines.insert(rel.string() + " dir");
        else if (it->is_fifo())
            lines.insert(rel.string() + " fifo");
        else if (it->is_character_file())
            lines.insert(rel.string() + " chardev");
        else if (it->is_socket())
            lines.insert(rel.string() + " socket");
        else
            lines.insert(rel.string() + " " + std::to_string(it->file_size()));
    }
    return lines;
}

} // namespace keepdirs_testing
