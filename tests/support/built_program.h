// Where a test finds one of the built programs: the folder that CTest names in
// KVX_BIN_DIR (the build's bin/), else the current directory.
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

} // namespace testing_support
