// Where the terminal's cursor stands, asked of the terminal itself: the
// query ESC [ 6 n and its answer, the report ESC [ row ; column R. Internal
// to platform/.
#pragma once

#include "platform/internal.h"

#include "platform/host_clock.h"

#include <cstddef>
#include <cstdint>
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

// How long after a query that was not answered in time a report is still
// taken as its late answer. Later it is a key: xterm sends Shift-F3 as
// ESC [ 1 ; 2 R.
inline constexpr int late_answer_ms = 1000;

// The late answer in `bytes`, read at `now_ms`, to a query sent at
// `asked_ms` (-1: none unanswered); nothing once late_answer_ms have passed.
std::optional<cursor_report> find_late_cursor_report(std::string_view bytes, int64_t asked_ms,
                                                     int64_t now_ms);

// The terminal's answers and keys are timed by the monotonic clock
// (host_clock.h).
