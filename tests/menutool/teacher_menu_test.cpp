// The teacher menu file name from the user's name on the server.
#include "menutool/teacher_menu.h"

#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(TeacherMenuFileName, FilledOrCutToTen) {
    struct row {
        std::string object_name;
        std::string file_name;
    };
    // The name is filled with underscores or cut to ten characters, then split after the eighth,
    // and "#" ends it: "TEACHER01" becomes "TEACHER01_" and so "TEACHER0.1_#". A zero byte ends
    // the name early; that row gives its length, 11, because a plain literal would stop at the
    // zero.
    const row rows[] = {
        {"SMITH", "SMITH___.__#"},
        {"TEACHER01", "TEACHER0.1_#"},
        {"ABCDEFGHIJ", "ABCDEFGH.IJ#"},
        {"ABCDEFGHIJKLMN", "ABCDEFGH.IJ#"},
        {"", "________.__#"},
        {std::string("AB\0CDEFGHIJ", 11), "AB______.__#"},
        {std::string(60, 'Q'), "QQQQQQQQ.QQ#"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.object_name);
        EXPECT_EQ(teacher_menu_file_name(r.object_name), r.file_name);
    }
}

TEST(TeacherMenuPath, FromTheConnectionsUser) {
    struct row {
        std::optional<std::string> nw_user;
        std::string path;
    };
    // The lower-case user comes out in upper case. An unset or empty user gives an empty path, not
    // one made of underscores.
    const row rows[] = {
        {"smith", "SYS:\\TEACHERS\\MENUS\\SMITH___.__#"},
        {"teacher01", "SYS:\\TEACHERS\\MENUS\\TEACHER0.1_#"},
        {std::nullopt, ""},
        {"", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.nw_user.value_or("(unset)"));
        testing_support::scoped_env user("NW_USER", r.nw_user);
        EXPECT_EQ(teacher_menu_path(), r.path);
    }
}

} // namespace
