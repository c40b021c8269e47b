// The mouse reports of terminals in xterm's mouse modes 1000 and 1006, as
// xterm, gnome-terminal, konsole, rxvt-unicode and tmux send them: SGR
// "CSI < b ; x ; y M" (press) or "m" (release), and the older X10 form
// "CSI M" followed by three bytes, each value + 32, from a terminal without
// the SGR form. Internal to platform/.
#pragma once

#include "platform/internal.h"

#include "platform/machine/mouse.h"

#include <optional>
#include <string_view>

// The SGR report whose parameters (after "<") are `params` and whose final
// byte is M or m. Motion and buttons beyond the wheel give nothing.
std::optional<mouse_event> mouse_report_sgr(std::string_view params, char final);

// The X10 report of the three bytes after "CSI M".
std::optional<mouse_event> mouse_report_x10(unsigned char b, unsigned char x, unsigned char y);
