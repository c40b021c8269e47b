// The choice of input files: the first match of a value with its name put in.
#include "menutool/menutool.h"

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

// Maps the volume SYS: and the drive P: onto a temporary tree, so that one menu file can be named
// as a volume path, a drive path or a host path.
class ChooseFile : public ::testing::Test {
  protected:
    // Declared first because the two initialisers below read its path; it is also destroyed last,
    // after both variables.
    testing_support::temp_dir tmp;
    testing_support::scoped_env volumes{"NW_VOLUMES", "SYS=" + tmp.str() + "/sys"};
    testing_support::scoped_env drives{"NW_DRIVES", tmp.str() + "/drives"};

    void SetUp() override {
        tmp.write("sys/CLASSES/T1/KVX001/S.MNU", "");
        tmp.write("sys/CLASSES/T1/KVX001/kvx001.use", "");
        // A directory whose name fits *.MNU, which must not be chosen by its own name or in place
        // of S.MNU.
        tmp.mkdir("sys/CLASSES/T1/KVX001/SUB.MNU");
        tmp.write("drives", "P: " + tmp.str() + "/sys/CLASSES\n");
    }
};

TEST_F(ChooseFile, FirstMatchInPlaceOfTheLastComponent) {
    const std::string host = tmp.str() + "/sys/CLASSES/T1/KVX001/";
    struct row {
        std::string value;
        std::optional<std::string> chosen;
    };
    // Matching ignores case, and only the last component takes the spelling on disk:
    // sys:classes\t1\kvx001\?.MNU keeps its lower-case directories and ends in S.MNU.
    const row rows[] = {
        {"SYS:CLASSES\\T1\\KVX001\\S.MNU", "SYS:CLASSES\\T1\\KVX001\\S.MNU"},
        {"SYS:CLASSES\\T1\\KVX001\\s.mnu", "SYS:CLASSES\\T1\\KVX001\\S.MNU"},
        {"SYS:CLASSES\\T1\\KVX001\\*.USE", "SYS:CLASSES\\T1\\KVX001\\kvx001.use"},
        {"sys:classes\\t1\\kvx001\\?.MNU", "sys:classes\\t1\\kvx001\\S.MNU"},
        {"P:\\T1\\KVX001\\*.MNU", "P:\\T1\\KVX001\\S.MNU"},
        {host + "*.use", host + "kvx001.use"},
        {"SYS:CLASSES\\T1\\KVX001\\*.TXT", std::nullopt},
        {"SYS:CLASSES\\T1\\NONE\\*.MNU", std::nullopt},
        {"SYS:CLASSES\\T1\\KVX001\\SUB.MNU", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(choose_file(r.value), r.chosen);
    }
}

TEST_F(ChooseFile, PatternWithoutDirectoryPartIsKept) {
    // With no backslash, "/" or ":" to put the found name after, a value that
    // matches stays as given, wildcards and all.
    tmp.write("sys/CLASSES/TOP.MNU", "");
    // The working directory belongs to the whole process, so it is put back before tmp goes away.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(tmp.path() / "sys/CLASSES");
    EXPECT_EQ(choose_file("*.MNU"), "*.MNU");
    EXPECT_EQ(choose_file("top.mnu"), "top.mnu");
    EXPECT_EQ(choose_file("*.USE"), std::nullopt);
    std::filesystem::current_path(before);
    // P: leads to CLASSES through the drives file, so this works from the old directory, and the
    // name goes after the colon.
    EXPECT_EQ(choose_file("P:*.MNU"), "P:TOP.MNU");
}

} // namespace
