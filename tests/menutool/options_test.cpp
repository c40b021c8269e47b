// The menutool command line.
#include "menutool/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes the list by value so that a row's braced literals, or a braced list in a call, become the
// argument list directly; the views point at string literals, which outlive the call.
menutool_options parse(std::vector<std::string_view> args) {
    return parse_options(args);
}

TEST(ParseOptions, ArgumentsInOrder) {
    struct row {
        std::vector<std::string_view> args;
        std::string student_file;
        bool generic_only;
        std::string program_file;
        bool typed_form;
        bool teacher_menu;
    };
    // The last student option decides both the file and the filter: "/G=a", "/S=b" gives "b" with
    // generic_only off again. The program options differ: the later file wins, but typed_form
    // stays on once /B was seen, so "/B=a", "/P=b" gives "b" with typed_form true.
    const row rows[] = {
        {{"/S=users.use"}, "users.use", false, "", false, false},
        {{"/s=a", "/p=b"}, "a", false, "b", false, false},
        {{"/G=a", "/S=b"}, "b", false, "", false, false},
        {{"/S=a", "/g=b"}, "b", true, "", false, false},
        {{"/B=a", "/P=b"}, "", false, "b", true, false},
        {{"/P=a", "/b=b"}, "", false, "b", true, false},
        {{"/P=SYS:A\\B=C.MNU"}, "", false, "SYS:A\\B=C.MNU", false, false},
        {{"/S="}, "", false, "", false, false},
        {{"/c"}, "", false, "", false, true},
        {{"/P=x", "/Cwhatever"}, "", false, "x", false, true},
        {{"/C", "/S=u"}, "u", false, "", false, true},
        {{"/S", "/P", "S=x", "-P=x", "/X=y", "", "/"}, "", false, "", false, false},
    };
    for (const auto& r : rows) {
        std::string shown;
        // Shown between blanks, so an empty argument leaves just a second blank in the trace.
        for (auto a : r.args)
            shown += std::string(a) + " ";
        SCOPED_TRACE(shown);
        const auto o = parse(r.args);
        EXPECT_EQ(o.student_file, r.student_file);
        EXPECT_EQ(o.generic_only, r.generic_only);
        EXPECT_EQ(o.program_file, r.program_file);
        EXPECT_EQ(o.typed_form, r.typed_form);
        EXPECT_EQ(o.teacher_menu, r.teacher_menu);
    }
}

} // namespace
