// Small text files (help texts) read whole into a caller's buffer.
#pragma once

// Reads up to capacity bytes of the file in text mode (CR LF as LF, Ctrl-Z
// ends the data) into buffer, not terminated. Returns the number of bytes
// read; 0 when the file cannot be opened or read. A bare file name is looked
// for in the current directory first, then among the data files installed
// with the programs (the help files).
[[nodiscard]] unsigned load_text_file(const char* name, char* buffer, unsigned capacity);
