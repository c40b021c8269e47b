// The terminfo features of a terminal that has them all (xterm's entry).
#pragma once

#include "platform/terminal/capabilities.h"

// Sets seven terminfo flags to true in one compile-time constant shared by every file that
// includes it; the initialisers must follow the member order of terminfo_features, and a member
// left out keeps its default.
inline constexpr terminfo_features every_terminfo_feature{.back_colour_erase = true,
                                                          .erase_chars = true,
                                                          .erase_line = true,
                                                          .scroll_region = true,
                                                          .insert_delete_lines = true,
                                                          .cursor_right = true,
                                                          .repeat_char = true};
