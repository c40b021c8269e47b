// The menutool command line: "/S=", "/G=", "/P=", "/B=" and "/C".
#pragma once

#include <span>
#include <string>
#include <string_view>

// The options as the arguments set them, read in order.
struct menutool_options {
    std::string student_file;  // "/S=" or "/G=", the later one wins
    bool generic_only = false; // set by "/G=", cleared by "/S="
    std::string program_file;  // "/P=" or "/B=", the later one wins
    bool typed_form = false;   // any "/B=" sets it for good
    bool teacher_menu = false; // any argument beginning with "/C"
};

// Reads the arguments (without the program name). Prefixes are compared
// without regard to case; the value is the rest of the argument after the
// "="; an argument that matches no prefix is ignored.
menutool_options parse_options(std::span<const std::string_view> args);
