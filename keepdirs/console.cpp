#include "keepdirs/console.h"

#include "lib/runtime/fatal.h"
#include "lib/screen/decimal.h"
#include "lib/screen/screen.h"
#include "platform/dos/file.h"

#include <cstdlib>

namespace {

void plain_write(std::string_view text) {
    std::size_t done = 0;
    // A standard output that fails cannot take an error line either. Each
    // line reaches the log as it is written: a backup script's log shows how
    // far a long walk came.
    (void)dos_write(dos_stdout, text, done);
    (void)dos_commit(dos_stdout);
}

std::string_view file_label(const keepdirs_console& con) {
    return con.operation == keepdirs_operation::add ? label_created : label_removed;
}

// Both count lines and, after an empty line, `closing` (an error text or the
// Break message), as the plain form ends a run.
void plain_counts(const keepdirs_console& con, std::string closing) {
    std::string out = count_line(label_directories, con.directories) + "\n" +
                      count_line(file_label(con), con.filler_files) + "\n";
    if (!closing.empty()) {
        out += "\n" + closing;
        if (out.back() != '\n') out += '\n';
    }
    plain_write(out);
}

// The plain form's Ctrl-Break: where the screen form would write a
// character, a pending break ends the run. The counts so far and the Break
// message go to the output, which is the log, and nothing waits for a key.
void plain_break_check(const keepdirs_console& con) {
    if (!brk_take_pending()) return;
    if (con.begun)
        plain_counts(con, std::string(text_break) + program_name_text);
    else
        plain_write(std::string(text_break) + program_name_text + "\n");
    std::exit(3);
}

// The counters are 32-bit: a server tree can hold more than 32767
// directories, and a 16-bit figure would turn negative there.
void show_counter(int row, std::int32_t value) {
    vid_set_cursor(row, counter_column);
    vid_put_string(decimal(value).view());
}

} // namespace

std::string count_line(std::string_view label, std::int32_t value) {
    std::string line(label);
    line.append(counter_column - 1 - label.size(), ' ');
    line += decimal(value).view();
    return line;
}

void console_write(keepdirs_console& con, std::string_view text) {
    if (con.form == output_form::plain) {
        plain_break_check(con);
        plain_write(text);
    } else {
        vid_put_string(text);
    }
}

void console_begin(keepdirs_console& con) {
    std::string_view heading =
        con.operation == keepdirs_operation::add ? heading_add : heading_remove;
    con.directories = 0;
    con.filler_files = 0;
    if (con.form == output_form::plain) {
        plain_break_check(con);
        plain_write(std::string(heading) + "\n\n");
        con.begun = true;
        return;
    }
    vid_clear_screen();
    vid_set_cursor(1, 1);
    vid_put_string(heading);
    vid_put_string("\n\n");
    vid_put_string(label_directories);
    vid_put_string("\n");
    vid_put_string(file_label(con));
    vid_put_string("\n ");
    show_counter(directories_row, 0);
    show_counter(filler_files_row, 0);
}

void console_show_directories(keepdirs_console& con, std::int32_t value) {
    con.directories = value;
    if (con.form == output_form::plain)
        plain_break_check(con);
    else
        show_counter(directories_row, value);
}

void console_show_filler_files(keepdirs_console& con, std::int32_t value) {
    con.filler_files = value;
    if (con.form == output_form::plain)
        plain_break_check(con);
    else
        show_counter(filler_files_row, value);
}

void console_walk_error(keepdirs_console& con, std::string_view text) {
    if (con.form == output_form::plain) {
        // Appended, not assigned, so an earlier error text is kept when another one follows.
        con.error_text += text;
        return;
    }
    vid_set_cursor(error_row, 1);
    vid_put_string(text);
}

void console_finish(keepdirs_console& con) {
    if (con.form == output_form::screen) {
        vid_put_string("\n\n");
        return;
    }
    plain_break_check(con);
    plain_counts(con, con.error_text);
}
