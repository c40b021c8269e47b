/*
 * Shows message boxes on the terminal test double and checks their place, text and colours, the
 * save area and the error output, then that closing brings the old screen back. The fixture fills
 * the screen with a known pattern and takes a snapshot; msg_show draws over it, expect_box
 * compares the result with the snapshot, and msg_close must undo the change before
 * expect_screen_restored. The save area handed to msg_show belongs to the test and has to live
 * until msg_close, which takes no arguments. Rows and columns count from 1.
 */
#include "lib/msgbox/msgbox.h"

#include "lib/screen/screen.h"
#include "platform/dos/file.h"
#include "platform/machine/video.h"
#include "platform/terminal/test_double.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string captured_stderr;

void capture_stderr(const char* data, std::size_t len) {
    captured_stderr.append(data, len);
}

// All four corners are inclusive, so {29, 11, 51, 15} is 23 columns wide and 5 rows high. Four
// zeros stand for a screen without a frame.
struct box_corners {
    int left, top, right, bottom;
    friend bool operator==(const box_corners&, const box_corners&) = default;
};

// Lets a failed comparison print the corners in readable form.
std::ostream& operator<<(std::ostream& out, const box_corners& b) {
    return out << "columns " << b.left << "-" << b.right << ", rows " << b.top << "-" << b.bottom;
}

const std::string keepdirs_error_text =
    "$TError !$TAn error occurred copying the 0 byte files to the server to preserve empty "
    "directories during the backup. $N$NCheck the server for adequate space and directory "
    "handles with 'VolInfo'. Correct the problem and run the program again. "
    "$BPress [Esc] to continue.$B";

// A screen of varied characters and attributes, none of them a frame
// character, so that every cell the box covers or restores shows.
class MsgBox : public testing::Test {
  protected:
    void SetUp() override { install(false); }
    void TearDown() override { dos_set_stderr_sink(nullptr); }

    // Also called by tests that need a fresh screen or the other adapter in the middle of their
    // run. The order matters: the double is installed before the video memory is filled, and the
    // snapshots come last, so that they hold the pattern and the caller's window, position and
    // attribute.
    void install(bool monochrome) {
        test_double_install({.monochrome = monochrome});
        screen_state = screen_state_fields{};
        scr_set_window(1, 1, 80, 25);
        captured_stderr.clear();
        dos_set_stderr_sink(capture_stderr);
        // An error message waits for a key, so a faulty text would otherwise hold up the test.
        test_double_on_key_wait([] { test_double_push_key(0x011B); });
        uint8_t* video = video_memory(screen_state.video_segment);
        for (int i = 0; i < video_rows * video_columns; ++i) {
            video[2 * i] = static_cast<uint8_t>('a' + i % 26);
            // Attributes run through seven values from 0x01 to 0x67, none of which is a box colour
            // expected in these tests. The cell below differs from the one above in both bytes, as
            // 80 is a multiple of neither 26 nor 7, so cells restored one row off are noticed.
            video[2 * i + 1] = static_cast<uint8_t>(0x01 + i % 7 * 0x11);
        }
        // The caller's window and position, which the box must leave alone.
        scr_set_window(3, 2, 70, 20);
        scr_goto(4, 5);
        screen_state.attribute = 0x1F;
        before = test_double_screen();
        before_attrs = attributes();
        before_state = screen_state;
    }

    // Row by row, 80 entries each: the cell at row r and column c is at index (r - 1) * 80 + c -
    // 1, which the comparisons below rely on.
    static std::vector<uint8_t> attributes() {
        std::vector<uint8_t> out;
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                out.push_back(test_double_attr(r, c));
            }
        }
        return out;
    }

    // The corners of the one frame on the screen.
    static box_corners find_box() {
        box_corners b{0, 0, 0, 0};
        for (int r = 1; r <= 25; ++r) {
            const std::string row = test_double_row(r);
            // The first upper left corner found is kept, while a lower right corner further down
            // replaces an earlier one. With two frames on the screen the result could mix them, so
            // this is meant for one box at a time.
            if (const auto c = row.find('\xC9'); c != std::string::npos && b.top == 0) {
                b.top = r;
                b.left = static_cast<int>(c) + 1;
            }
            if (const auto c = row.find('\xBC'); c != std::string::npos) {
                b.bottom = r;
                b.right = static_cast<int>(c) + 1;
            }
        }
        return b;
    }

    // Checks the frame, the text area (one string of the inner width per
    // line), the attribute of every box cell and that nothing outside the
    // box changed.
    void expect_box(const box_corners& b, const std::vector<std::string>& lines, uint8_t attr) {
        // Stops here on a mismatch, since the positions read below are all worked out from these
        // corners.
        ASSERT_EQ(find_box(), b);
        const int width = b.right - b.left + 1;
        EXPECT_EQ(test_double_text_at(b.top, b.left, width),
                  "\xC9" + std::string(width - 2, '\xCD') + "\xBB");
        EXPECT_EQ(test_double_text_at(b.bottom, b.left, width),
                  "\xC8" + std::string(width - 2, '\xCD') + "\xBC");
        // The lines include the blank ones above and below the text, so there is one for each row
        // between the two frame rows.
        ASSERT_EQ(static_cast<int>(lines.size()), b.bottom - b.top - 1);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The frame and three blanks on either side take 8 columns, so the strings must be 8
            // shorter than the box is wide: 15 characters for a box of 23.
            EXPECT_EQ(test_double_text_at(b.top + 1 + static_cast<int>(i), b.left, width),
                      "\xBA   " + lines[i] + "   \xBA")
                << "line " << i + 1;
        }
        const std::vector<std::string> now = test_double_screen();
        int outside_changes = 0;
        int wrong_attrs = 0;
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                const bool inside = r >= b.top && r <= b.bottom && c >= b.left && c <= b.right;
                const uint8_t a = test_double_attr(r, c);
                if (inside) {
                    wrong_attrs += a != attr;
                } else {
                    // Text and attribute are both compared, and a cell counts once even if both
                    // differ. Counting keeps a misplaced box from producing up to 2000 separate
                    // failures.
                    outside_changes += now[r - 1][c - 1] != before[r - 1][c - 1] ||
                                       a != before_attrs[(r - 1) * 80 + c - 1];
                }
            }
        }
        EXPECT_EQ(wrong_attrs, 0);
        EXPECT_EQ(outside_changes, 0);
        expect_state_unchanged();
    }

    // Drawing and closing may use the screen state for their own purposes but must hand back the
    // window, the position and the attribute that install set.
    void expect_state_unchanged() {
        EXPECT_EQ(screen_state.window_top, before_state.window_top);
        EXPECT_EQ(screen_state.window_left, before_state.window_left);
        EXPECT_EQ(screen_state.window_bottom, before_state.window_bottom);
        EXPECT_EQ(screen_state.window_right, before_state.window_right);
        EXPECT_EQ(screen_state.offset, before_state.offset);
        EXPECT_EQ(screen_state.row, before_state.row);
        EXPECT_EQ(screen_state.column, before_state.column);
        EXPECT_EQ(screen_state.attribute, before_state.attribute);
    }

    void expect_screen_restored() {
        EXPECT_EQ(test_double_screen(), before);
        EXPECT_EQ(attributes(), before_attrs);
        expect_state_unchanged();
    }

    void show(std::string_view text, char lead_in, char style = 'N') {
        msg_show(text, static_cast<uint16_t>(text.size()), lead_in, style, save_area);
    }

    // Holds the line table first and the covered cells after it. Tests that need another size or a
    // recognisable filling assign it again before they call show.
    std::vector<uint8_t> save_area = std::vector<uint8_t>(5120);
    std::vector<std::string> before;
    std::vector<uint8_t> before_attrs;
    screen_state_fields before_state;
};

struct geometry_case {
    std::string_view name;
    std::string text;
    char lead_in;
    box_corners box;
    std::vector<std::string> lines;
    std::string errors;
};

// A box is centred with the odd column or row left over on the right or below. "no classes" is 26
// by 8: (80 - 26) / 2 = 27 columns stay free on the left, so it starts in column 28, and (25 - 8)
// / 2 = 8 rows stay free above, so it starts in row 9. Short texts still get 15 columns of text
// area, hence the many boxes from column 29 to 51.
TEST_F(MsgBox, LaysOutCentresAndRestoresTheBoxesOfThePrograms) {
    // One msg_show is expected to give the whole run of messages twice, T M T M for the unclosed
    // title, although a single markup_parse of that text reports T and M once each.
    const std::string T = "\r\nKVXMSG: $T expected\r\n";
    const std::string M = "\r\nKVXMSG: body missing\r\n";
    const geometry_case cases[] = {
        {"no classes",
         "There are no classes for this user at this time.$b[Esc] = Continue$b",
         '$',
         {28, 9, 53, 16},
         {std::string(18, ' '), "There are no      ", "classes for this  ", "user at this time.",
          std::string(18, ' '), " [Esc] = Continue "},
         ""},
        {"please wait",
         "Please Wait..",
         ' ',
         {29, 11, 51, 15},
         {std::string(15, ' '), "Please Wait..  ", std::string(15, ' ')},
         ""},
        {"report saved",
         "Please wait ...  The Report is being saved.",
         '^',
         {29, 10, 51, 16},
         {std::string(15, ' '), "Please wait ...", "The Report is  ", "being saved.   ",
          std::string(15, ' ')},
         ""},
        {"keepdirs error",
         keepdirs_error_text,
         '$',
         {18, 6, 62, 19},
         {"               Error !               ", std::string(37, ' '),
          "An error occurred copying the 0 byte ", "files to the server to preserve empty",
          "directories during the backup.       ", std::string(37, ' '),
          "Check the server for adequate space  ", "and directory handles with 'VolInfo'.",
          "Correct the problem and run the      ", "program again.                       ",
          std::string(37, ' '), "      Press [Esc] to continue.       "},
         ""},
        {"unclosed title",
         "$Ttwo words",
         '$',
         {29, 11, 51, 15},
         {"two words      ", std::string(15, ' '), std::string(15, ' ')},
         T + M + T + M},
        {"empty text",
         "",
         '$',
         {29, 11, 51, 15},
         {std::string(15, ' '), std::string(15, ' '), std::string(15, ' ')},
         M + M},
        {"centred block first",
         "$CHelp$C$Nsee the keys",
         '$',
         {29, 9, 51, 16},
         {std::string(15, ' '), std::string(15, ' '), "     Help      ", std::string(15, ' '),
          "see the keys   ", std::string(15, ' ')},
         ""},
        // Only the last line of a centred block of three lines is centred.
        {"long centred block",
         "$CThis is a rather long centred block of words$C",
         '$',
         {29, 9, 52, 17},
         {std::string(16, ' '), std::string(16, ' '), "This is a rather", "long centred    ",
          " block of words ", std::string(16, ' '), std::string(16, ' ')},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captured_stderr.clear();
        // Errors are reported while the text is laid out, before any frame.
        int waits_with_frame = 0;
        test_double_on_key_wait([&waits_with_frame] {
            // A top of 0 means that no frame was found, so this counts the waits that happen with
            // a box already on the screen.
            waits_with_frame += find_box().top != 0;
            test_double_push_key(0x011B);
        });
        show(c.text, c.lead_in);
        EXPECT_EQ(waits_with_frame, 0);
        expect_box(c.box, c.lines, 0x30);
        EXPECT_EQ(captured_stderr, c.errors);
        msg_close();
        expect_screen_restored();
    }
}

TEST_F(MsgBox, KeepsTheLineTableAndTheCoveredCellsInTheSaveArea) {
    // The filling makes bytes that were never written recognisable; the check after the last cell
    // depends on it.
    save_area.assign(5120, 0xA5);
    show("There are no classes for this user at this time.$b[Esc] = Continue$b", '$');
    struct entry_case {
        int column;
        std::string_view text;
    };
    // The first number is the column inside the text area, from 1. "[Esc] = Continue" has 16
    // characters in an area of 18, so one blank goes before it and it starts in column 2. Lines
    // broken between words keep the blank that follows their last word, which counts in the
    // length.
    const entry_case entries[] = {
        {1, ""}, {1, "There are no "},   {1, "classes for this "}, {1, "user at this time."},
        {1, ""}, {2, "[Esc] = Continue"}};
    for (int i = 0; i < msg_max_lines; ++i) {
        SCOPED_TRACE(testing::Message() << "line entry " << i + 1);
        // An entry is a column byte, a length byte and then the text. Entries beyond the six lines
        // in use must be reset to column 1 and length 0, not left at 0xA5.
        const uint8_t* e = save_area.data() + i * msg_line_entry_bytes;
        const entry_case expected = i < 6 ? entries[i] : entry_case{1, ""};
        EXPECT_EQ(e[0], expected.column);
        // Must stop on a mismatch, because the next line uses this byte as the length of the text
        // to read.
        ASSERT_EQ(e[1], expected.text.size());
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(e + 2), e[1]), expected.text);
    }
    // Rows 9 to 16, columns 28 to 53: character then attribute of each cell.
    std::size_t i = msg_line_table_bytes;
    for (int r = 9; r <= 16; ++r) {
        for (int c = 28; c <= 53; ++c) {
            SCOPED_TRACE(testing::Message() << "row " << r << " column " << c);
            EXPECT_EQ(save_area[i++], static_cast<uint8_t>(before[r - 1][c - 1]));
            EXPECT_EQ(save_area[i++], before_attrs[(r - 1) * 80 + c - 1]);
        }
    }
    // The loops have moved i by 26 * 8 * 2 = 416 bytes past the line table, which must agree with
    // the size that msg_save_area_bytes gives for this box.
    EXPECT_EQ(i, msg_save_area_bytes(26, 8));
    EXPECT_EQ(save_area[i], 0xA5);
    msg_close();
    expect_screen_restored();
}

// The letters name the side of the anchor on which the box lies, in either case, and the anchor
// cell itself stays free. For "nw" at 40,12 a box of 23 by 5 starts at 40 - 23 = 17 and 12 - 5 = 7
// and ends at 39,11. Without letters it is centred on the anchor, from 40 - 11 = 29 and 12 - 2 =
// 10. Three letters or an anchor off the screen leave the box in the middle of the screen.
TEST_F(MsgBox, PlacesTheNextBoxByTheAnchorOnly) {
    struct place_case {
        std::string_view letters;
        int column, row;
        box_corners box;
    };
    const box_corners centred{29, 11, 51, 15};
    const place_case cases[] = {
        {"nw", 40, 12, {17, 7, 39, 11}},
        {"", 40, 12, {29, 10, 51, 14}},
        {"SE", 40, 12, {41, 13, 63, 17}},
        {"sn", 40, 12, {29, 13, 51, 17}}, // S wins over N; no E or W: centred on the column
        {"NWS", 40, 12, centred},
        {"N", 81, 12, centred},
        {"N", 40, 26, centred},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "\"" << c.letters << "\" " << c.column << "," << c.row);
        msg_place(c.letters, c.column, c.row);
        show("Please Wait..", ' ');
        EXPECT_EQ(find_box(), c.box);
        msg_close();
        // A placement is used up by one box, so the same text shown again must be back in the
        // middle.
        show("Please Wait..", ' ');
        EXPECT_EQ(find_box(), centred) << "the box after a placed one";
        msg_close();
        expect_screen_restored();
    }
}

// The style letter may be in either case, and a letter other than H, N or W gets the colours of E.
// On the monochrome adapter N and W look the same.
TEST_F(MsgBox, ColoursFollowTheStyleAndTheAdapter) {
    struct colour_case {
        char style;
        bool monochrome;
        uint8_t attr;
    };
    for (const auto& c : {colour_case{'H', false, 0x20}, colour_case{'h', false, 0x20},
                          colour_case{'N', false, 0x30}, colour_case{'W', false, 0x0E},
                          colour_case{'E', false, 0x4F}, colour_case{'e', false, 0x4F},
                          colour_case{'x', false, 0x4F}, colour_case{'H', true, 0x07},
                          colour_case{'n', true, 0x70}, colour_case{'W', true, 0x70},
                          colour_case{'E', true, 0x0F}, colour_case{'?', true, 0x0F}}) {
        SCOPED_TRACE(testing::Message()
                     << "style " << c.style << (c.monochrome ? " mono" : " colour"));
        // The adapter is chosen when the double is installed, so each case needs a new
        // installation and with it new snapshots.
        install(c.monochrome);
        show("Please Wait..", ' ', c.style);
        expect_box({29, 11, 51, 15},
                   {std::string(15, ' '), "Please Wait..  ", std::string(15, ' ')}, c.attr);
        msg_close();
        expect_screen_restored();
    }
}

TEST_F(MsgBox, UsesOnlyTheGivenLength) {
    const std::string text = "Short text.$bLonger bottom line$b";
    // Length 17 covers "Short text." (11), the mark "$b" (2) and "Long" (4). The closing mark lies
    // beyond it, which gives the error, and the 4 letters are centred in 15 columns with 5 blanks
    // before and 6 after.
    msg_show(text, 17, '$', 'N', save_area);
    EXPECT_EQ(captured_stderr, "\r\nKVXMSG: $B expected\r\n\r\nKVXMSG: $B expected\r\n");
    expect_box({29, 10, 51, 15},
               {std::string(15, ' '), "Short text.    ", std::string(15, ' '), "     Long      "},
               0x30);
    msg_close();
    // Here the length takes in all 12 characters, yet the zero after "Zero" ends the text.
    msg_show(std::string_view("Zero\0ends it", 12), 12, '$', 'N', save_area);
    expect_box({29, 11, 51, 15}, {std::string(15, ' '), "Zero           ", std::string(15, ' ')},
               0x30);
    msg_close();
    expect_screen_restored();
}

// The screen has 25 rows and the frame takes two, so 23 lines remain: the blank one at the top and
// line1 to line22. The rest is cut, including the blank line at the bottom.
TEST_F(MsgBox, CutsATextOfMoreThan23LinesAndFillsLinesTo72) {
    std::string text;
    for (int i = 1; i <= 30; ++i) {
        text += "line" + std::to_string(i) + "$N";
    }
    show(text, '$');
    std::vector<std::string> lines{std::string(15, ' ')};
    for (int i = 1; i <= 22; ++i) {
        lines.push_back(("line" + std::to_string(i) + "               ").substr(0, 15));
    }
    expect_box({29, 1, 51, 25}, lines, 0x30);
    msg_close();
    expect_screen_restored();

    // 2000 characters without a break: the shape rule asks for 83 columns,
    // and the text 28 lines.
    std::string words;
    while (words.size() < 2000) {
        words += "abcdefg ";
    }
    // Sized for the full screen, because the usual 5120 bytes would cut a box this wide to 21
    // rows, as the next test shows.
    std::vector<uint8_t> big_area(msg_save_area_bytes(80, 25));
    msg_show(words, static_cast<uint16_t>(words.size()), '$', 'N', big_area);
    // Nine words of 8 fill 72 columns; the text area is 71 wide.
    EXPECT_EQ(find_box(), (box_corners{1, 1, 79, 25}));
    // The text starts in column 5, after the frame and three blanks, and in row 3, after the frame
    // and a blank line. The 72nd character is the blank after the ninth word, and it falls on the
    // first blank of the right margin.
    EXPECT_EQ(test_double_text_at(3, 5, 72), std::string(words, 0, 72));
    msg_close();
    expect_screen_restored();
}

TEST_F(MsgBox, ShowsOnlyTheRowsThatTheSaveAreaCanHold) {
    // One byte less than a box of 23 by 5 needs, so one whole row has to go. It is the blank line
    // at the bottom; the frame is still closed below the text.
    save_area.assign(msg_save_area_bytes(23, 5) - 1, 0);
    show("Please Wait..", ' ');
    expect_box({29, 11, 51, 14}, {std::string(15, ' '), "Please Wait..  "}, 0x30);
    msg_close();
    expect_screen_restored();

    // The work area of ROSTVIEW holds 21 rows of a box of the full width.
    std::string words;
    while (words.size() < 2000) {
        words += "abcdefg ";
    }
    save_area.assign(5120, 0);
    show(words, '$');
    // The box is centred by its reduced height: 21 rows leave 4 free, two of them above, so it
    // starts in row 3 and not in row 1.
    EXPECT_EQ(find_box(), (box_corners{1, 3, 79, 23}));
    msg_close();
    expect_screen_restored();
}

// The three sizes are no area at all, one too small for the line table, and one that holds the
// table but not a single cell. The box is drawn in full each time, but msg_close has nothing to
// put back and leaves it standing.
TEST_F(MsgBox, WithoutAUsableSaveAreaDrawsAndRestoresNothing) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{100}, msg_line_table_bytes}) {
        SCOPED_TRACE(testing::Message() << "save area of " << size << " bytes");
        // The box of the previous size is still on the screen, so the pattern and the snapshots
        // must be made again.
        install(false);
        std::vector<uint8_t> area(size, 0xA5);
        msg_show("Please Wait..", 13, ' ', 'N', area);
        expect_box({29, 11, 51, 15},
                   {std::string(15, ' '), "Please Wait..  ", std::string(15, ' ')}, 0x30);
        msg_close();
        EXPECT_EQ(find_box(), (box_corners{29, 11, 51, 15}));
        // An area too small for the table must not be written to at all. At exactly the size of
        // the table nothing is claimed about its contents.
        if (size < msg_line_table_bytes) {
            EXPECT_EQ(area, std::vector<uint8_t>(size, 0xA5));
        }
    }
}

// The box is shifted, not cut. "SE" at 75,24 would cover columns 76 to 98 and rows 25 to 29, and
// moves to 58 to 80 and 21 to 25. "W" at 80,1 fits in its columns but would start in row -1, so
// only its rows move.
TEST_F(MsgBox, MovesAPlacedBoxThatWouldLeaveTheScreenBackOntoIt) {
    struct place_case {
        std::string_view letters;
        int column, row;
        box_corners box;
    };
    for (const auto& c :
         {place_case{"SE", 75, 24, {58, 21, 80, 25}}, place_case{"NW", 3, 2, {1, 1, 23, 5}},
          place_case{"", 1, 25, {1, 21, 23, 25}}, place_case{"W", 80, 1, {57, 1, 79, 5}}}) {
        SCOPED_TRACE(testing::Message() << "\"" << c.letters << "\" " << c.column << "," << c.row);
        msg_place(c.letters, c.column, c.row);
        show("Please Wait..", ' ');
        expect_box(c.box, {std::string(15, ' '), "Please Wait..  ", std::string(15, ' ')}, 0x30);
        msg_close();
        expect_screen_restored();
    }
}

TEST_F(MsgBox, ASecondBoxBeforeTheCloseIsTheOneThatCloses) {
    // The second box needs an area of its own; sharing one would overwrite the cells saved for the
    // first.
    std::vector<uint8_t> other_area(5120);
    show("There are no classes for this user at this time.$b[Esc] = Continue$b", '$');
    const std::vector<std::string> with_first = test_double_screen();
    msg_show("Please Wait..", 13, ' ', 'N', other_area);
    msg_close();
    EXPECT_EQ(test_double_screen(), with_first);
    // Only the latest box is remembered as open. This second close finds none, so the first box
    // stays on the screen.
    msg_close();
    EXPECT_EQ(test_double_screen(), with_first);
}

TEST_F(MsgBox, ShowsTheFirst2000BytesOfAHelpFile) {
    // One read of 2000 file bytes; their CR LF pairs arrive as line feeds.
    // The cut falls inside the bottom line, whose closing mark is lost.
    std::string delivered = "^tHelp^t";
    const auto file_size = [&] {
        // Counts a line feed twice, since it takes two bytes in the file.
        return delivered.size() +
               static_cast<std::size_t>(std::count(delivered.begin(), delivered.end(), '\n'));
    };
    // Stops at 1988 file bytes, after Item 174. The bottom line starts there, so the limit of 2000
    // leaves 12 bytes of it: "^b[Esc] = Co".
    for (int i = 1; file_size() < 1985; ++i) {
        delivered += "Item " + std::to_string(i) + "^n\n";
    }
    delivered += "^b[Esc] = Continue^b\n";
    std::string file_bytes;
    for (const char c : delivered) {
        file_bytes += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    // If the file were not longer than the limit, nothing would be cut and the errors expected
    // below would not come.
    ASSERT_GT(file_bytes.size(), 2000u);
    const std::string first_2000 = file_bytes.substr(0, 2000);
    // The limit counts file bytes, but the carriage returns are not delivered: 2000 less 174
    // leaves 1826 characters.
    const std::size_t expected =
        2000 - static_cast<std::size_t>(std::count(first_2000.begin(), first_2000.end(), '\r'));
    testing_support::temp_dir dir;
    const std::string name = (dir.path() / "ROSTVIEW.HLP").string();
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before it is read. Binary mode keeps the line ends as built above.
    std::ofstream(name, std::ios::binary) << file_bytes;

    std::vector<char> buffer(2000);
    const unsigned read = load_text_file(name.c_str(), buffer.data(), 2000);
    ASSERT_EQ(read, expected);
    EXPECT_EQ(std::string_view(buffer.data(), read), std::string_view(delivered).substr(0, read));
    msg_show(std::string_view(buffer.data(), read), static_cast<uint16_t>(read), '^', 'H',
             save_area);
    EXPECT_EQ(captured_stderr, "\r\nKVXMSG: $B expected\r\n\r\nKVXMSG: $B expected\r\n");
    const box_corners box = find_box();
    EXPECT_EQ(box.top, 1);
    EXPECT_EQ(test_double_text_at(box.top + 1, box.left, box.right - box.left + 1),
              "\xBA        Help         \xBA");
    EXPECT_EQ(test_double_attr(box.top + 1, box.left + 10), 0x20);
    msg_close();
    expect_screen_restored();
}

TEST_F(MsgBox, ParameterMarksShowTheTextsOfMsgSetParams) {
    // The last six arguments are the texts for $1 to $6. "Insert$1" becomes "Insertdrive" and
    // "A:", two words that fill 14 of the 15 columns, while the empty second text leaves no trace
    // after "now.$b".
    msg_set_params("", 0, '$', 'N', {}, "drive A:", "", "", "", "", "$b");
    show("Insert$1 now.$6$2", '$');
    // The blank of the first text separates words; the lead-in of the sixth
    // is a character.
    expect_box({29, 10, 51, 15},
               {std::string(15, ' '), "Insertdrive A: ", "now.$b         ", std::string(15, ' ')},
               0x30);
    msg_close();
    // Sets the texts back to empty, which TearDown does not do, and shows that an empty text
    // simply closes the gap at its mark.
    msg_set_params("", 0, '$', 'N', {}, "", "", "", "", "", "");
    show("Insert$1 now.", '$');
    expect_box({29, 11, 51, 15}, {std::string(15, ' '), "Insert now.    ", std::string(15, ' ')},
               0x30);
    msg_close();
    expect_screen_restored();
}

} // namespace
