// Student lines from class user file records.
#include "menutool/student_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

// A record with the given bytes at offsets 0, 26 and 37; the rest zero.
student_record make_record(std::string_view name, std::string_view id, std::string_view text) {
    // Zeroed first, so a value shorter than its field is ended by a zero byte.
    student_record r{};
    // The limits are the distances between the fields, 26, 11 and 33 bytes, 70 in all; without
    // them a long value would run into the next field or past the end of the record.
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 26), r.begin());
    std::copy_n(id.begin(), std::min<std::size_t>(id.size(), 11), r.begin() + 26);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 33), r.begin() + 37);
    return r;
}

TEST(StudentOutputLine, FieldsAndFilter) {
    // 11 characters and 14 blanks make 25, the longest name that is printed whole.
    const std::string anna = "Smith, Anna" + std::string(14, ' ');
    struct row {
        const char* what;
        student_record record;
        bool generic_only;
        // No value means that the record gives no line at all, which is not the same as the line
        // with empty fields that an all-zero record gives.
        std::optional<std::string> line;
    };
    // The "|" in the full fields sits on the last byte of each, the 26th and the 11th, and must
    // not be printed: only 25 and 10 are. An end-of-file mark as first byte suppresses the line
    // with the filter on or off. With the filter on, the text must begin with "\GENERICS" whole
    // and with its backslash, in any case of letters; more may follow, as in "\GENERICS\ROOM12".
    const row rows[] = {
        {"blanks kept", make_record(anna, "ASMITH    ", "\\STUDENTS"), false,
         "NAME:" + anna + " USERID:ASMITH     \r\n"},
        {"fields end at a zero byte", make_record("Kim", "KIM", ""), false,
         "NAME:Kim USERID:KIM \r\n"},
        {"full fields stop at their size",
         make_record(std::string(25, 'N') + "|", std::string(10, 'I') + "|", ""), false,
         "NAME:" + std::string(25, 'N') + " USERID:" + std::string(10, 'I') + " \r\n"},
        {"high-bit bytes as they stand", make_record("M\x81ller", "M\x9A", ""), false,
         "NAME:M\x81ller USERID:M\x9A \r\n"},
        {"empty record", make_record("", "", ""), false, "NAME: USERID: \r\n"},
        {"end-of-file mark",
         make_record("\x1A"
                     "Ghost",
                     "GHOST", "\\GENERICS"),
         false, std::nullopt},
        {"end-of-file mark, generic", make_record("\x1A", "", "\\GENERICS"), true, std::nullopt},
        {"generic", make_record("Guest", "G1", "\\GENERICS\\ROOM12"), true,
         "NAME:Guest USERID:G1 \r\n"},
        {"generic in lower case", make_record("Guest", "G2", "\\generics"), true,
         "NAME:Guest USERID:G2 \r\n"},
        {"generic in mixed case", make_record("Guest", "G3", "\\GeNeRiCs"), true,
         "NAME:Guest USERID:G3 \r\n"},
        {"not generic", make_record("Pupil", "P1", "\\STUDENTS"), true, std::nullopt},
        {"no backslash", make_record("Pupil", "P2", "GENERICS"), true, std::nullopt},
        {"mark cut short", make_record("Pupil", "P3", "\\GENERIC"), true, std::nullopt},
        {"generic listed among all", make_record("Guest", "G4", "\\GENERICS"), false,
         "NAME:Guest USERID:G4 \r\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Compares the optionals themselves, so a missing line and an unexpected one both fail
        // without a separate check.
        EXPECT_EQ(student_output_line(r.record, r.generic_only), r.line);
    }
}

} // namespace
