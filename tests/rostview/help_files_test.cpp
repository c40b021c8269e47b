// The four help files that ship with the program: each parses without a
// markup error and shows whole in a help box on the 80 x 25 screen.
#include "tests/rostview/browse_fixture.h"

#include "lib/msgbox/msgbox.h"
#include "lib/screen/screen.h"

#include <gmock/gmock.h>

#include <array>

namespace {

using rostview_testing::box_words;
using rostview_testing::find_box;
using rostview_testing::source_dir;

TEST(HelpFiles, ParseCleanlyAndShowWholeInTheHelpBox) {
    struct help_case {
        const char* name;
        char lead_in;
        const char* title;
        const char* last_words; // the end of the body
    };
    const std::vector<help_case> cases = {
        {classes_help_file, '^', "Your Classes", "[Esc] leaves the program."},
        {members_help_file, '^', "Students and Programs",
         "[Esc] goes back to the list of your classes."},
        {print_help_file, '$', "Print or Save", "[Esc] goes back to the list."},
        {save_help_file, '$', "Save to a File", "[Esc] goes back to Print or Save without saving."},
    };
    // One save area serves all four cases, so each pass closes its box before the next one opens.
    std::array<uint8_t, 5120> save_area{};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_double_install();
        int key_waits = 0;
        // The script would answer a key wait with a blank, so an unexpected wait is counted and
        // does not hang the test. The count must stay 0: called with 'H', msg_show returns while
        // the box is still up.
        const auto answers = answer_each_wait(' ', [&] { ++key_waits; });
        const std::string path = (source_dir() / "rostview/help" / c.name).string();
        std::array<char, 2000> text{};
        const unsigned length = load_text_file(path.c_str(), text.data(), text.size());
        ASSERT_GT(length, 0u);
        EXPECT_LT(length, text.size()) << "the whole file fits the help buffer";

        // Markup errors are looked for on standard error, so the capture surrounds the msg_show
        // call alone.
        testing::internal::CaptureStderr();
        msg_show(std::string_view(text.data(), length), static_cast<uint16_t>(length), c.lead_in,
                 'H', save_area);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors, "");
        EXPECT_EQ(key_waits, 0);

        const auto box = find_box(0x20);
        ASSERT_TRUE(box);
        // The words are compared without regard to where the box breaks its lines. Title, last
        // words of the body and key line together show that nothing was cut off at either end.
        const std::string words = box_words();
        EXPECT_THAT(words, ::testing::StartsWith(c.title));
        EXPECT_THAT(words, ::testing::HasSubstr(c.last_words));
        EXPECT_THAT(words, ::testing::EndsWith("[Esc] = Continue"));
        msg_close();
    }
}

} // namespace
