// Records of a class's files as the server keeps them, for tests that build
// a class tree.
#pragma once

#include <string>

namespace testing_support {

// One 70-byte record of a class user file: the name at 0, the user id at 26,
// CR LF at the end.
inline std::string student_record(const std::string& name, const std::string& id) {
    std::string record(70, ' ');
    record.replace(0, name.size(), name);
    record.replace(26, id.size(), id);
    record.replace(68, 2, "\r\n");
    return record;
}

} // namespace testing_support
