/*
 * Checks the error box of keepdirs on the test double's screen, from a whole run with a start
 * directory that does not exist and from direct calls without memory. Keys are scripted before the
 * run, and a callback at the key wait sees the box while it is still up. Tones, cursor and the
 * remaining screen are checked after the call returns.
 */
#include "keepdirs/copy_error_box.h"

#include "lib/screen/screen.h"
#include "tests/keepdirs/keepdirs_fixture.h"
#include "tests/support/input_script.h"

#include <gmock/gmock.h>

namespace {

using keepdirs_testing::keepdirs_tree;
using KeepdirsCopyErrorBox = keepdirs_tree;
using ::testing::HasSubstr;

TEST_F(KeepdirsCopyErrorBox, AddOnMissingStartDirectoryWaitsForEsc) {
    // These keys come before Esc and must not close the box.
    test_double_push_keys({'x', key_f1, key_enter});
    std::string box;
    // The picture is taken during the wait, because the box is gone from the screen once the run
    // ends.
    const auto answers = answer_each_wait(key_esc, [&] { box = test_double_text(); });

    EXPECT_EQ(run({"/A", "/D=TV:missing"}), 1);

    EXPECT_THAT(box, HasSubstr("Error !"));
    EXPECT_THAT(box, HasSubstr("'VolInfo'"));
    EXPECT_THAT(box, HasSubstr("Press [Esc] to continue."));
    EXPECT_THAT(box, ::testing::Not(HasSubstr("TAPE BACKUP"))) << "the screen is cleared first";
    const auto tones = test_double_tones();
    ASSERT_EQ(tones.size(), 3u);
    for (const auto& t : tones) {
        EXPECT_NEAR(t.frequency, 300u, 1u);
        EXPECT_EQ(t.ticks, 9u);
    }
    EXPECT_EQ(test_double_text(), "") << "the cleared screen comes back under the box";
    EXPECT_FALSE(test_double_cursor().hidden);
    EXPECT_FALSE(exists("missing"));
}

// A terminal too small for the screen shows a request to enlarge it: the
// box could be neither read nor answered, so its text is written below the
// counters and nothing waits.
TEST_F(KeepdirsCopyErrorBox, UnseenBoxIsWrittenAsTextWithoutAKeyWait) {
    test_double_install({.picture_hidden = true});
    bool waited = false;
    test_double_on_key_wait([&] {
        waited = true;
        // Should the program wait after all, this key gives it something to read, so the failure
        // appears in waited.
        test_double_push_key(0x011B);
    });

    EXPECT_EQ(run({"/A", "/D=TV:missing"}), 1);

    EXPECT_FALSE(waited);
    EXPECT_TRUE(test_double_tones().empty());
    EXPECT_EQ(test_double_row(1).substr(0, 27), "Creating zero byte files to");
    EXPECT_EQ(test_double_row(9).substr(0, 8), "Error ! ");
    const std::string text = test_double_text();
    EXPECT_THAT(text, HasSubstr("with 'VolInfo'"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("Press [Esc]")));
    EXPECT_FALSE(exists("missing"));
}

TEST(KeepdirsCopyErrorBoxAreas, WithoutMemory) {
    struct row {
        const char* name;
        bool save_area;
        std::string row9;
    } const rows[] = {
        {"no save area", false, "Memory Error"},
        {"no text area", true, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        test_double_install();
        vid_set_cursor(9, 1);
        // Hidden beforehand, so a visible cursor afterwards shows that the call brought it back.
        vid_hide_cursor();
        std::uint8_t save[box_save_area_bytes];
        // The text area is null in both rows; only the save area differs.
        run_copy_error_box(r.save_area ? save : nullptr, nullptr);
        // Padding to 12 columns makes the empty expectation mean 12 blanks, so a message in that
        // place would fail.
        EXPECT_EQ(test_double_text_at(9, 1, 12), (r.row9 + std::string(12, ' ')).substr(0, 12));
        EXPECT_FALSE(test_double_cursor().hidden);
        EXPECT_EQ(test_double_keys_left(), 0u);
    }
}

} // namespace
