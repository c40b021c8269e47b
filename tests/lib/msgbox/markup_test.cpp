/*
 * Feeds short marked-up texts to markup_parse and compares the events it delivers, written out as
 * one string, with the expected script. The fixture redirects the error output into a string and
 * answers each key wait, so both the wording of a message and the moment of its wait can be
 * checked. Parameter texts set through markup_set_params stay in force between calls to parse, so
 * they are put back to empty after each test.
 */
#include "lib/msgbox/markup.h"

#include "platform/dos/file.h"
#include "platform/terminal/test_double.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string captured_stderr;

void capture_stderr(const char* data, std::size_t len) {
    captured_stderr.append(data, len);
}

// Runs one pass and gives its events as a compact script: "w:" a word,
// "T" title closed, "t" title part done, "N" break, "C(" / "C)" centre
// opened / closed, "b" body done, "B" bottom opened, "e" bottom part done.
// Every key wait notes how much of the error output had been written.
class Markup : public testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        captured_stderr.clear();
        dos_set_stderr_sink(capture_stderr);
        // A parse that reports an error waits for a key, so the handler has to supply one or the
        // parse could not go on. Noting the output size first shows which message the wait
        // followed.
        test_double_on_key_wait([this] {
            waits_after.push_back(captured_stderr.size());
            test_double_push_key(0x1C0D);
        });
    }
    void TearDown() override {
        dos_set_stderr_sink(nullptr);
        // The parameter texts outlive the fixture object. Without this reset a later test that
        // expects $1 to $6 to vanish would find old texts in its words.
        markup_set_params({});
    }

    std::string parse(std::string_view text, char lead_in) {
        markup_reader reader;
        reader.text = text;
        reader.lead_in = lead_in;
        std::string events;
        markup_parse(reader, [&events](const markup_event& e) {
            // The table is indexed by the numeric value of e.kind, so its order must follow the
            // order of the enumerators. A new kind inserted in the middle needs its name at the
            // same place here.
            static constexpr const char* names[] = {"S",  "w:", "T", "t", "N",
                                                    "C(", "C)", "b", "B", "e"};
            events += names[static_cast<int>(e.kind)];
            // The word is appended for each kind of event, not just for "w:". An event that
            // wrongly carried a word would therefore show up in the script.
            events += e.word;
            events += ' ';
        });
        return events;
    }

    std::vector<std::size_t> waits_after;
};

std::string errors(std::initializer_list<std::string_view> messages) {
    std::string out;
    for (const auto m : messages) {
        out += "\r\nKVXMSG: ";
        out += m;
        out += "\r\n";
    }
    return out;
}

struct parse_case {
    std::string_view text;
    char lead_in;
    std::string_view events;
    std::initializer_list<std::string_view> errors;
};

TEST_F(Markup, ReportsTheEventsAndErrorsOfEachText) {
    using namespace std::string_view_literals;
    // With '$' as lead-in, "abc$2de f" gives the word "abcde", because parameter 2 is empty and
    // its mark does not end the word. With a blank as lead-in, " 1" in "a 1b" is such a mark too
    // and gives "ab", but " 7" is a plain blank before a word and "$B" is plain text. The sv
    // suffix keeps the characters after the zero in "ab\0cd", which shows that the parse stops at
    // the zero.
    const parse_case cases[] = {
        {"There are no classes for this user at this time.$b[Esc] = Continue$b",
         '$',
         "S t w:There w:are w:no w:classes w:for w:this w:user w:at w:this w:time. b B "
         "w:[Esc] w:= w:Continue e ",
         {}},
        {"^tFile Not Found^tThe message file specified could not be located.",
         '^',
         "S w:File w:Not w:Found T t w:The w:message w:file w:specified w:could w:not w:be "
         "w:located. b e ",
         {}},
        {"$TError !$Tline one$N$Nline two$BPress$B",
         '$',
         "S w:Error w:! T t w:line w:one N N w:line w:two b B w:Press e ",
         {}},
        {"$cone$C$Nthree more words", '$', "S t C( w:one C) N w:three w:more w:words b e ", {}},
        {"$Ttitle$H$T$Hword$Cx$Hy$C$B$Hz$B",
         '$',
         "S w:title T t w:word C( w:x w:y C) b B w:z e ",
         {}},
        {"time.$bEnd$b", '$', "S t w:time. b B w:End e ", {}},
        {"  \t\r\n a \n\n\t b  ", '$', "S t w:a w:b b e ", {}},
        {"abc$2de f", '$', "S t w:abcde w:f b e ", {}},
        {"ab\0cd$Tx"sv, '$', "S t w:ab b e ", {}},
        {"a 1b c 7d x$By", ' ', "S t w:ab w:c w:7d w:x$By b e ", {}},
        {"$Ttitle one$Nbody", '$', "S w:title w:one t N w:body b e ", {"$T expected"}},
        {"$Ttwo words", '$', "S w:two w:words t b e ", {"$T expected", "body missing"}},
        {"", '$', "S t b e ", {"body missing"}},
        {" \n\t ", '$', "S t b e ", {"body missing"}},
        {"", ' ', "S t b e ", {"body missing"}},
        {"$ x", '$', "S t b e ", {"body missing", "some strange ending!"}},
        {"word $ x", '$', "S t w:word b e ", {"some strange ending!"}},
        {"word$Tmore", '$', "S t w:word b e ", {"some strange ending!"}},
        {"abc$", '$', "S t w:abc b e ", {"some strange ending!"}},
        {"body$Bbottom$B after", '$', "S t w:body b B w:bottom e ", {"some strange ending!"}},
        {"$Cab", '$', "S t C( w:ab b e ", {"$C expected"}},
        {"$Cab$Tc", '$', "S t C( w:ab b e ", {"$C expected", "some strange ending!"}},
        {"a$Bb", '$', "S t w:a b B w:b e ", {"$B expected"}},
        {"a$Bb$Nc", '$', "S t w:a b B w:b e ", {"$B expected", "some strange ending!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "text \"" << c.text << "\" lead-in '" << c.lead_in << "'");
        // All cases share one fixture object, so the output and the waits of the case before must
        // go first.
        captured_stderr.clear();
        waits_after.clear();
        EXPECT_EQ(parse(c.text, c.lead_in), c.events);
        EXPECT_EQ(captured_stderr, errors(c.errors));
        // One key wait right after each message.
        std::vector<std::size_t> expected_waits;
        std::size_t written = 0;
        for (const auto m : c.errors) {
            // The 12 is what errors() puts around a message: 10 characters before it and 2 after.
            // For "$T expected" (11) and "body missing" (12) the waits must come at 23 and 47.
            written += m.size() + 12;
            expected_waits.push_back(written);
        }
        EXPECT_EQ(waits_after, expected_waits);
    }
}

// Characters beyond the fortieth are dropped, not carried into another word: 45 characters give
// one word of 40, and "next" still follows as its own word. The same limit holds inside a title.
TEST_F(Markup, KeepsTheFirst40CharactersOfAWord) {
    const std::string long_word(40, 'x');
    EXPECT_EQ(parse(long_word + "yyyyy next", '$'), "S t w:" + long_word + " w:next b e ");
    EXPECT_EQ(parse("$T" + long_word + "zz$T$Nx", '$'), "S w:" + long_word + " T t N w:x b e ");
}

TEST_F(Markup, ReplacesParameterMarksByTheirTexts) {
    markup_set_params({"one", "", "x$By", std::string_view("p\0q", 3), "", "six"});
    EXPECT_EQ(parse("a$1b", '$'), "S t w:aoneb b e ");
    EXPECT_EQ(parse("a$2b", '$'), "S t w:ab b e ");
    // Marks inside a parameter text are text.
    EXPECT_EQ(parse("$3 $6", '$'), "S t w:x$By w:six b e ");
    // The fourth text has an explicit length of 3 but is used only up to its zero, so "$4$1" joins
    // "p" and "one".
    EXPECT_EQ(parse("$4$1", '$'), "S t w:pone b e ");
    EXPECT_EQ(parse("$7 $0", '$'), "S t b e ");
    // The output has gathered since SetUp, so this also proves that the four parses before "$7 $0"
    // reported nothing.
    EXPECT_EQ(captured_stderr, errors({"body missing", "some strange ending!"}));
    EXPECT_EQ(parse("x 1 y", ' '), "S t w:xone w:y b e ");
    markup_set_params({"", "", "", "", "", ""});
    EXPECT_EQ(parse("a$1b", '$'), "S t w:ab b e ");
}

} // namespace
