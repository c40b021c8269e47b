// crsmap's logic on the workstation's own shell, with volumes in a temporary
// directory.
#include "crsmap/course_drives.h"

#include "platform/dos/path.h"
#include "platform/network/drive_table.h"
#include "tests/support/env_settings.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Calls crsmap_run in the test process with workstation_shell(), so the effect is read from a real
// table file. A test sets up its volumes first, because SetUp provides just the table and its
// setting.
class CrsmapOnTheWorkstation : public ::testing::Test {
  protected:
    void SetUp() override {
        env.set("NW_DRIVES", tmp.str() + "/drives");
        tmp.write("drives", hand_written);
    }
    // Volumes named NAME with their directory under the temporary directory.
    void volumes(std::initializer_list<std::string> names) {
        std::string setting;
        for (const auto& name : names) {
            setting += (setting.empty() ? "" : ":") + name + "=" + tmp.str() + "/vol/" + name;
            tmp.mkdir("vol/" + name);
        }
        env.set("NW_VOLUMES", setting);
    }
    // Reads the file anew on each call, so a comparison sees what is on disk at that moment.
    std::string table() const { return tmp.read("drives"); }

    const std::string hand_written = "# home directories\nH: /home/t1\n";
    testing_support::temp_dir tmp;
    testing_support::env_settings env;
};

TEST_F(CrsmapOnTheWorkstation, MapsTheThreeCourseDrivesAndUnmapsThem) {
    volumes({"SYS", "DATA", "ARCH"});
    tmp.mkdir("vol/SYS/COURSES");
    // The directory is spelled in mixed case although COURSES is asked for: the lookup ignores
    // case, and the table still gets the name as requested.
    tmp.mkdir("vol/DATA/Courses");
    tmp.write("vol/ARCH/COURSES/MATH/LESSON1.TXT", "x");

    EXPECT_EQ(crsmap_run(0, workstation_shell()), 0);
    EXPECT_EQ(table(), hand_written + "P: SYS:COURSES\nQ: DATA:COURSES\nR: ARCH:COURSES\n");
    // The drives reach the course directories for every later program.
    std::string host;
    // A lower-case DOS name has to come back with the spelling the directories have on the host.
    ASSERT_EQ(dos_host_path("R:\\math\\lesson1.txt", host), 0);
    EXPECT_EQ(host, tmp.str() + "/vol/ARCH/COURSES/MATH/LESSON1.TXT");
    ASSERT_EQ(dos_host_path("Q:\\", host), 0);

    // Mapping again keeps one line per drive.
    EXPECT_EQ(crsmap_run(0, workstation_shell()), 0);
    EXPECT_EQ(table(), hand_written + "P: SYS:COURSES\nQ: DATA:COURSES\nR: ARCH:COURSES\n");

    EXPECT_EQ(crsmap_run(1, workstation_shell()), 0);
    EXPECT_EQ(table(), hand_written);
    EXPECT_NE(dos_host_path("P:\\", host), 0);
}

TEST_F(CrsmapOnTheWorkstation, MapsWhatTheServerHas) {
    struct row {
        const char* what;
        // An initializer_list does not own its strings. Their arrays live as long as rows because
        // the rows are brace-initialized in place; a copy of a row kept longer would refer to dead
        // ones.
        std::initializer_list<std::string> volumes;
        std::initializer_list<std::string> courses; // volumes with a COURSES directory
        std::string added;
    };
    // A missing DATA:COURSES costs Q: alone and R: is still mapped. A missing SYS:COURSES leaves
    // nothing mapped, even though the other two volumes have theirs.
    const row rows[] = {
        {"single volume", {"SYS"}, {"SYS"}, "P: SYS:COURSES\n"},
        {"two volumes", {"SYS", "DATA"}, {"SYS", "DATA"}, "P: SYS:COURSES\nQ: DATA:COURSES\n"},
        {"no COURSES on volume 1",
         {"SYS", "DATA", "ARCH"},
         {"SYS", "ARCH"},
         "P: SYS:COURSES\nR: ARCH:COURSES\n"},
        {"no SYS:COURSES", {"SYS", "DATA", "ARCH"}, {"DATA", "ARCH"}, ""},
        {"no volumes", {}, {}, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A new directory for each row, so that a COURSES directory made for an earlier row cannot
        // be found. The table stays in tmp.
        testing_support::temp_dir server;
        std::string setting;
        for (const auto& name : r.volumes) {
            setting += (setting.empty() ? "" : ":") + name + "=" + server.str() + "/" + name;
            // The volume directory exists even where COURSES is left out, so the row tests a
            // missing course directory and not a missing volume.
            server.mkdir(name);
        }
        for (const auto& name : r.courses) {
            server.mkdir(name + "/COURSES");
        }
        env.set("NW_VOLUMES", setting);
        tmp.write("drives", hand_written);

        EXPECT_EQ(crsmap_run(0, workstation_shell()), 0);
        EXPECT_EQ(table(), hand_written + r.added);
        EXPECT_EQ(crsmap_run(1, workstation_shell()), 0);
        EXPECT_EQ(table(), hand_written);
    }
}

// Unmapping goes by drive letter and not by target: Q: is released although it points to a host
// directory, while H: and S: keep their lines and their order.
TEST_F(CrsmapOnTheWorkstation, UnmapReleasesWhateverTheCourseDrivesHold) {
    volumes({"SYS"});
    const std::string others = "H: /home/t1\nQ: /srv/old\nS: SYS:PUBLIC\n";
    tmp.write("drives", others + "P: SYS:COURSES\n");
    EXPECT_EQ(crsmap_run(3, workstation_shell()), 0);
    EXPECT_EQ(table(), "H: /home/t1\nS: SYS:PUBLIC\n");
}

} // namespace
