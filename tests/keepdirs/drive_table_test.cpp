// keepdirs on a drive whose table is not a file to read: a FIFO where the
// drive table belongs maps no drive, and nothing waits at it.
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct outcome {
    int status;
    std::string log;
};

// Runs keepdirs without a terminal, the drive table at `table`, within a
// bounded time (124 when it had to be stopped).
outcome run_keepdirs(const testing_support::temp_dir& tmp, const std::string& table,
                     const std::string& args) {
    const std::string out = tmp.str() + "/out.log";
    const std::string cmd = "cd '" + tmp.str() + "' && NW_VOLUMES='TV=" + tmp.str() +
                            "' NW_DRIVES='" + table + "' timeout 20 setsid -w '" +
                            testing_support::built_program("keepdirs") + "' " + args + " > '" +
                            out + "' 2>&1 < /dev/null";
    const int rc = std::system(cmd.c_str());
    std::ifstream in(out, std::ios::binary);
    return {WIFEXITED(rc) ? WEXITSTATUS(rc) : -1,
            std::string(std::istreambuf_iterator<char>(in), {})};
}

// Each walk on drive K: gives, with a FIFO as the table, what it gives with
// no table at all (an unmapped drive), at once; with K: mapped in a plain
// table it walks the tree. The tree is left as each walk left it.
TEST(KeepdirsDriveTable, AFifoAsTheTableIsAnUnmappedDrive) {
    testing_support::temp_dir tmp;
    tmp.mkdir("tree/a");
    tmp.write("tree/b/x.txt", "x");
    tmp.write("mapped", "K: " + tmp.str() + "/tree\n");
    const std::string fifo = tmp.str() + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = tmp.str() + "/none";

    for (const char* args : {"/A '/D=K:\\'", "/R '/D=K:\\'", "/A '/D=K:\\a'"}) {
        SCOPED_TRACE(args);
        const outcome unmapped = run_keepdirs(tmp, missing, args);
        const outcome through_fifo = run_keepdirs(tmp, fifo, args);
        EXPECT_NE(through_fifo.status, 124) << "keepdirs waited at the FIFO";
        EXPECT_EQ(through_fifo.status, unmapped.status);
        EXPECT_EQ(through_fifo.log, unmapped.log);
        EXPECT_FALSE(fs::exists(tmp.path() / "tree/a/filler.@@@"));
        EXPECT_TRUE(fs::is_fifo(fifo));
        EXPECT_FALSE(fs::exists(missing));
    }
    const outcome mapped = run_keepdirs(tmp, tmp.str() + "/mapped", "/A '/D=K:\\'");
    EXPECT_EQ(mapped.status, 0);
    EXPECT_TRUE(fs::exists(tmp.path() / "tree/a/filler.@@@"));
}

} // namespace
