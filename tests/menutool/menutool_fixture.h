// Runs the built menutool against a file server in a fresh temporary
// directory: volume SYS, drive P: mapped to SYS:CLASSES, no user logged in.
#pragma once

#include "tests/support/built_program.h"
#include "tests/support/env_settings.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// What one run of the program left: exit status, standard output, standard
// error, byte for byte.
struct menutool_run {
    int status = -1;
    std::string out;
    std::string err;
};

class menutool_test : public ::testing::Test {
  protected:
    void SetUp() override {
        program = testing_support::built_program("menutool");
        ASSERT_TRUE(std::filesystem::exists(program)) << program;
        tmp.mkdir("sys/CLASSES");
        tmp.mkdir("run");
        env.set("NW_VOLUMES", "SYS=" + tmp.str() + "/sys");
        env.set("NW_DRIVES", tmp.str() + "/drives");
        env.set("NW_USER", std::nullopt);
        tmp.write("drives", "P: SYS:CLASSES\n");
    }

    // The program and its arguments as a shell command.
    std::string command(const std::vector<std::string>& args) const {
        std::string line = testing_support::shell_quote(program);
        for (const auto& a : args)
            line += " " + testing_support::shell_quote(a);
        return line;
    }

    // Runs the program in `cwd` (the temporary directory's "run" below it
    // when empty), standard output into a file.
    menutool_run run(const std::vector<std::string>& args, const std::string& cwd = "") const {
        const std::string dir = cwd.empty() ? tmp.str() + "/run" : cwd;
        const std::string out = tmp.str() + "/out", err = tmp.str() + "/err",
                          rc = tmp.str() + "/rc";
        const std::string line = "cd " + testing_support::shell_quote(dir) + " && " +
                                 command(args) + " >" + testing_support::shell_quote(out) + " 2>" +
                                 testing_support::shell_quote(err) + "; echo $? >" +
                                 testing_support::shell_quote(rc);
        EXPECT_EQ(std::system(line.c_str()), 0) << line;
        return {std::stoi(tmp.read("rc")), tmp.read("out"), tmp.read("err")};
    }

    std::string program;
    testing_support::temp_dir tmp;
    testing_support::env_settings env;
};
