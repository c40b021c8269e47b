// The key decoder: terminal bytes to PC keys, fed whole and byte by byte.
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct decoder_case {
    const char* name;
    std::string bytes;
    std::vector<uint16_t> keys;
};

std::string printable(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c == 0x1B) {
            s += "ESC ";
        } else if (c < 0x20 || c >= 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X ", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s;
}

// Feeds the bytes in one piece, then lets the Esc delay pass.
std::vector<uint16_t> decode_whole(const std::string& bytes) {
    key_decoder d;
    std::vector<uint16_t> keys;
    key_decoder_feed(d, bytes, 1000, keys);
    key_decoder_expire(d, 2000, keys);
    return keys;
}

// Feeds one byte at a time, each arriving within the Esc delay of the last.
std::vector<uint16_t> decode_bytewise(const std::string& bytes) {
    key_decoder d;
    std::vector<uint16_t> keys;
    int64_t now = 1000;
    for (char c : bytes) {
        key_decoder_expire(d, now, keys);
        key_decoder_feed(d, std::string(1, c), now, keys);
        now += 5;
    }
    key_decoder_expire(d, now + 1000, keys);
    return keys;
}

const decoder_case cases[] = {
    // Typed characters.
    {"letter", "a", {0x1E61}},
    {"capital", "Q", {0x1051}},
    {"digit row 8", "8", {0x0938}},
    {"space", " ", {0x3920}},
    {"enter", "\r", {0x1C0D}},
    {"tab", "\t", {0x0F09}},
    {"backspace DEL", "\x7f", {0x0E08}},
    {"backspace BS", "\x08", {0x0E08}},
    {"ctrl-a", "\x01", {0x1E01}},
    {"UTF-8 box corner", "\xE2\x94\x8C", {0x00DA}},
    {"UTF-8 e acute", "\xC3\xA9", {0x0082}},
    {"UTF-8 alpha", "\xCE\xB1", {0x00E0}},
    {"UTF-8 without a CP437 code", "\xE2\x82\xAC", {}},
    {"invalid UTF-8 lead",
     "\xFF"
     "a",
     {0x1E61}},
    {"UTF-8 cut short",
     "\xC3"
     "a",
     {0x1E61}},
    // Esc alone; Esc and a key at once is Alt and that key: xterm (with
    // metaSendsEscape, as gnome-terminal and konsole), rxvt, tmux and the
    // Linux console all send Alt-X as Esc x.
    {"lone Esc", "\x1b", {0x011B}},
    {"alt-a",
     "\x1b"
     "a",
     {0x1E00}},
    {"alt-shift-a",
     "\x1b"
     "A",
     {0x1E00}},
    {"alt-x", "\x1bx", {0x2D00}},
    {"alt-j", "\x1bj", {0x2400}},
    {"alt-minus", "\x1b-", {0x8200}},
    {"alt-equals", "\x1b=", {0x8300}},
    {"alt-shift-1", "\x1b!", {0x7800}},
    {"alt-space", "\x1b ", {0x3900}},
    {"alt-enter", "\x1b\r", {0x1C00}},
    {"alt-tab", "\x1b\t", {0xA500}},
    {"alt-backspace", "\x1b\x7f", {0x0E00}},
    // Two Escs together are a quick double Esc, not Alt-Esc.
    {"double Esc", "\x1b\x1b", {0x011B, 0x011B}},
    {"three Escs", "\x1b\x1b\x1b", {0x011B, 0x011B, 0x011B}},
    {"double Esc then a cursor key", "\x1b\x1b\x1b[A", {0x011B, 0x011B, 0x4800}},
    // What a terminal left unfinished: Esc [ and Esc O alone are what it
    // sends for Alt-[ and Alt-O; a longer sequence cut short is dropped,
    // never typed as characters.
    {"alt-[ left unfinished", "\x1b[", {0x1A00}},
    {"alt-O left unfinished", "\x1bO", {0x1800}},
    {"Esc then alt-[ left unfinished", "\x1b\x1b[", {0x011B, 0x1A00}},
    {"CSI cut short", "\x1b[1;5", {}},
    {"SS3 cut short", "\x1bO5", {}},
    {"rxvt alt-F1 cut short", "\x1b\x1b[11", {}},
    {"linux console F1 cut short", "\x1b[[", {}},
    {"alt and a character without a scan code",
     "\x1b\xC3\xA9"
     "a",
     {0x1E61}},
    {"alt-x then a letter", "\x1bxy", {0x2D00, 0x1579}},
    // xterm's modifyOtherKeys and CSI u forms.
    {"xterm other keys alt-a", "\x1b[27;3;97~", {0x1E00}},
    {"xterm other keys ctrl-a", "\x1b[27;5;97~", {0x1E01}},
    {"CSI u alt-x", "\x1b[120;3u", {0x2D00}},
    {"CSI u meta-x", "\x1b[120;9u", {0x2D00}},
    {"CSI u shift-a", "\x1b[65;2u", {0x1E41}},
    {"CSI u without a character", "\x1b[;3ua", {0x1E61}},
    // Alt with function and cursor keys: xterm's modifier 3, rxvt's Esc prefix.
    {"rxvt alt-up", "\x1b\x1b[A", {0x9800}},
    {"rxvt alt-down SS3", "\x1b\x1bOB", {0xA000}},
    {"rxvt alt-F1", "\x1b\x1b[11~", {0x6800}},
    {"rxvt alt-F10", "\x1b\x1b[21~", {0x7100}},
    {"alt-F1 SS3 prefixed", "\x1b\x1bOP", {0x6800}},
    {"linux console alt-F1 prefixed", "\x1b\x1b[[A", {0x6800}},
    {"rxvt alt-home", "\x1b\x1b[7~", {0x9700}},
    {"double Esc then a letter", "\x1b\x1bq", {0x011B, 0x011B, 0x1071}},
    // xterm normal and application cursor keys, tmux, screen.
    {"up CSI", "\x1b[A", {0x4800}},
    {"down CSI", "\x1b[B", {0x5000}},
    {"right CSI", "\x1b[C", {0x4D00}},
    {"left CSI", "\x1b[D", {0x4B00}},
    {"home CSI", "\x1b[H", {0x4700}},
    {"end CSI", "\x1b[F", {0x4F00}},
    {"keypad 5 CSI", "\x1b[E", {0x4C00}},
    {"up SS3", "\x1bOA", {0x4800}},
    {"left SS3", "\x1bOD", {0x4B00}},
    {"home SS3", "\x1bOH", {0x4700}},
    {"end SS3", "\x1bOF", {0x4F00}},
    {"F1 SS3", "\x1bOP", {0x3B00}},
    {"F4 SS3", "\x1bOS", {0x3E00}},
    {"shift-tab", "\x1b[Z", {0x0F00}},
    // CSI n ~ (xterm, tmux, screen, Linux console, rxvt).
    {"home 1~", "\x1b[1~", {0x4700}},
    {"ins", "\x1b[2~", {0x5200}},
    {"del", "\x1b[3~", {0x5300}},
    {"end 4~", "\x1b[4~", {0x4F00}},
    {"pgup", "\x1b[5~", {0x4900}},
    {"pgdn", "\x1b[6~", {0x5100}},
    {"rxvt home 7~", "\x1b[7~", {0x4700}},
    {"rxvt end 8~", "\x1b[8~", {0x4F00}},
    {"rxvt F1 11~", "\x1b[11~", {0x3B00}},
    {"rxvt F4 14~", "\x1b[14~", {0x3E00}},
    {"F5", "\x1b[15~", {0x3F00}},
    {"F6", "\x1b[17~", {0x4000}},
    {"F10", "\x1b[21~", {0x4400}},
    {"F11", "\x1b[23~", {0x8500}},
    {"F12", "\x1b[24~", {0x8600}},
    // The Linux console's F1 to F5.
    {"linux F1", "\x1b[[A", {0x3B00}},
    {"linux F3", "\x1b[[C", {0x3D00}},
    {"linux F5", "\x1b[[E", {0x3F00}},
    // Modifiers: CSI 1;m X and CSI n;m ~.
    {"shift-F1", "\x1b[1;2P", {0x5400}},
    {"ctrl-F1", "\x1b[1;5P", {0x5E00}},
    {"alt-F1", "\x1b[1;3P", {0x6800}},
    {"ctrl-F3 tilde", "\x1b[13;5~", {0x6000}},
    {"shift-F10", "\x1b[21;2~", {0x5D00}},
    {"alt-F10", "\x1b[21;3~", {0x7100}},
    {"ctrl-F12", "\x1b[24;5~", {0x8A00}},
    {"ctrl-home", "\x1b[1;5H", {0x7700}},
    {"ctrl-end", "\x1b[1;5F", {0x7500}},
    {"ctrl-left", "\x1b[1;5D", {0x7300}},
    {"ctrl-right", "\x1b[1;5C", {0x7400}},
    {"ctrl-pgup", "\x1b[5;5~", {0x8400}},
    {"ctrl-pgdn", "\x1b[6;5~", {0x7600}},
    {"alt-up", "\x1b[1;3A", {0x9800}},
    {"alt-left", "\x1b[1;3D", {0x9B00}},
    {"alt-pgdn", "\x1b[6;3~", {0xA100}},
    {"meta-down", "\x1b[1;9B", {0xA000}},
    {"shift-up is up", "\x1b[1;2A", {0x4800}},
    // rxvt's own modifier forms.
    {"rxvt ctrl-home", "\x1b[7^", {0x7700}},
    {"rxvt ctrl-end", "\x1b[8^", {0x7500}},
    {"rxvt shift-F3", "\x1b[25~", {0x5600}},
    {"rxvt shift-F10", "\x1b[34~", {0x5D00}},
    {"rxvt shift-del", "\x1b[3$", {0x5300}},
    {"rxvt ctrl-up", "\x1bOa", {0x8D00}},
    {"rxvt shift-left", "\x1b[d", {0x4B00}},
    // The keypad in application mode, as the PC keypad with NumLock on.
    {"keypad 8", "\x1bOx", {0x4838}},
    {"keypad 0", "\x1bOp", {0x5230}},
    {"keypad 5", "\x1bOu", {0x4C35}},
    {"keypad point", "\x1bOn", {0x532E}},
    {"keypad minus", "\x1bOm", {0x4A2D}},
    {"keypad plus", "\x1bOk", {0x4E2B}},
    {"keypad enter", "\x1bOM", {0x1C0D}},
    // Unknown or invalid sequences are dropped, what follows is kept.
    {"unknown CSI letter", "\x1b[1;5Yq", {0x1071}},
    {"unknown tilde number", "\x1b[99~a", {0x1E61}},
    {"device attributes reply", "\x1b[?1;2ca", {0x1E61}},
    {"focus in", "\x1b[I", {}},
    {"intermediate bytes", "\x1b[1 qa", {0x1E61}},
    {"control byte inside CSI", "\x1b[1\x01", {0x1E01}},
    {"too many parameters", "\x1b[1;2;3~a", {0x1E61}},
    {"huge parameter", "\x1b[99999999~a", {0x1E61}},
    // Parameters of any length saturate: the sequence is dropped whole.
    {"eleven-digit tilde number", "\x1b[99999999999~a", {0x1E61}},
    {"ten-digit number that wraps to Home", "\x1b[4294967297~a", {0x1E61}},
    {"eleven-digit modifier", "\x1b[1;99999999999Aa", {0x1E61}},
    {"twenty-digit character", "\x1b[27;3;18446744073709551713~a", {0x1E61}},
    {"ten-digit character that wraps to a", "\x1b[4294967393ua", {0x1E61}},
    {"ten-digit keypad code", "\x1b[1000057399ua", {0x1E61}},
    // Alt and a digit is F1 to F10 in every form terminals send it: Esc
    // first, xterm's modifyOtherKeys and CSI u forms (also the progressive
    // protocol's, with Num Lock reported), and the eight-bit meta form as a
    // raw byte or as its UTF-8 character. Shifted digits and the other keys
    // of the digit row keep the PC's Alt codes.
    {"alt-1 Esc first",
     "\x1b"
     "1",
     {0x3B00}},
    {"alt-5 Esc first",
     "\x1b"
     "5",
     {0x3F00}},
    {"alt-9 Esc first",
     "\x1b"
     "9",
     {0x4300}},
    {"alt-0 Esc first",
     "\x1b"
     "0",
     {0x4400}},
    {"alt-1 modifyOtherKeys", "\x1b[27;3;49~", {0x3B00}},
    {"alt-5 modifyOtherKeys", "\x1b[27;3;53~", {0x3F00}},
    {"alt-0 modifyOtherKeys", "\x1b[27;3;48~", {0x4400}},
    {"meta-2 modifyOtherKeys", "\x1b[27;9;50~", {0x3C00}},
    {"alt-1 CSI u", "\x1b[49;3u", {0x3B00}},
    {"alt-0 CSI u", "\x1b[48;3u", {0x4400}},
    {"alt-7 CSI u with Num Lock", "\x1b[55;131u", {0x4100}},
    {"ctrl-alt-3 CSI u", "\x1b[51;7u", {0x3D00}},
    {"alt-1 eight-bit byte", "\xB1", {0x3B00}},
    {"alt-0 eight-bit byte", "\xB0", {0x4400}},
    {"alt-9 eight-bit byte then a letter",
     "\xB9"
     "a",
     {0x4300, 0x1E61}},
    {"alt-1 eight-bit UTF-8", "\xC2\xB1", {0x3B00}},
    {"alt-0 eight-bit UTF-8", "\xC2\xB0", {0x4400}},
    {"alt-9 eight-bit UTF-8", "\xC2\xB9", {0x4300}},
    {"eight-bit colon is a typed character", "\xC2\xBA", {0x00A7}},
    {"alt-shift-1 keeps its Alt code", "\x1b!", {0x7800}},
    {"alt-shift-1 CSI u keeps its Alt code", "\x1b[33;3u", {0x7800}},
    {"alt-keypad-0 keeps the keypad's code", "\x1b[57399;3u", {0x5200}},
    // The progressive keyboard protocol's first level: Esc, Alt and Ctrl
    // combinations as CSI code ; modifiers u, the lock keys reported beside
    // them, and the keypad's keys by their own codes.
    {"protocol Esc", "\x1b[27u", {0x011B}},
    {"protocol Esc with Num Lock", "\x1b[27;129u", {0x011B}},
    {"protocol Esc with Caps Lock", "\x1b[27;65u", {0x011B}},
    {"protocol Esc then a letter", "\x1b[27ua", {0x011B, 0x1E61}},
    {"protocol two Escs", "\x1b[27u\x1b[27u", {0x011B, 0x011B}},
    {"protocol alt-Esc", "\x1b[27;3u", {0x0100}},
    {"protocol alt-x", "\x1b[120;3u", {0x2D00}},
    {"protocol alt-shift-x", "\x1b[120;4u", {0x2D00}},
    {"protocol meta-x", "\x1b[120;33u", {0x2D00}},
    {"protocol alt-x with Caps Lock", "\x1b[120;67u", {0x2D00}},
    {"protocol ctrl-a", "\x1b[97;5u", {0x1E01}},
    {"protocol ctrl-c", "\x1b[99;5u", {0x2E03}},
    {"protocol ctrl-shift-p", "\x1b[112;6u", {0x1910}},
    {"protocol ctrl-backslash", "\x1b[92;5u", {0x001C}},
    {"protocol ctrl-alt-a is alt-a", "\x1b[97;7u", {0x1E00}},
    {"protocol alt-enter", "\x1b[13;3u", {0x1C00}},
    {"protocol alt-tab", "\x1b[9;3u", {0xA500}},
    {"protocol shift-tab", "\x1b[9;2u", {0x0F00}},
    {"protocol ctrl-enter", "\x1b[13;5u", {0x1C0D}},
    {"protocol alt-backspace", "\x1b[127;3u", {0x0E00}},
    {"protocol up with Num Lock", "\x1b[1;129A", {0x4800}},
    {"protocol ctrl-home with Caps Lock", "\x1b[1;69H", {0x7700}},
    {"protocol F1", "\x1b[P", {0x3B00}},
    {"protocol F3", "\x1b[13~", {0x3D00}},
    {"protocol alt-F4", "\x1b[1;3S", {0x6B00}},
    {"protocol ctrl-F5", "\x1b[15;5~", {0x6200}},
    {"protocol keypad 5", "\x1b[57404u", {0x4C35}},
    {"protocol keypad 0", "\x1b[57399u", {0x5230}},
    {"protocol keypad point", "\x1b[57409u", {0x532E}},
    {"protocol keypad enter", "\x1b[57414u", {0x1C0D}},
    {"protocol keypad plus", "\x1b[57413u", {0x4E2B}},
    {"protocol keypad separator", "\x1b[57416u", {0x332C}},
    {"protocol keypad up", "\x1b[57419u", {0x4800}},
    {"protocol keypad delete", "\x1b[57426u", {0x5300}},
    {"protocol keypad begin", "\x1b[57427u", {0x4C00}},
    {"protocol ctrl-keypad home", "\x1b[57423;5u", {0x7700}},
    {"protocol alt-keypad left", "\x1b[57417;3u", {0x9B00}},
    {"protocol caps lock key alone is dropped", "\x1b[57358ua", {0x1E61}},
    {"protocol answer to the query is no key", "\x1b[?1ua", {0x1E61}},
    {"several keys", "ab\x1b[Ac", {0x1E61, 0x3062, 0x4800, 0x2E63}},
};

TEST(KeyDecoder, SequencesFedWholeAndByteByByte) {
    for (const decoder_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << ": " << printable(c.bytes));
        EXPECT_EQ(decode_whole(c.bytes), c.keys) << "fed whole";
        EXPECT_EQ(decode_bytewise(c.bytes), c.keys) << "fed byte by byte";
    }
}

TEST(KeyDecoder, LoneEscWaitsForTheDelay) {
    key_decoder d;
    d.esc_delay_ms = 25;
    std::vector<uint16_t> keys;
    key_decoder_feed(d, "\x1b", 100, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(key_decoder_timeout(d, 110), 15);
    key_decoder_expire(d, 124, keys);
    EXPECT_TRUE(keys.empty());
    key_decoder_expire(d, 125, keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{0x011B});
    EXPECT_EQ(key_decoder_timeout(d, 130), -1);
}

// Esc typed on its own, then a key after the Esc delay: the Esc key and
// that key, whether the caller lets the delay expire or only feeds the next
// bytes late.
TEST(KeyDecoder, EscTypedSlowlyThenAKeyIsEscAndTheKey) {
    struct slow_case {
        const char* name;
        std::string after;
        bool expire_between;
        std::vector<uint16_t> keys;
    };
    const slow_case slow_cases[] = {
        {"letter, delay expired", "x", true, {0x011B, 0x2D78}},
        {"letter, fed late", "x", false, {0x011B, 0x2D78}},
        {"bracket and letter", "[A", true, {0x011B, 0x1A5B, 0x1E41}},
        {"cursor key fed late", "\x1b[A", false, {0x011B, 0x4800}},
        {"Esc again", "\x1b", true, {0x011B, 0x011B}},
    };
    for (const slow_case& c : slow_cases) {
        SCOPED_TRACE(c.name);
        key_decoder d;
        std::vector<uint16_t> keys;
        key_decoder_feed(d, "\x1b", 100, keys);
        if (c.expire_between) {
            key_decoder_expire(d, 200, keys);
        }
        key_decoder_feed(d, c.after, 300, keys);
        key_decoder_expire(d, 400, keys);
        EXPECT_EQ(keys, c.keys);
    }
}

// Within the Esc delay the next byte still belongs to the Esc.
TEST(KeyDecoder, EscAndALetterWithinTheDelayIsAlt) {
    key_decoder d;
    d.esc_delay_ms = 25;
    std::vector<uint16_t> keys;
    key_decoder_feed(d, "\x1b", 100, keys);
    key_decoder_expire(d, 120, keys);
    key_decoder_feed(d, "a", 124, keys);
    EXPECT_EQ(keys, std::vector<uint16_t>{0x1E00});
}

TEST(KeyDecoder, EndlessSequenceIsDroppedWithoutWaitingForever) {
    for (const char* introducer : {"\x1b[", "\x1bO"}) {
        SCOPED_TRACE(introducer);
        key_decoder d;
        std::vector<uint16_t> keys;
        key_decoder_feed(d, introducer + std::string(100, '1'), 100, keys);
        key_decoder_feed(d, "a", 101, keys);
        EXPECT_EQ(keys, std::vector<uint16_t>{0x1E61});
        EXPECT_TRUE(d.pending.empty());
    }
}

TEST(KeyDecoder, Latin1InputOutsideAUtf8Locale) {
    struct latin1_case {
        std::string bytes;
        std::vector<uint16_t> keys;
    };
    const latin1_case latin1_cases[] = {
        {"\xE9", {0x0082}}, // e acute
        {"\xB1", {0x3B00}}, // xterm's eight-bit Alt-1: F1
        {"\xB0", {0x4400}}, // Alt-0: F10
        {"\xBA", {0x00A7}}, // a typed ordinal indicator
        {"\x1b"
         "0",
         {0x4400}}, // Alt-0 Esc first
    };
    for (const latin1_case& c : latin1_cases) {
        SCOPED_TRACE(printable(c.bytes));
        key_decoder d;
        d.utf8 = false;
        std::vector<uint16_t> keys;
        key_decoder_feed(d, c.bytes, 100, keys);
        key_decoder_expire(d, 1000, keys);
        EXPECT_EQ(keys, c.keys);
    }
}

// A terminal that speaks the progressive keyboard protocol sends Esc as a
// whole sequence: it is the Esc key at once, with nothing left to wait for,
// whatever the Esc delay.
TEST(KeyDecoder, ProtocolEscNeedsNoDelay) {
    for (const std::string bytes : {"\x1b[27u", "\x1b[27;129u"}) {
        SCOPED_TRACE(printable(bytes));
        key_decoder d;
        d.esc_delay_ms = 1000;
        std::vector<uint16_t> keys;
        key_decoder_feed(d, bytes, 100, keys);
        EXPECT_EQ(keys, std::vector<uint16_t>{0x011B});
        EXPECT_EQ(key_decoder_timeout(d, 100), -1);
    }
}

} // namespace

namespace {

// Mouse reports as text, to compare and print: "press 0 r5 c10 @1" (the
// button, row, column and how many keys came before), "double" for a
// double click, "up" and "down" for the wheel.
std::string describe(const std::vector<mouse_input>& reports) {
    std::string s;
    for (const mouse_input& m : reports) {
        const mouse_event& e = m.event;
        const char* action = e.action == mouse_action::press ? (e.double_click ? "double" : "press")
                             : e.action == mouse_action::release  ? "release"
                             : e.action == mouse_action::wheel_up ? "up"
                                                                  : "down";
        s += std::string(s.empty() ? "" : ", ") + action + " " + std::to_string(e.button) + " r" +
             std::to_string(e.row) + " c" + std::to_string(e.column) + " @" +
             std::to_string(m.keys_before);
    }
    return s;
}

struct mouse_case {
    const char* name;
    std::string bytes;
    std::string reports;
    std::vector<uint16_t> keys;
};

const mouse_case mouse_cases[] = {
    // SGR (1006): CSI < b ; column ; row, M for a press, m for a release.
    {"SGR left press", "\x1b[<0;10;5M", "press 0 r5 c10 @0", {}},
    {"SGR left release", "\x1b[<0;10;5m", "release 0 r5 c10 @0", {}},
    {"SGR right press", "\x1b[<2;1;1M", "press 2 r1 c1 @0", {}},
    {"SGR press with Ctrl", "\x1b[<16;3;4M", "press 0 r4 c3 @0", {}},
    {"SGR wheel up", "\x1b[<64;40;12M", "up 0 r12 c40 @0", {}},
    {"SGR wheel down", "\x1b[<65;40;12M", "down 0 r12 c40 @0", {}},
    {"SGR beyond column 95", "\x1b[<0;120;5M", "press 0 r5 c120 @0", {}},
    {"SGR beyond column 223", "\x1b[<0;300;40M", "press 0 r40 c300 @0", {}},
    {"SGR motion is dropped", "\x1b[<32;10;5Ma", "", {0x1E61}},
    {"SGR sideways wheel is dropped", "\x1b[<66;10;5M", "", {}},
    {"SGR without a row is dropped", "\x1b[<0;10Ma", "", {0x1E61}},
    {"SGR column 0 is dropped", "\x1b[<0;0;5Ma", "", {0x1E61}},
    // X10 (1000 without 1006): CSI M and three bytes, each value + 32.
    {"X10 left press", "\x1b[M *%", "press 0 r5 c10 @0", {}},
    {"X10 release", "\x1b[M#*%", "release 3 r5 c10 @0", {}},
    {"X10 wheel up", "\x1b[M`H,", "up 0 r12 c40 @0", {}},
    {"X10 wheel down", "\x1b[MaH,", "down 0 r12 c40 @0", {}},
    {"X10 column 95", "\x1b[M \x7f%", "press 0 r5 c95 @0", {}},
    {"X10 out of range byte is dropped", "\x1b[M  %a", "", {0x1E61}},
    // Among keys, in order.
    {"keys around a click", "a\x1b[<0;2;3Mb", "press 0 r3 c2 @1", {0x1E61, 0x3062}},
    {"Alt-x then a click", "\x1bx\x1b[<0;2;3M", "press 0 r3 c2 @1", {0x2D00}},
    // A report has no Alt form: an Esc just before one is the Esc key.
    {"Esc and an SGR press", "\x1b\x1b[<0;5;7M", "press 0 r7 c5 @1", {0x011B}},
    {"Esc and an SGR wheel turn", "\x1b\x1b[<65;5;7M", "down 0 r7 c5 @1", {0x011B}},
    {"Esc and an X10 press", "\x1b\x1b[M *%", "press 0 r5 c10 @1", {0x011B}},
    {"Esc and a dropped motion report", "\x1b\x1b[<32;10;5Ma", "", {0x011B, 0x1E61}},
    // A report cut short is dropped without keys.
    {"SGR report cut short", "\x1b[<0;5", "", {}},
    {"X10 report cut short", "\x1b[M *", "", {}},
};

} // namespace

TEST(KeyDecoder, MouseReportsFedWholeAndByteByByte) {
    for (const mouse_case& c : mouse_cases) {
        SCOPED_TRACE(testing::Message() << c.name << ": " << printable(c.bytes));
        {
            key_decoder d;
            std::vector<uint16_t> keys;
            std::vector<mouse_input> mouse;
            key_decoder_feed(d, c.bytes, 1000, keys, mouse);
            key_decoder_expire(d, 2000, keys);
            EXPECT_EQ(describe(mouse), c.reports) << "fed whole";
            EXPECT_EQ(keys, c.keys) << "fed whole";
        }
        key_decoder d;
        std::vector<uint16_t> keys;
        std::vector<mouse_input> mouse;
        int64_t now = 1000;
        for (char ch : c.bytes) {
            key_decoder_expire(d, now, keys);
            key_decoder_feed(d, std::string(1, ch), now, keys, mouse);
            now += 5;
        }
        key_decoder_expire(d, now + 1000, keys);
        EXPECT_EQ(describe(mouse), c.reports) << "fed byte by byte";
        EXPECT_EQ(keys, c.keys) << "fed byte by byte";
    }
}

// A report that a slow link splits in two: pieces further apart than the Esc
// delay still make the report; when the report delay runs out first, the
// report is dropped without keys, the rest that comes later with it. Splits after the first byte or
// two are not tried: Esc alone, and Esc [ alone, are what a terminal sends
// for the Esc key and Alt-[.
TEST(KeyDecoder, MouseReportSplitPastTheEscDelay) {
    struct split_form {
        const char* name;
        std::string bytes;
        std::string report;
    };
    const split_form forms[] = {
        {"SGR press", "\x1b[<0;5;7M", "press 0 r7 c5 @0"},
        {"SGR wheel up", "\x1b[<64;40;12M", "up 0 r12 c40 @0"},
        {"SGR release", "\x1b[<0;5;7m", "release 0 r7 c5 @0"},
        {"X10 press", "\x1b[M *%", "press 0 r5 c10 @0"},
    };
    for (const split_form& f : forms) {
        for (std::size_t at = 3; at < f.bytes.size(); ++at) {
            const std::string head = f.bytes.substr(0, at);
            SCOPED_TRACE(testing::Message() << f.name << ": " << printable(head) << "| "
                                            << printable(f.bytes.substr(at)));
            key_decoder d;
            std::vector<uint16_t> keys;
            std::vector<mouse_input> mouse;
            key_decoder_feed(d, head, 1000, keys, mouse);
            EXPECT_EQ(key_decoder_timeout(d, 1000), d.report_delay_ms);
            key_decoder_expire(d, 1000 + d.esc_delay_ms, keys);
            key_decoder_expire(d, 1100, keys);
            key_decoder_feed(d, f.bytes.substr(at), 1100, keys, mouse);
            EXPECT_EQ(describe(mouse), f.report) << "past the Esc delay";
            EXPECT_TRUE(keys.empty()) << "past the Esc delay";

            key_decoder late;
            std::vector<uint16_t> late_keys;
            std::vector<mouse_input> late_mouse;
            key_decoder_feed(late, head, 1000, late_keys, late_mouse);
            key_decoder_expire(late, 1000 + late.report_delay_ms, late_keys);
            EXPECT_TRUE(late.pending.empty()) << "past the report delay";
            EXPECT_TRUE(late_keys.empty()) << "past the report delay";
            key_decoder_feed(late, f.bytes.substr(at) + "a", 2000, late_keys, late_mouse);
            EXPECT_EQ(late_keys, std::vector<uint16_t>{0x1E61}) << "the rest, then a key";
            EXPECT_TRUE(late_mouse.empty()) << "the rest, then a key";

            key_decoder fed_late;
            std::vector<uint16_t> fed_late_keys;
            std::vector<mouse_input> fed_late_mouse;
            key_decoder_feed(fed_late, head, 1000, fed_late_keys, fed_late_mouse);
            key_decoder_feed(fed_late, f.bytes.substr(at) + "a", 1000 + fed_late.report_delay_ms,
                             fed_late_keys, fed_late_mouse);
            EXPECT_EQ(fed_late_keys, std::vector<uint16_t>{0x1E61}) << "the rest fed late";
            EXPECT_TRUE(fed_late_mouse.empty()) << "the rest fed late";
        }
    }
}

// Two presses of the same button on the same cell within the double-click
// time make a double click; a third press starts anew.
TEST(KeyDecoder, DoubleClickByTimeButtonAndCell) {
    struct press {
        int64_t at;
        std::string bytes;
    };
    struct double_case {
        const char* name;
        std::vector<press> presses;
        std::string reports;
    };
    const std::string left = "\x1b[<0;10;5M";
    const std::string release = "\x1b[<0;10;5m";
    const double_case cases[] = {
        {"quick pair",
         {{0, left + release}, {200, left}},
         "press 0 r5 c10 @0, release 0 r5 c10 @0, double 0 r5 c10 @0"},
        {"at the limit", {{0, left}, {500, left}}, "press 0 r5 c10 @0, double 0 r5 c10 @0"},
        {"too slow", {{0, left}, {501, left}}, "press 0 r5 c10 @0, press 0 r5 c10 @0"},
        {"other cell", {{0, left}, {100, "\x1b[<0;11;5M"}}, "press 0 r5 c10 @0, press 0 r5 c11 @0"},
        {"other button",
         {{0, left}, {100, "\x1b[<2;10;5M"}},
         "press 0 r5 c10 @0, press 2 r5 c10 @0"},
        {"third press",
         {{0, left}, {100, left}, {200, left}},
         "press 0 r5 c10 @0, double 0 r5 c10 @0, press 0 r5 c10 @0"},
        {"X10 pair",
         {{0, "\x1b[M *%"}, {100, "\x1b[M *%"}},
         "press 0 r5 c10 @0, double 0 r5 c10 @0"},
    };
    for (const double_case& c : cases) {
        SCOPED_TRACE(c.name);
        key_decoder d;
        std::vector<uint16_t> keys;
        std::vector<mouse_input> mouse;
        for (const press& p : c.presses) {
            key_decoder_feed(d, p.bytes, 1000 + p.at, keys, mouse);
        }
        EXPECT_EQ(describe(mouse), c.reports);
        EXPECT_TRUE(keys.empty());
    }
}
