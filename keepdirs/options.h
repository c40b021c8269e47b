// The keepdirs command line: "/A", "/R", "/D=" and "/F=".
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view default_filler_name = "filler.@@@";

// The run options as the command line sets them.
struct run_options {
    bool add_requested = false;
    bool remove_requested = false;
    std::string start_directory = ".";
    std::string filler_name{default_filler_name};
    bool argument_error = false;
};

// The command line read: the options, the error messages to write at the
// cursor (each ending in "\n", in the order found) and whether the run goes
// on. When it does not, the exit status is 1.
struct parsed_command_line {
    run_options options;
    std::vector<std::string> messages;
    bool runs = false;
};

// Reads the arguments (without the program name) in order. An argument
// without the leading "/" gives the missing-slash message and ends the
// parse; "/D" or "/F" without "=", any other letter, and a "/F=" name that
// holds a drive or directory part (it would name a file outside the
// directory being processed) give the format message, once per argument.
// Then at most one of the two operation messages. A "/D=" value ending in
// "\", "/" or ":" gets a "." appended so that a drive or volume root still
// takes "\" and a name.
parsed_command_line parse_command_line(std::span<const std::string_view> args);
