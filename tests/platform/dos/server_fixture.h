// A file server in a fresh temporary directory: volumes SYS and DATA, and a
// drive table of the test's own. Tests build their trees below it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/network/drive_table.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

class server_test : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;
    testing_support::scoped_env volumes{"NW_VOLUMES",
                                        "SYS=" + tmp.str() + "/sys:DATA=" + tmp.str() + "/data"};
    testing_support::scoped_env drives{"NW_DRIVES", tmp.str() + "/state/drives"};

    server_test() {
        tmp.mkdir("sys");
        tmp.mkdir("data");
    }

    // The host path below the temporary directory.
    std::string host(const std::string& rel) const { return tmp.str() + "/" + rel; }

    void map_drive(char letter, const std::string& target) {
        ASSERT_TRUE(drive_table_update(letter, target)) << letter << ": " << target;
    }
};
