// A print spooler of the test's own: the CUPS scheduler (cupsd) in the
// foreground on a private directory and a free port of the loopback
// interface, so that it neither needs nor touches the machine's spooler.
// Clients reach it through CUPS_SERVER (address()); queues are set up with
// lpadmin. The scheduler is stopped when the object goes.
#pragma once

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

class cups_server {
  public:
    // The program's path: in PATH, or in the system directories where
    // cupsd and lpadmin live; "" when it is not installed.
    static std::string find_program(const std::string& name) { return find_server_program(name); }

    // What this machine lacks to run a spooler with the given filter ("" when
    // nothing): the scheduler, the client programs and the filter.
    static std::string missing(const std::string& filter) {
        std::string lacking;
        for (const char* program : {"cupsd", "lpadmin", "lpstat", "lp"})
            if (find_program(program).empty()) lacking += std::string(" ") + program;
        if (server_bin().empty() ||
            !std::filesystem::exists(std::filesystem::path(server_bin()) / "filter" / filter))
            lacking += " the " + filter + " filter";
        return lacking;
    }

    cups_server() : port_(free_port()) {
        for (const char* dir : {"spool", "cache", "state", "log", "tmp", "out"})
            dir_.mkdir(dir);
        // The filters run as the spooler's own user when cupsd runs as root.
        for (const char* dir : {"tmp", "out"})
            std::filesystem::permissions(dir_.path() / dir, std::filesystem::perms::all);
        dir_.write("cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port_) +
                                     "\nLogLevel debug\nWebInterface No\nBrowsing No\n"
                                     "DefaultAuthType None\n"
                                     "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                     "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                                     "  </Limit>\n</Policy>\n");
        const std::string root = dir_.str();
        dir_.write("cups-files.conf",
                   "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nCacheDir " + root +
                       "/cache\nStateDir " + root + "/state\nTempDir " + root + "/tmp\nErrorLog " +
                       root + "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " +
                       root + "/log/page_log\nServerBin " + server_bin() +
                       "\nDataDir /usr/share/cups\nFileDevice Yes\n");
        const std::string cupsd = find_program("cupsd");
        const std::string conf = root + "/cupsd.conf", files = root + "/cups-files.conf";
        std::vector<std::string> args = {cupsd, "-f", "-c", conf, "-s", files};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (root + "/log/cupsd.out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawn(&pid_, cupsd.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    cups_server(const cups_server&) = delete;
    cups_server& operator=(const cups_server&) = delete;
    ~cups_server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    // The scheduler's address for CUPS_SERVER.
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Waits (up to 20 s) until the scheduler answers; false when it has
    // ended or does not answer.
    bool wait_running() {
        for (int i = 0; i < 200; ++i) {
            int status = 0;
            if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            if (run("lpstat -r").find("scheduler is running") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // A client command against this scheduler; its output and error output.
    std::string run(const std::string& command) const {
        return shell_output("CUPS_SERVER=" + address() + " " + command + " 2>&1");
    }

    // A client command against this scheduler: true when it succeeded. Its
    // output goes to the clients log (client_log()).
    bool run_ok(const std::string& command) const {
        const std::string line = "CUPS_SERVER=" + address() + " " + command + " >>" +
                                 shell_quote((dir_.path() / "log" / "clients").string()) + " 2>&1";
        return std::system(line.c_str()) == 0;
    }
    std::string client_log() const { return dir_.read("log/clients"); }

    // Adds a queue that accepts jobs and is the scheduler's default
    // destination, with the driver file (PPD) given, writing what the
    // printer gets to out_file in the spooler's directory (out_path()).
    bool add_default_file_queue(const std::string& name, const std::string& ppd,
                                const std::string& out_file) {
        return run_ok("lpadmin -p " + name + " -E -v " + shell_quote("file:" + out_path(out_file)) +
                      " -P " + shell_quote(ppd)) &&
               run_ok("lpadmin -d " + name);
    }
    std::string out_path(const std::string& out_file) const {
        return (dir_.path() / "out" / out_file).string();
    }

    // Waits (up to 30 s) until the queue has no job left to print: true once
    // it is empty.
    bool wait_idle(const std::string& name) const {
        for (int i = 0; i < 300; ++i) {
            if (run("lpstat -o " + name).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // The error lines of the scheduler's log, for a failure message.
    std::string log_errors() const {
        std::string errors;
        const std::string log = dir_.read("log/error_log") + dir_.read("log/cupsd.out");
        for (std::size_t start = 0; start < log.size();) {
            std::size_t end = log.find('\n', start);
            if (end == std::string::npos) end = log.size();
            if (log.compare(start, 2, "E ") == 0 || log.compare(start, 2, "W ") == 0)
                errors += log.substr(start, end - start + 1);
            start = end + 1;
        }
        return errors;
    }

  private:
    // Where the filters and backends are installed (Debian, then others).
    static std::string server_bin() {
        for (const char* dir : {"/usr/lib/cups", "/usr/libexec/cups"})
            if (std::filesystem::exists(std::filesystem::path(dir) / "filter")) return dir;
        return "";
    }

    static int free_port() { return free_loopback_port(); }

    temp_dir dir_;
    int port_;
    pid_t pid_ = -1;
};

} // namespace testing_support
