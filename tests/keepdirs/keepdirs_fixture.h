// A fresh tree for each keepdirs test: a temporary directory that is the
// volume TV: of the file server (so that paths stay short), the virtual
// terminal of the test double, and keepdirs run in-process on the screen.
#pragma once

#include "keepdirs/keepdirs.h"
#include "platform/machine/keys.h"
#include "platform/terminal/test_double.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace keepdirs_testing {

class keepdirs_tree : public ::testing::Test {
  protected:
    void SetUp() override { test_double_install(); }

    // keepdirs with these arguments, on the screen of the test double.
    int run(const std::vector<std::string>& args, output_form form = output_form::screen) {
        std::vector<std::string_view> views(args.begin(), args.end());
        return keepdirs_run(views, form);
    }

    bool exists(const std::string& rel) const { return std::filesystem::exists(tmp.path() / rel); }
    bool is_file(const std::string& rel) const {
        return std::filesystem::is_regular_file(std::filesystem::symlink_status(tmp.path() / rel));
    }

    // The figure written at row 3 or 4, column 32.
    std::string counter(int row) const {
        std::string text = test_double_text_at(row, 32, 12);
        return text.substr(0, text.find(' '));
    }

    testing_support::temp_dir tmp;
    testing_support::scoped_env volumes{"NW_VOLUMES", "TV=" + tmp.str()};
};

} // namespace keepdirs_testing
