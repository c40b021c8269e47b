/*
 * Checks the exact text that reports leave on a printer and in a saved file, and the screens shown
 * on the way. Each report test builds a sample_report, runs it through report_print or
 * save_report_until_esc, then reads the output back and splits it at line ends or form feeds to
 * compare pieces by index. Keys are scripted before the call, and each wait for a key is recorded
 * in `waits` with its screen, boxes and ticks. Cases in one loop share the output path, the
 * recorded waits and the tick origin, so a loop must clear whatever its checks would otherwise see
 * from the case before.
 */
#include "rostview/report_output.h"

#include "platform/dos/system.h"
#include "rostview/report_options.h"
#include "tests/rostview/report_session.h"
#include "tests/support/pty_port.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using rostview_testing::report_session;
using rostview_testing::sample_report;
using rostview_testing::split;
using ::testing::HasSubstr;

const std::string blanks_72(72, ' ');
// One byte per column in code page 437. The same rule in UTF-8 takes three bytes per column, which
// is why the character set test builds its own.
const std::string rule(80, '\xC4');

std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

class ReportPrint : public report_session {
  protected:
    void SetUp() override {
        // The base comes first: it installs the virtual terminal and sets the printer path. The
        // empty key script then makes any wait for a key fail the test, so a print that
        // unexpectedly stops at a box cannot pass.
        report_session::SetUp();
        dos_clock_fix(dos_clock_moment{1990, 1, 5, 14, 7});
        type_keys({});
    }
    void TearDown() override {
        // The fixed time is not held in the fixture object, so it has to be given back here or it
        // would outlast the test.
        dos_clock_fix(std::nullopt);
        report_session::TearDown();
    }
    void print(const sample_report& report) {
        report_print(report.rows, *report.layout, report.count());
    }
};

// Belongs to the moment fixed in SetUp: 14:07 prints as 2:07, and the month is padded to two
// places while the day is not.
const std::string date_1990 = "Date  1/5/90" + blanks(56) + "Time 2:07";

// The printed class report of sample_report('C', 2), its first class
// renamed, with the given rule under the heading.
std::string class_report_text(const std::string& rule_line, const std::string& first_class) {
    // Only the rule and the class name are parameters, because they hold the characters that
    // differ between character sets; the rest is ASCII. Eight lines come before the first row,
    // counting the empty one after the date, and the form feed follows the last row's line end
    // directly.
    return blanks(28) + "CLASS DESCRIPTION REPORT\r\n" + blanks(40) + "\r\n" + blanks_72 +
           "page 1\r\n" + blanks(40) + "\r\n" + date_1990 + "\r\n\r\n" + blanks(33) +
           "Current Classes" + blanks(11) + "\r\n" + rule_line + "\r\n" + blanks(21) + first_class +
           "\r\n" + blanks(21) + "Class 2\r\n\f";
}

TEST_F(ReportPrint, ClassReportIsLaidOutCharacterByCharacter) {
    sample_report report('C', 2);
    print(report);
    EXPECT_EQ(printed(), class_report_text(rule, "Class 1"));
    EXPECT_TRUE(waits.empty());
    // The wait box was up for at least 18 ticks and is gone again.
    EXPECT_GE(test_double_ticks() - start_ticks, 18u);
    // 0x30 is the attribute by which report_session finds the notice box.
    EXPECT_FALSE(rostview_testing::find_box(0x30));
}

// A spooler reads text in the machine's character set, UTF-8; a printer on
// the port, as on the PC, reads code page 437. Either way the layout (line
// ends, form feeds, padding) is the same.
TEST_F(ReportPrint, EachPrinterPathGetsTheReportInItsForm) {
    std::string utf8_rule;
    for (int i = 0; i < 80; ++i)
        utf8_rule += "\u2500";
    // Octal escapes stop after three digits. A hexadecimal escape would take the following "a" of
    // "ais" as one more digit.
    const std::string class_name = "Fran\207ais \202t\202"; // \207 is ç, \202 é
    const std::string cp437_report = class_report_text(rule, class_name);
    const std::string utf8_report = class_report_text(utf8_rule, "Fran\u00E7ais \u00E9t\u00E9");
    testing_support::pty_port port;
    ASSERT_FALSE(port.path().empty()) << "no pseudo-terminal to stand in for the port";

    enum class path_kind { command, file, device };
    struct path_case {
        path_kind kind;
        std::optional<std::string> charset;
        bool utf8;
    };
    // Each kind runs once with the character set unset, to show its default, and once with the
    // setting that reverses that default.
    const std::vector<path_case> cases = {
        {path_kind::command, std::nullopt, true}, {path_kind::command, "cp437", false},
        {path_kind::file, std::nullopt, false},   {path_kind::file, "utf-8", true},
        {path_kind::device, std::nullopt, false}, {path_kind::device, "utf-8", true},
    };
    std::size_t device_bytes = 0;
    for (const auto& c : cases) {
        // The command and file cases both end up in job.out, so one read serves both. A setting
        // that starts with "|" is a shell command fed with the job, hence the quotes around the
        // path.
        const std::string job = (dir.path() / "job.out").string();
        const std::string where = c.kind == path_kind::command ? "|cat > '" + job + "'"
                                  : c.kind == path_kind::file  ? job
                                                               : port.path();
        SCOPED_TRACE(where + ", charset " + c.charset.value_or("unset"));
        env.set("NW_PRINTER", where);
        env.set("NW_PRINTER_CHARSET", c.charset);
        // Without this, a case that printed nothing could pass on the output of an earlier one.
        std::filesystem::remove(job);
        sample_report report('C', 2);
        report.rows[0]->text = class_name;
        print(report);
        const std::string& expected = c.utf8 ? utf8_report : cp437_report;
        std::string got;
        // Both device cases print to the same port, and what it has received adds up, so the
        // earlier job is cut off the front. The first job is 508 bytes in code page 437 and the
        // second 671 in UTF-8: the second case asks for 1179 bytes and compares from offset 508.
        if (c.kind == path_kind::device) {
            got = port.received(device_bytes + expected.size()).substr(device_bytes);
            device_bytes += got.size();
        } else {
            got = dir.read("job.out");
        }
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(waits.empty()) << "the printer was ready";
    }
}

TEST_F(ReportPrint, StudentAndProgramColumnsFollowTheirGapAndMargin) {
    struct column_case {
        char kind;
        int gap, margin;
        std::string heading, row;
    };
    // The expected numbers fit a line of 80 columns. For 'S', a first column of 14, a gap of 14
    // and a second column of 38 make 66, leaving a margin of 7 on either side. Headings are
    // centred in their column and rows start at its left edge: "UserID" has 4 blanks on both sides
    // within 14, so it starts at 7 + 4 = 11, while "S1" starts at 7 and is filled up with 12
    // blanks before the gap.
    const std::vector<column_case> cases = {
        {'C', 42, 21, blanks(33) + "Current Classes" + blanks(11), blanks(21) + "Class 1"},
        {'S', 14, 7, blanks(11) + "UserID" + blanks(4) + blanks(31) + "Name" + blanks(17),
         blanks(7) + "S1" + blanks(14 + 12) + "Item 1"},
        {'P', 15, 8, blanks(9) + "ProgramID" + blanks(1) + blanks(29) + "Description" + blanks(13),
         blanks(8) + "P1" + blanks(15 + 9) + "Item 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove(printer_path());
        sample_report report(c.kind, 1);
        const auto geometry = report_geometry_of(*report.layout);
        EXPECT_EQ(geometry.gap, c.gap);
        EXPECT_EQ(geometry.margin, c.margin);
        print(report);
        const auto lines = split(printed(), "\r\n");
        // One row gives exactly ten pieces: eight heading lines, the row, and the form feed after
        // the last line end. The assertion guards the indexing below.
        ASSERT_GE(lines.size(), 10u);
        EXPECT_EQ(lines[6], c.heading);
        EXPECT_EQ(lines[7], rule);
        EXPECT_EQ(lines[8], c.row);
    }
}

TEST_F(ReportPrint, PagesHoldFiftyTwoRows) {
    struct page_case {
        int rows;
        std::vector<int> rows_per_page;
    };
    // The counts lie on both sides of a page's end: 52 and 104 rows must not bring an empty extra
    // page, while 53 and 105 must start a page for a single row.
    const std::vector<page_case> cases = {
        {1, {1}}, {52, {52}}, {53, {52, 1}}, {104, {52, 52}}, {105, {52, 52, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        std::filesystem::remove(printer_path());
        sample_report report('S', c.rows);
        print(report);
        auto pages = split(printed(), "\f");
        ASSERT_EQ(pages.back(), "") << "the report ends with a form feed";
        // The closing form feed leaves an empty last piece, which is not a page.
        pages.pop_back();
        ASSERT_EQ(pages.size(), c.rows_per_page.size());
        int next_row = 1;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            SCOPED_TRACE("page " + std::to_string(p + 1));
            const auto lines = split(pages[p], "\r\n");
            // Later pages lack the title and the blank line below it, so they have two heading
            // lines fewer. The 1 added to the size below is the empty piece after the last line
            // end: a full first page gives 8 + 52 + 1 = 61.
            const std::size_t heading_lines = p == 0 ? 8 : 6;
            ASSERT_EQ(lines.size(), heading_lines + c.rows_per_page[p] + 1);
            EXPECT_EQ(lines.back(), "");
            if (p == 0) {
                EXPECT_EQ(lines[2], blanks_72 + "page 1");
            } else {
                EXPECT_EQ(lines[0], blanks_72 + "Page " + std::to_string(p + 1));
                EXPECT_EQ(lines[1], "");
                EXPECT_EQ(lines[2], date_1990);
                EXPECT_EQ(lines[3], "");
                EXPECT_THAT(lines[4], HasSubstr("UserID"));
                EXPECT_EQ(lines[5], rule);
            }
            // next_row runs on across the pages, so a row lost or repeated at a page break shows
            // up as a wrong number. Only the start of the line is compared: for row 10 that is 7
            // blanks and "S10", 10 characters.
            for (std::size_t i = heading_lines; i + 1 < lines.size(); ++i, ++next_row)
                EXPECT_EQ(lines[i].substr(0, 7 + 1 + std::to_string(next_row).size()),
                          blanks(7) + "S" + std::to_string(next_row));
        }
        EXPECT_EQ(next_row, c.rows + 1);
    }
}

TEST_F(ReportPrint, DateLineKeepsItsWidthAcrossTheCentury) {
    struct date_case {
        dos_clock_moment moment;
        std::string line;
    };
    // The cases cover one and two digit months and days, years that need a leading zero, and the
    // turns of the clock: hour 0 stays 0, 12 stays 12 and 23 becomes 11.
    const std::vector<date_case> cases = {
        {{1990, 1, 5, 14, 7}, "Date  1/5/90" + blanks(56) + "Time 2:07"},
        {{2026, 12, 22, 9, 5}, "Date 12/22/26" + blanks(56) + "Time 9:05"},
        {{2005, 10, 3, 0, 30}, "Date 10/3/05" + blanks(56) + "Time 0:30"},
        {{1999, 12, 31, 12, 0}, "Date 12/31/99" + blanks(56) + "Time 12:00"},
        {{2000, 2, 29, 23, 59}, "Date  2/29/00" + blanks(56) + "Time 11:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::filesystem::remove(printer_path());
        dos_clock_fix(c.moment);
        // 53 rows are the fewest that reach a second page. The line ends number 8 + 52 on page 1
        // and 6 + 1 on page 2, 67 in all, so the split gives 68 pieces, the last being the form
        // feed.
        sample_report report('S', 53);
        print(report);
        const auto lines = split(printed(), "\r\n");
        ASSERT_EQ(lines.size(), 68u);
        EXPECT_EQ(lines[4], c.line);
        // Page 2 repeats the same moment.
        EXPECT_EQ(lines[8 + 52 + 2], c.line);
    }
}

TEST_F(ReportPrint, PrinterThatIsNotReadyShowsItsBox) {
    struct printer_case {
        std::string setting;
        bool wait_box_first; // the output had begun before it failed
    };
    // The first path lies in a directory that does not exist, and /dev/full refuses every write
    // for lack of space. The command reads the whole job and only then exits with 3, so its
    // failure cannot be known before the job has ended.
    const std::vector<printer_case> cases = {
        {(dir.path() / "switched-off" / "lpt1").string(), false},
        {"/dev/full", false},
        {"|cat >/dev/null; exit 3", true},
    };
    const auto before = test_double_screen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        waits.clear();
        // Ticks in `waits` count from start_ticks. Starting afresh here is what lets an early
        // failure be checked as exactly 0 ticks.
        start_ticks = test_double_ticks();
        env.set("NW_PRINTER", c.setting);
        type_keys({'k'});
        sample_report report('S', 3);
        print(report);
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].error_box, "The Printer is not ready. [Esc]=Continue.");
        EXPECT_EQ(waits[0].notice_box, "");
        if (c.wait_box_first)
            EXPECT_GE(waits[0].ticks, 18u);
        else
            EXPECT_EQ(waits[0].ticks, 0u);
        // The box must put back what it covered.
        EXPECT_EQ(test_double_screen(), before);

        // The failure belongs to this report: the next one prints whole.
        env.set("NW_PRINTER", printer_path());
        std::filesystem::remove(printer_path());
        waits.clear();
        print(report);
        EXPECT_TRUE(waits.empty());
        EXPECT_THAT(printed(), HasSubstr(blanks(7) + "S3"));
    }
    // A failed print must not create the missing directory.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "switched-off"));
}

// Runs without report_session, so it sets the printer and ends its jobs itself. Numbers are sent
// as plain digits with nothing between them: 0 and then 1990 give "01990".
TEST(PrinterCharacters, LineFeedIsSentAsCarriageReturnAndLineFeed) {
    testing_support::temp_dir dir;
    testing_support::env_settings env;
    env.set("NW_PRINTER", (dir.path() / "lpt1").string());
    EXPECT_EQ(prn_string("a\nb"), 0);
    EXPECT_EQ(prn_number(0), 0);
    EXPECT_EQ(prn_number(1990), 0);
    printer_end_job();
    EXPECT_EQ(dir.read("lpt1"), "a\r\nb01990");
    env.set("NW_PRINTER", (dir.path() / "none" / "lpt1").string());
    EXPECT_EQ(prn_char('x'), printer_not_ready);
    // The failure lasts for the rest of the job: a later call reports it too.
    EXPECT_EQ(prn_string("xy"), printer_not_ready);
    printer_end_job();
}

class ReportSave : public report_session {
  protected:
    void save(std::string name, const sample_report& report) {
        file_name = std::move(name);
        // file_name is a member because the dialog edits it in place; a test can read the name as
        // the user left it.
        save_report_until_esc(file_name, report.rows, *report.layout, report.count(),
                              "ROSTVPRT.HLP", "ROSTVSAV.HLP");
    }
    // The file-name field as shown at a key wait.
    std::string name_field(std::size_t wait) const {
        // The field is 38 characters wide and starts at offset 29, one blank after the label at
        // offsets 17 to 27. A wait that never happened throws here instead of reading past the
        // end.
        return waits.at(wait).screen[8].substr(29, 38);
    }
    static std::string field_of(const std::string& name) {
        // The name must have at most 38 characters; the unsigned subtraction would wrap for a
        // longer one.
        return name + std::string(38 - name.size(), ' ');
    }
    std::string file_name;
};

TEST_F(ReportSave, OneLabelledLinePerRowAndNothingElse) {
    struct save_case {
        char kind;
        std::string first_line;
    };
    const std::vector<save_case> cases = {
        {'S', "USERID: S1 NAME: Item 1 "},
        {'P', "PROGRAMID: P1 DESCRIPTION: Item 1 "},
        {'C', "CURRENT CLASSES: Class 1 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        waits.clear();
        start_ticks = test_double_ticks();
        // The old file is longer than any of the three reports (three 'S' rows take 78 bytes), so
        // text left over from it would show after the last row.
        dir.write("home/CLASS.TXT", std::string(500, 'x'));
        type_keys({key_esc});
        sample_report report(c.kind, 3);
        save("H:\\CLASS.TXT", report);
        const auto lines = split(dir.read("home/CLASS.TXT"), "\r\n");
        ASSERT_EQ(lines.size(), 4u);
        EXPECT_EQ(lines[0], c.first_line);
        // The label up to the first colon must be the same on the third line as on the first.
        EXPECT_EQ(lines[2].substr(0, lines[2].find(':')), lines[0].substr(0, lines[0].find(':')));
        EXPECT_THAT(lines[2], HasSubstr("3 "));
        EXPECT_EQ(lines[3], "");

        // Then the file-name screen with the name kept, the saving box gone
        // after at least 36 ticks.
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(waits[0].screen[8].substr(17, 11), "File Name..");
        EXPECT_EQ(name_field(0), field_of("H:\\CLASS.TXT"));
        EXPECT_EQ(waits[0].notice_box, "");
        EXPECT_GE(waits[0].ticks, 36u);
        EXPECT_FALSE(print_save.default_name_flag);
    }
}

TEST_F(ReportSave, SavedStudentsPrintWithTheirHeadings) {
    type_keys({key_esc});
    sample_report report('S', 3);
    save("H:\\CLASS.TXT", report);
    EXPECT_EQ(dir.read("home/CLASS.TXT"), "USERID: S1 NAME: Item 1 \r\n"
                                          "USERID: S2 NAME: Item 2 \r\n"
                                          "USERID: S3 NAME: Item 3 \r\n");
    // The same layout object goes through the save and then the print. The file has its labels in
    // capitals, yet the printed heading must still read "UserID" and "Name".
    report_print(report.rows, *report.layout, report.count());
    const auto lines = split(printed(), "\r\n");
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[6], blanks(11) + "UserID" + blanks(35) + "Name" + blanks(17));
    EXPECT_EQ(lines[10], blanks(7) + "S3" + blanks(26) + "Item 3");
}

TEST_F(ReportSave, UnmappedDriveShowsTheOpenErrorThenTheNameAgain) {
    // A key closes the box; on the file-name screen the drive letter is typed
    // over and F10 saves under the new name; Esc leaves.
    type_keys({'k', 'H', key_f10, key_esc});
    sample_report report('S', 2);
    save("Q:\\X.TXT", report);
    // One wait per key: the error box, the name as it was, the name after the "H", and the screen
    // again after the save.
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(waits[0].error_box, "The File could not be opened. [Esc]=Continue.");
    EXPECT_EQ(waits[1].error_box, "");
    EXPECT_EQ(name_field(1), field_of("Q:\\X.TXT"));
    EXPECT_EQ(name_field(3), field_of("H:\\X.TXT"));
    EXPECT_EQ(file_name, "H:\\X.TXT");
    EXPECT_EQ(split(dir.read("home/X.TXT"), "\r\n").size(), 3u);
}

TEST_F(ReportSave, FullDiskShowsTheFileErrorAndStartsAgainFromH) {
    type_keys({'k', key_esc});
    sample_report report('S', 2);
    // /dev/full opens without trouble and fails only when written to, so this reaches the disk
    // error and not the open error. Unlike after an open error, the name is dropped and the
    // default flag is set.
    save("/dev/full", report);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].error_box, "The disk is full. [Esc]=Continue");
    EXPECT_EQ(waits[0].notice_box, "");
    EXPECT_EQ(name_field(1), field_of("H:"));
    EXPECT_TRUE(print_save.default_name_flag);
}

// A small file system of the test's own (a tmpfs of `kib` KiB), mounted
// while it lives; `mounted` is false, with `why`, where this user may not
// mount one.
struct small_disk {
    std::string path;
    bool mounted = false;
    std::string why;

    small_disk(std::string at, int kib) : path(std::move(at)) {
        // The mount point has to exist before the mount.
        std::filesystem::create_directories(path);
        const std::string command = "mount -t tmpfs -o size=" + std::to_string(kib) +
                                    "k,mode=0755 kvxtest-small '" + path + "' 2>/dev/null";
        mounted = std::system(command.c_str()) == 0;
        if (!mounted) why = "this user may not mount a tmpfs (mount needs root)";
    }
    ~small_disk() {
        // In the test the disk is a local variable and the temporary directory a fixture member,
        // so the unmount comes before that directory goes away.
        if (mounted) (void)std::system(("umount '" + path + "'").c_str());
    }
    // A copy would unmount the same path a second time.
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;
};

// A save that runs out of room part way shows the disk-full box and leaves
// the old report as it was, with nothing beside it.
TEST_F(ReportSave, FullDiskPartWayLeavesTheOldReport) {
    small_disk disk((dir.path() / "small").string(), 16);
    if (!disk.mounted) {
        // Under CI a missing mount is a failure, so the test cannot go unrun there unnoticed.
        if (std::getenv("CI")) FAIL() << "CI is set, but " << disk.why;
        GTEST_SKIP() << disk.why;
    }
    // Points H: at the small disk in place of the home directory set up by report_session. The
    // write of the old report below then lands on the mounted disk.
    dir.write("drives", "H: " + disk.path + "\n");
    const std::string old_report = "USERID: S1 NAME: Item 1 \r\nUSERID: S2 NAME: Item 2 \r\n";
    dir.write("small/CLASS.TXT", old_report);
    type_keys({'k', key_esc});
    // A row takes at least 26 bytes, so 2000 rows need 52000 or more against the disk's 16384.
    sample_report report('S', 2000); // some 50 KiB
    save("H:\\CLASS.TXT", report);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].error_box, "The disk is full. [Esc]=Continue");
    EXPECT_EQ(dir.read("small/CLASS.TXT"), old_report);
    // Listing the directory finds a partly written file under whatever name it was left.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(disk.path))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, std::set<std::string>{"CLASS.TXT"});

    // With room again the same save replaces it whole.
    waits.clear();
    type_keys({key_esc});
    sample_report small('S', 3);
    save("H:\\CLASS.TXT", small);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(waits[0].error_box, "");
    EXPECT_EQ(split(dir.read("small/CLASS.TXT"), "\r\n").size(), 4u);
}

// A FIFO as the drive table maps no drive: the save to H: shows the open
// error box at once instead of waiting for a program at the FIFO's other
// end, and the FIFO stays as it was.
TEST_F(ReportSave, AFifoAsTheDriveTableShowsTheOpenError) {
    const std::string table = (dir.path() / "drives").string();
    // SetUp wrote the drive table as a regular file, and mkfifo fails on a path that already
    // exists.
    std::filesystem::remove(table);
    ASSERT_EQ(::mkfifo(table.c_str(), 0600), 0);
    type_keys({'k', key_esc});
    sample_report report('S', 2);
    save("H:\\CLASS.TXT", report);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[0].error_box, "The File could not be opened. [Esc]=Continue.");
    EXPECT_TRUE(std::filesystem::is_fifo(table));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "home/CLASS.TXT"));
}

} // namespace
