// The built menutool as a user runs it: arguments, the choice of files, the
// teacher menu of the logged-in user, and the exit status.
#include "tests/menutool/menutool_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The byte that starts each menu line in these tests, program and teacher menus alike.
const std::string M = "\xB3";
const std::string menu = M + "!Word^%V%G^:WP51\r\n";
// The columns are blank-filled, so the counts depend on the text: "WP51" and 5 blanks make 9,
// "Word" and 34 make 38. Another description needs another count of blanks.
const std::string menu_out = "ID: WP51     DESC: Word" + std::string(34, ' ') + "\r\n";
const std::string teacher = M + ":Mine^:F:\\MINE.EXE^\r\n";
// Here the description fills 39 columns (4 + 35) and the path 28 (11 + 17); the "Other" row
// further down keeps the same widths with 5 + 34 and 1 + 27.
const std::string teacher_out =
    "DESC:Mine" + std::string(35, ' ') + "PATH:F:\\MINE.EXE" + std::string(17, ' ') + "\r\n";
// One whole record of 70 bytes, with the name at offset 0 and the user ID at 26. Each replace puts
// in as many bytes as it takes out; otherwise the later field would move and the record change its
// size.
const std::string users = [] {
    std::string r(70, '\0');
    r.replace(0, 3, "Kim");
    r.replace(26, 3, "KIM");
    return r;
}();
const std::string users_out = "NAME:Kim USERID:KIM \r\n";

class MenutoolProgram : public menutool_test {
  protected:
    void SetUp() override {
        // Must come first: it makes the volume's directories and sets the environment that the
        // files below and each run rely on.
        menutool_test::SetUp();
        tmp.write("sys/CLASSES/T1/KVX001/S.MNU", menu);
        tmp.write("sys/CLASSES/T1/KVX001/KVX001.USE", users);
        // The names are those the program derives from the users "smith" and "teacher01"; with any
        // other spelling, the logged-in rows would find no menu.
        tmp.write("sys/TEACHERS/MENUS/SMITH___.__#", teacher);
        tmp.write("sys/TEACHERS/MENUS/TEACHER0.1_#", M + ":Other^:X^\r\n");
        // A second copy in the directory that run() changes to, so that a plain "S.MNU" is found
        // there and "*.MNU" fails in spite of a matching file.
        tmp.write("run/S.MNU", menu);
    }
};

TEST_F(MenutoolProgram, ArgumentsFilesAndStatus) {
    const std::string dir = "SYS:CLASSES\\T1\\KVX001\\";
    struct row {
        const char* what;
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // The status follows the program file alone: a student file that was listed still ends with 1
    // when no program file was, and a missing student file does not spoil a 0. Students come out
    // first even when /P stands before /S.
    const row rows[] = {
        {"no arguments", {}, "", 1},
        {"only unknown arguments", {"/X=1", "P=" + dir + "S.MNU", "/S"}, "", 1},
        {"program file", {"/P=" + dir + "S.MNU"}, menu_out, 0},
        {"lower-case option and value", {"/p=sys:classes\\t1\\kvx001\\s.mnu"}, menu_out, 0},
        {"wildcard program file", {"/P=" + dir + "*.MN?"}, menu_out, 0},
        {"wildcard through a drive", {"/P=P:\\T1\\KVX001\\*.*NU"}, menu_out, 0},
        {"drive path", {"/P=P:T1\\KVX001\\S.MNU"}, menu_out, 0},
        {"host path", {"/P=" + tmp.str() + "/sys/CLASSES/T1/KVX001/s.mnu"}, menu_out, 0},
        {"host wildcard", {"/P=" + tmp.str() + "/sys/CLASSES/T1/KVX001/*.MNU"}, menu_out, 0},
        {"wildcard without a directory part cannot be opened", {"/P=*.MNU"}, "", 1},
        {"plain name in the current directory", {"/P=S.MNU"}, menu_out, 0},
        {"no matching program file", {"/P=" + dir + "*.TXT"}, "", 1},
        {"missing directory", {"/P=SYS:CLASSES\\NONE\\S.MNU"}, "", 1},
        {"empty value", {"/P="}, "", 1},
        {"student file alone ends with 1", {"/S=" + dir + "*.USE"}, users_out, 1},
        {"students, then programs",
         {"/P=" + dir + "S.MNU", "/S=" + dir + "KVX001.USE"},
         users_out + menu_out,
         0},
        {"students, then a missing program file",
         {"/S=" + dir + "KVX001.USE", "/P=" + dir + "X.MNU"},
         users_out,
         1},
        {"missing student file, then programs",
         {"/S=" + dir + "X.USE", "/P=" + dir + "S.MNU"},
         menu_out,
         0},
        {"/C without a user", {"/C"}, "", 1},
        {"/C without a user, other options not looked at", {"/P=" + dir + "S.MNU", "/c"}, "", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const auto result = run(r.args);
        EXPECT_EQ(result.out, r.out);
        EXPECT_EQ(result.status, r.status);
        // Checked for the failing rows too: a failure shows in the status, never as a message.
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(MenutoolProgram, TeacherMenuOfTheLoggedInUser) {
    struct row {
        // Without a value the variable is not set at all, which is a case apart from set but
        // empty; both must end with 1.
        std::optional<std::string> user;
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    // In the second row /cx stands between a student and a program option that would both give
    // output, yet only the teacher menu may appear. "jones" is logged in but has no menu file, so
    // the result is the same as with no user.
    const row rows[] = {
        {"smith", {"/C"}, teacher_out, 0},
        {"Smith",
         {"/S=SYS:CLASSES\\T1\\KVX001\\KVX001.USE", "/cx", "/P=SYS:CLASSES\\T1\\KVX001\\S.MNU"},
         teacher_out,
         0},
        {"teacher01",
         {"/C"},
         "DESC:Other" + std::string(34, ' ') + "PATH:X" + std::string(27, ' ') + "\r\n",
         0},
        {"jones", {"/C"}, "", 1},
        {std::nullopt, {"/C"}, "", 1},
        {"", {"/C"}, "", 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.user.value_or("(unset)"));
        // The setting outlasts the pass, so each row has to make its own before the program starts
        // and inherits it.
        env.set("NW_USER", r.user);
        const auto result = run(r.args);
        EXPECT_EQ(result.out, r.out);
        EXPECT_EQ(result.status, r.status);
        EXPECT_EQ(result.err, "");
    }
}

TEST_F(MenutoolProgram, UnreadableFilesFail) {
    const auto path = tmp.path() / "sys/CLASSES/T1/KVX001/S.MNU";
    std::filesystem::permissions(path, std::filesystem::perms::none);
    // Taking the permissions away does not stop a privileged user such as root, so the test first
    // tries the file itself.
    if (std::ifstream(path).is_open())
        GTEST_SKIP() << "this user reads files without read permission";
    const auto result = run({"/P=SYS:CLASSES\\T1\\KVX001\\S.MNU"});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, 1);
}

TEST_F(MenutoolProgram, FullOutputDeviceEndsWithOne) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    // Needed by the /C pass only; without a user it would end with 1 before writing anything, and
    // the test would prove nothing.
    env.set("NW_USER", "smith");
    const std::string rc = tmp.str() + "/rc";
    for (const std::string arg : {"/P=SYS:CLASSES\\T1\\KVX001\\S.MNU", "/C"}) {
        SCOPED_TRACE(arg);
        // Built by hand because run() sends the output to a regular file. The echo after the
        // semicolon makes the shell itself end with 0 whatever the program returned, so the
        // program's status is read from the file.
        const std::string line = command({arg}) + " >/dev/full 2>/dev/null; echo $? >" +
                                 testing_support::shell_quote(rc);
        ASSERT_EQ(std::system(line.c_str()), 0);
        EXPECT_EQ(tmp.read("rc"), "1\n");
    }
}

// A write to a pipe whose reader has gone is a DOS write error, not the end
// of the process by SIGPIPE.
TEST_F(MenutoolProgram, OutputPipeClosedEarlyEndsWithOne) {
    // Far more output than a pipe holds, so that writes go on after the
    // reader has gone.
    std::string lines;
    // Each line is 5 bytes, so the menu file has 65000.
    for (int i = 0; i < 13000; ++i)
        lines += M + "!x\r\n";
    tmp.write("sys/CLASSES/T1/KVX001/S.MNU", lines);
    const std::string rc = tmp.str() + "/rc";
    // The braces keep the echo on the program's side of the pipe, where $? is the program's status
    // and not that of head. Death by SIGPIPE would leave 141 in the file instead of 1.
    const std::string line = "{ " + command({"/P=SYS:CLASSES\\T1\\KVX001\\S.MNU"}) +
                             " 2>/dev/null; echo $? >" + testing_support::shell_quote(rc) +
                             "; } | head -c 100 >/dev/null";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(tmp.read("rc"), "1\n");
}

} // namespace
