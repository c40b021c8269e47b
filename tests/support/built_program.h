// Where a test finds one of the built programs: the folder that CTest names in
// KVX_BIN_DIR (the build's bin/), else the current directory; and a file of
// the source tree (KVX_SOURCE_DIR, else the current directory).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

// The absolute path of the built program `name` ("rostview", "keepdirs", ...).
inline std::string built_program(std::string_view name) {
    const char* dir = std::getenv("KVX_BIN_DIR");
    return std::filesystem::absolute(std::filesystem::path(dir ? dir : ".") / name).string();
}

// The path of `rel` in the source tree ("rostview/help/ROSTVIEW.HLP").
inline std::filesystem::path source_path(std::string_view rel) {
    const char* dir = std::getenv("KVX_SOURCE_DIR");
    return std::filesystem::path(dir ? dir : ".") / rel;
}

} // namespace testing_support
