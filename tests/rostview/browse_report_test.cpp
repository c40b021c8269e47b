// F3 on the two browse screens: the reports as the captured printer and the
// H: drive receive them.
#include "tests/rostview/browse_fixture.h"

#include "lib/screen/keyboard.h"
#include "platform/dos/system.h"
#include "rostview/members.h"
#include "tests/support/text_split.h"

#include <gmock/gmock.h>

namespace {

using rostview_testing::browse_screens;
using rostview_testing::program_line;
using rostview_testing::student_record;
using testing_support::split;

std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// Two loaded classes under a fixed clock. The files are written before load_classes reads them,
// and the base fixture must be set up first because make_class writes into its volume.
class BrowseReports : public browse_screens {
  protected:
    void SetUp() override {
        browse_screens::SetUp();
        // A clock that stands still keeps the time of the run out of the reports, which the
        // comparison of two print jobs relies on.
        dos_clock_fix(dos_clock_moment{2026, 3, 9, 8, 30});
        make_class("KVX2", "Biology", {student_record("Young, Ann", "AYOUNG")},
                   {program_line("Cells", "C1")});
        // Neither the students nor the programs are written in ID order. By ID the students are
        // abrown, EADAMS, TSMITH, by name Adams, Brown, Smith, so file order, name order and ID
        // order all differ.
        make_class("KVX1", "algebra I",
                   {student_record("Smith, Tom", "TSMITH"), student_record("Adams, Eve", "EADAMS"),
                    student_record("Brown, Al", "abrown")},
                   {program_line("Word Processing", "WP51"), program_line(long_title, "LONG"),
                    program_line("Fractions", "FRAC")});
        ASSERT_EQ(load_classes("T1"), 2);
    }
    void TearDown() override {
        dos_clock_fix(std::nullopt);
        browse_screens::TearDown();
    }

    // The printed rows of one job: the lines after its eight heading lines.
    static std::vector<std::string> rows_of(const std::string& job) {
        auto lines = split(job, "\r\n");
        // Eight pieces or fewer leave no row to return; without this check the erase could run
        // past the end. A job of headings alone splits into nine pieces: eight are erased and the
        // last is popped, which gives an empty list.
        if (lines.size() <= 8) return {};
        lines.erase(lines.begin(), lines.begin() + 8);
        lines.pop_back(); // what follows the last line feed: the form feed
        return lines;
    }

    // 99 characters, of which the first 38 are all 'L'; an 'M' in a report would mean that the cut
    // came too late.
    const std::string long_title = std::string(40, 'L') + std::string(59, 'M');
};

TEST_F(BrowseReports, ClassReportIsPrintedAtOnceWithoutTheDialog) {
    browse({key_f3});
    EXPECT_EQ(seen_screens.size(), 1u) << "no dialog, no key awaited";
    EXPECT_FALSE(browse_state.exit_requested);
    const auto jobs = split(printed(), "\f");
    // Each page ends in a form feed, so n pages split into n + 1 pieces, the last one empty. Two
    // pieces mean one page.
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(split(jobs[0], "\r\n")[0], blanks(28) + "CLASS DESCRIPTION REPORT");
    EXPECT_THAT(rows_of(jobs[0]),
                ::testing::ElementsAre(blanks(21) + "algebra I", blanks(21) + "Biology"));
    // A second call adds to seen_screens, so element 1 is the first screen of this call.
    browse({key_esc});
    EXPECT_EQ(seen_screens[1], seen_screens[0]) << "the class screen comes back";
}

TEST_F(BrowseReports, StudentReportIsSortedByIdAndPrintsTheSameTwice) {
    // F10 opens the class, F3 the dialog, and each of the next two F10 prints once. The first Esc
    // closes the dialog, the second leaves the members screen, which is therefore screen 5.
    browse({key_f10, key_f3, key_f10, key_f10, key_esc, key_esc});
    ASSERT_EQ(seen_screens.size(), 6u);
    EXPECT_THAT(seen_screens[2], ::testing::HasSubstr("Print/Save Options"));
    const auto jobs = split(printed(), "\f");
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[0], jobs[1]);
    EXPECT_EQ(split(jobs[0], "\r\n")[0], blanks(33) + "STUDENT REPORT");
    // IDs are compared without regard to case: by byte value "abrown" would come after "TSMITH".
    EXPECT_THAT(rows_of(jobs[0]),
                ::testing::ElementsAre(blanks(7) + "abrown" + blanks(22) + "Brown, Al",
                                       blanks(7) + "EADAMS" + blanks(22) + "Adams, Eve",
                                       blanks(7) + "TSMITH" + blanks(22) + "Smith, Tom"));
    // The lists on the screen kept their order: name first.
    EXPECT_THAT(seen_screens[5], ::testing::HasSubstr("Adams, Eve               (EADAMS    )"));
}

TEST_F(BrowseReports, ProgramReportIsInIdOrderWithTitlesCutTo38) {
    // Right moves to the programs first, because F3 reports on the list that has the keyboard.
    browse({key_f10, key_right, key_f3, key_f10, key_esc, key_esc});
    const auto jobs = split(printed(), "\f");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(split(jobs[0], "\r\n")[0], blanks(33) + "PROGRAM REPORT");
    EXPECT_THAT(rows_of(jobs[0]),
                ::testing::ElementsAre(blanks(8) + "FRAC" + blanks(22) + "Fractions",
                                       blanks(8) + "LONG" + blanks(22) + long_title.substr(0, 38),
                                       blanks(8) + "WP51" + blanks(22) + "Word Processing"));
}

TEST_F(BrowseReports, SavingThreeStudentsWritesThreeLines) {
    std::vector<uint16_t> keys{key_f10, key_f3, key_right, key_f10};
    // Going through uint8_t keeps a negative char from setting the high byte of the key code.
    for (char c : std::string("H:\\ROSTER.TXT"))
        keys.push_back(static_cast<uint8_t>(c));
    // F10 ends the file name. The last Esc is typed on the members screen, which is what
    // seen_screens.back() holds.
    keys.insert(keys.end(), {key_f10, key_esc, key_esc, key_esc});
    browse(keys);
    EXPECT_EQ(saved("ROSTER.TXT"), "USERID: abrown NAME: Brown, Al \r\n"
                                   "USERID: EADAMS NAME: Adams, Eve \r\n"
                                   "USERID: TSMITH NAME: Smith, Tom \r\n");
    EXPECT_EQ(printed(), "");
    EXPECT_THAT(seen_screens.back(), ::testing::HasSubstr("Students and Programs in algebra I"));
}

TEST_F(BrowseReports, NothingIsPrintedFromAnEmptyList) {
    make_class("KVX3", "Chemistry", {}, {program_line("Atoms", "AT1")});
    // SetUp has already loaded two classes; the tables are released and read again so that the
    // third appears.
    release_classes();
    ASSERT_EQ(load_classes("T1"), 3);
    // Two Downs reach Chemistry, the third class. The first Esc closes the box about missing
    // students, F3 then meets the empty list, and its notice is what stands at key 5.
    browse({key_down, key_down, key_f10, key_esc, key_f3, key_esc, key_esc});
    ASSERT_EQ(seen_boxes.size(), 7u);
    EXPECT_EQ(seen_boxes[5], "Nothing to Print/Save [Esc]=Continue");
    EXPECT_EQ(printed(), "");
}

// The bundled demo server: teacher T1's dozen classes in case-insensitive
// order, and the class of 60 students printing on two pages.
TEST_F(BrowseReports, DemoServerClassesAndTheTwoPageStudentList) {
    release_classes();
    // SYS: points at the demo tree until the end of this test body, so the load and the browsing
    // below must both happen while this object lives.
    testing_support::scoped_env demo{
        "NW_VOLUMES", "SYS=" + (rostview_testing::source_dir() / "demo/server/sys").string()};
    ASSERT_EQ(load_classes("T1"), 12);
    EXPECT_THAT(std::vector<std::string>(catalogue.class_descriptions.begin(),
                                         catalogue.class_descriptions.begin() + 12),
                ::testing::ElementsAre("algebra I - period 2", "Art History", "biology - period 5",
                                       "Chemistry", "computer literacy",
                                       "Drama Club (no students yet)", "earth science",
                                       "English 10 - Keyboarding Lab (60 students)", "French I",
                                       "Geometry - no menu file", "music theory", "World History"));
    // 'E' alone would also fit "earth science"; with 'N' the highlight reaches "English 10". F10
    // is key 2, so screen 3 is the members screen.
    browse({'E', 'N', key_f10, key_f3, key_f10, key_esc, key_esc});
    EXPECT_THAT(seen_screens[3], ::testing::HasSubstr("Highlighted Item 1 of 60"));
    const auto jobs = split(printed(), "\f");
    ASSERT_EQ(jobs.size(), 3u) << "two pages, each ending in a form feed";
    EXPECT_THAT(jobs[1], ::testing::HasSubstr("Page 2"));
}

} // namespace
