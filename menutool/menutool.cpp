/*
 * Turns the command line into one listing run and its exit status. Options are parsed first; a
 * teacher menu request ends the run before any class file is searched for, otherwise each path
 * value goes through the same file search before its listing is called.
 */
#include "menutool/menutool.h"

#include "menutool/listings.h"
#include "menutool/options.h"
#include "menutool/teacher_menu.h"
#include "platform/dos/error.h"
#include "platform/dos/find.h"

#include <vector>

std::optional<std::string> choose_file(std::string_view value) {
    if (value.empty()) return std::nullopt;
    dos_search_record record;
    const dta_scope scope(record);
    if (dos_find_first(value, 0) != dos_ok) return std::nullopt;
    std::size_t cut = value.find_last_of("\\/");
    if (cut == std::string_view::npos) cut = value.rfind(':');
    if (cut == std::string_view::npos) return std::string(value);
    // For "F:\CLASS\*.MNU" with A1.MNU found, cut is the second backslash and the result is
    // "F:\CLASS\A1.MNU".
    return std::string(value.substr(0, cut + 1)) + record.name;
}

int menutool_main(int argc, char** argv) {
    // Also keeps argv + 1 from passing argv + argc when argc is 0.
    if (argc < 2) return 1;
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const menutool_options options = parse_options(args);

    if (options.teacher_menu) return teacher_menu_listing(teacher_menu_path());

    // The student listing's result does not count: the run stands or falls
    // with its program listing.
    if (const std::optional<std::string> students = choose_file(options.student_file))
        (void)student_listing(*students, options.generic_only);
    const std::optional<std::string> programs = choose_file(options.program_file);
    if (!programs) return 1;
    return program_listing(*programs, options.typed_form);
}
