// A file server volume SYS in a fresh temporary directory, the virtual
// workstation terminal and the class browser's tables emptied, for tests
// that load class data from real files.
#pragma once

#include "platform/terminal/test_double.h"
#include "rostview/catalogue.h"
#include "rostview/members.h"
#include "rostview/workarea.h"
#include "tests/support/input_script.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rostview_testing {

class class_tree : public ::testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        ASSERT_TRUE(work_area_obtain());
        release_classes();
        release_members();
    }
    void TearDown() override {
        release_classes();
        release_members();
        script.reset();
    }

    // Writes a file below the volume's directory, byte for byte.
    void write(const std::string& rel, const std::string& bytes) { sys.write(rel, bytes); }
    void mkdir(const std::string& rel) { sys.mkdir(rel); }

    // Every screen shown while a key is awaited, in order; `keys` are
    // pushed one at a time as the waits come.
    void answer_key_waits(const std::vector<uint16_t>& keys) {
        script.emplace(typed(keys), [this] { seen_screens.push_back(test_double_text()); });
    }

    testing_support::temp_dir sys;
    testing_support::scoped_env volumes{"NW_VOLUMES", "SYS=" + sys.str()};
    std::optional<input_script> script; // the keys of the test while it runs
    std::vector<std::string> seen_screens;
};

// The record of a class user file: name and id blank-filled to their
// fields, then the rest of the 70 bytes; `ending` replaces its last bytes.
inline std::string student_record(const std::string& name, const std::string& id,
                                  const std::string& ending = "\r\n") {
    std::string record(70, ' ');
    record.replace(0, name.size(), name);
    record.replace(26, id.size(), id);
    record.replace(37, 9, "\\GENERICS");
    record.replace(70 - ending.size(), ending.size(), ending);
    return record;
}

} // namespace rostview_testing
