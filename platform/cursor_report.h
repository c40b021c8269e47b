// Where the terminal's cursor stands, asked of the terminal itself: the
// query ESC [ 6 n and its answer, the report ESC [ row ; column R. Internal
// to platform/.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

struct cursor_report {
    int row; // 0-based
    int column;
    std::size_t begin; // the report's bytes in the text searched: [begin, end)
    std::size_t end;
};

// The first cursor report in `bytes`.
std::optional<cursor_report> find_cursor_report(std::string_view bytes);

// Sends the query to the terminal `fd` and waits up to `timeout_ms` for the
// report. What else the terminal sends meanwhile (keys typed ahead, before
// or after the report) is appended to `other`. Nothing when no report comes
// in time.
std::optional<cursor_report> ask_cursor_report(int fd, int timeout_ms, std::string& other);
