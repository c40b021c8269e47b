// Code page 437: the glyph each character byte shows, in Unicode and in the
// nearest ASCII, and the way back for typed characters.
#pragma once

#include <cstdint>
#include <string>

// The Unicode glyph of a character cell (0 shows as a blank).
char32_t cp437_to_unicode(uint8_t ch);

// Appends the glyph of a character cell to `out` in UTF-8.
void cp437_append_utf8(std::string& out, uint8_t ch);

// The nearest printable ASCII character of a cell's glyph.
char cp437_to_ascii(uint8_t ch);

// The code page 437 code of a typed Unicode character, or -1 when it has none.
int unicode_to_cp437(char32_t ch);
