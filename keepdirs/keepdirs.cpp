#include "keepdirs/keepdirs.h"

#include "keepdirs/options.h"
#include "keepdirs/walk.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/path.h"

#include <string>
#include <vector>

int keepdirs_run(std::span<const std::string_view> args, output_form form) {
    keepdirs_console con;
    con.form = form;
    // A standard output that cannot switch fails its writes as well, and
    // those have nowhere else to go.
    if (form == output_form::plain) (void)dos_stdout_binary();

    parsed_command_line cmd = parse_command_line(args);
    for (const std::string& message : cmd.messages)
        console_write(con, message);
    if (!cmd.runs) return 1;

    walk_job job;
    job.operation =
        cmd.options.add_requested ? keepdirs_operation::add : keepdirs_operation::remove;
    job.filler_name = cmd.options.filler_name;
    job.console = &con;
    con.operation = job.operation;

    // The walk stays in the tree it starts in: a drive that is mapped
    // elsewhere during it keeps its first target for the run.
    const dos_root_pin pin(cmd.options.start_directory);
    console_begin(con);
    int result = walk_directory(job, cmd.options.start_directory);
    console_finish(con);
    return result;
}

int keepdirs_main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The screen is for standard output that is the console; redirected to a
    // file or a pipe (a backup script, cron) the run writes plain lines.
    std::uint16_t device = 0;
    const bool console =
        dos_device_info(1, device) == dos_ok && (device & dos_device_console_out) != 0;
    return keepdirs_run(args, console ? output_form::screen : output_form::plain);
}
