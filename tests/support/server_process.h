// What the tests' own servers and FUSE mounts share: a program found in PATH
// or the system directories, a free port of the loopback interface, a child
// started with its output in a log file, and a stop that takes the child and
// every process it started (an sshd's session processes leave its process
// group), so that nothing of a test's server outlives the test.
#pragma once

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testing_support {

// The name of the user that runs the test, as a server logs it in.
inline std::string login_user() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_name : "root";
}

// The environment variable's value, `fallback` when it is unset.
inline std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

// The program's path: in PATH, or in the system directories where servers
// live; "" when it is not installed.
inline std::string find_server_program(const std::string& name) {
    std::string dirs = std::getenv("PATH") ? std::getenv("PATH") : "";
    dirs += ":/usr/sbin:/sbin:/usr/bin:/bin";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::filesystem::path candidate =
            std::filesystem::path(dirs.substr(start, end - start)) / name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    return "";
}

// What this machine lacks for a FUSE mount ("" when nothing): the device, and
// the helper that unmounts.
inline std::string fuse_missing() {
    std::string lacking;
    if (::access("/dev/fuse", R_OK | W_OK) != 0) lacking += " /dev/fuse (readable and writable)";
    if (find_server_program("fusermount3").empty()) lacking += " fusermount3";
    return lacking;
}

// A port of the loopback interface that nothing listens on now.
inline int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True once something accepts connections on the loopback port (up to
// `tries` tenths of a second).
inline bool wait_listening(int port, int tries = 100) {
    for (int i = 0; i < tries; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        if (up) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Starts `args` (args[0] the program's path) in a process group of its own
// with standard input from /dev/null and standard output and error appended
// to `log`; the pid, or -1 when it could not start. `env` entries
// ("NAME=value") replace or add to this process's environment.
inline pid_t spawn_logged(std::vector<std::string> args, const std::string& log,
                          const std::vector<std::string>& env = {}) {
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const auto& own : env)
            replaced = replaced || own.substr(0, own.find('=')) == name;
        if (!replaced) environment.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// The processes whose parent is `pid`, and theirs, read from /proc.
inline std::vector<pid_t> descendants_of(pid_t pid) {
    std::vector<std::pair<pid_t, pid_t>> parent_of;
    if (DIR* proc = ::opendir("/proc")) {
        while (dirent* entry = ::readdir(proc)) {
            const pid_t child = static_cast<pid_t>(std::atoi(entry->d_name));
            if (child <= 0) continue;
            std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
            std::string line;
            std::getline(stat, line);
            const auto close = line.rfind(')');
            if (close == std::string::npos) continue;
            // After the command's closing parenthesis: the state, then the parent.
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            parent_of.emplace_back(child, parent);
        }
        ::closedir(proc);
    }
    std::vector<pid_t> found{pid};
    for (std::size_t i = 0; i < found.size(); ++i)
        for (const auto& [child, parent] : parent_of)
            if (parent == found[i]) found.push_back(child);
    found.erase(found.begin());
    return found;
}

// Stops `pid` (a child of this process, leader of its own process group),
// its group and every process it started: SIGTERM, then SIGKILL after up to
// 5 seconds. Reaps `pid`; sets it to -1.
inline void stop_process_tree(pid_t& pid, int first_signal = SIGTERM) {
    if (pid <= 0) return;
    std::vector<pid_t> all = descendants_of(pid);
    all.push_back(pid);
    ::kill(-pid, first_signal);
    for (pid_t p : all)
        ::kill(p, first_signal);
    int status = 0;
    for (int i = 0; i < 50 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(-pid, SIGKILL);
    for (pid_t p : all)
        ::kill(p, SIGKILL);
    ::waitpid(pid, &status, 0);
    pid = -1;
}

// Unmounts a FUSE mount point (lazily when it is busy) and waits for the
// FUSE client `pid` (a child of this process) to end; -1 when none.
inline void unmount_fuse(const std::filesystem::path& mount_point, pid_t& client) {
    const std::string fusermount = find_server_program("fusermount3");
    for (const char* flags : {"-u", "-uz"}) {
        std::string quiet =
            fusermount + " " + flags + " '" + mount_point.string() + "' 2>/dev/null";
        if (std::system(quiet.c_str()) == 0) break;
    }
    int status = 0;
    for (int i = 0; client > 0 && i < 50 && ::waitpid(client, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop_process_tree(client);
}

// True when `dir` is a mount point now (its device differs from its parent's).
inline bool is_mount_point(const std::filesystem::path& dir) {
    std::ifstream mounts("/proc/self/mounts");
    const std::string wanted = std::filesystem::absolute(dir).lexically_normal().string();
    for (std::string device, point, rest; mounts >> device >> point && std::getline(mounts, rest);)
        if (point == wanted) return true;
    return false;
}

} // namespace testing_support
