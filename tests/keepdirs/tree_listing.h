// A full listing of a directory tree for comparisons: one line per entry,
// its path relative to the root and its size ("dir" for a directory, "fifo"
// for a FIFO), sorted. Symbolic links are listed as links and not followed.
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
        const fs::path rel = fs::relative(it->path(), root);
        if (it->is_symlink())
            lines.insert(rel.string() + " link");
        else if (it->is_directory())
            lines.insert(rel.string() + " dir");
        else if (it->is_fifo())
            lines.insert(rel.string() + " fifo");
        else
            lines.insert(rel.string() + " " + std::to_string(it->file_size()));
    }
    return lines;
}

} // namespace keepdirs_testing
