// An SSH server of the test's own and an SFTP mount (sshfs) of a directory.
//
// sshd_server runs sshd in the foreground on a free port of 127.0.0.1 with
// its own host key and sshd_config in a temporary directory; it lets in only
// the holder of the test's own key (key_file()), as the user that runs the
// test, and serves SFTP. stop() ends it and its session processes, as a lost
// server. sshd wants its privilege separation directory (/run/sshd, which
// the openssh-server package normally makes at boot) when it runs as root:
// it is made when missing, empty, as the package would.
//
// sshfs_mount mounts a directory of the server through sshfs with the
// test's key, without reading or writing any known_hosts file; root() is the
// directory as the mount shows it.
#pragma once

#include "tests/support/server_process.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <string>

namespace testing_support {

class sshd_server {
  public:
    static std::string missing() {
        std::string lacking;
        if (find_server_program("sshd").empty()) lacking += " sshd (package openssh-server)";
        if (find_server_program("ssh-keygen").empty()) lacking += " ssh-keygen (openssh-client)";
        return lacking;
    }

    sshd_server() : port_(free_loopback_port()) {
        dir_.mkdir("share");
        const std::string root = dir_.str();
        const std::string keygen = find_server_program("ssh-keygen");
        for (const char* key : {"host_key", "client_key"})
            std::system((keygen + " -q -t ed25519 -N '' -f " + shell_quote(root + "/" + key) +
                         " </dev/null >/dev/null 2>&1")
                            .c_str());
        dir_.write("authorized_keys", dir_.read("client_key.pub"));
        ::chmod((dir_.path() / "authorized_keys").c_str(), 0600);
        dir_.write("sshd_config", "ListenAddress 127.0.0.1:" + std::to_string(port_) +
                                      "\nHostKey " + root + "/host_key\nPidFile " + root +
                                      "/sshd.pid\nAuthorizedKeysFile " + root +
                                      "/authorized_keys\nPasswordAuthentication no\n"
                                      "KbdInteractiveAuthentication no\nPubkeyAuthentication yes\n"
                                      "PermitRootLogin prohibit-password\nUsePAM no\n"
                                      "StrictModes no\nSubsystem sftp internal-sftp\n");
        if (::getuid() == 0) ::mkdir("/run/sshd", 0755);
        start();
    }
    sshd_server(const sshd_server&) = delete;
    sshd_server& operator=(const sshd_server&) = delete;
    ~sshd_server() { stop(); }

    void start() {
        if (pid_ > 0) return;
        pid_ = spawn_logged(
            {find_server_program("sshd"), "-D", "-e", "-f", dir_.str() + "/sshd_config"},
            dir_.str() + "/sshd.log");
    }
    bool wait_running() const { return pid_ > 0 && wait_listening(port_); }

    // The server lost: sshd and its session processes (the SFTP server) end.
    void stop() { stop_process_tree(pid_); }

    int port() const { return port_; }
    std::filesystem::path share() const { return dir_.path() / "share"; }
    std::string key_file() const { return dir_.str() + "/client_key"; }
    std::string log() const { return dir_.read("sshd.log"); }

  private:
    temp_dir dir_;
    int port_;
    pid_t pid_ = -1;
};

class sshfs_mount {
  public:
    static std::string missing() { return find_server_program("sshfs").empty() ? " sshfs" : ""; }

    // Mounts the server's share(); `timeout_s` bounds how long a call waits
    // for a server that stopped answering.
    explicit sshfs_mount(const sshd_server& server, int timeout_s = 5) {
        dir_.mkdir("mnt");
        const std::string user = login_user();
        const std::string interval = std::to_string(timeout_s > 1 ? timeout_s / 2 : 1);
        pid_ = spawn_logged({find_server_program("sshfs"),
                             "-f",
                             user + "@127.0.0.1:" + server.share().string(),
                             (dir_.path() / "mnt").string(),
                             "-o",
                             "port=" + std::to_string(server.port()),
                             "-o",
                             "IdentityFile=" + server.key_file(),
                             "-o",
                             "IdentitiesOnly=yes",
                             "-o",
                             "StrictHostKeyChecking=no",
                             "-o",
                             "UserKnownHostsFile=/dev/null",
                             "-o",
                             "GlobalKnownHostsFile=/dev/null",
                             "-o",
                             "BatchMode=yes",
                             "-o",
                             "LogLevel=ERROR",
                             "-o",
                             "reconnect",
                             "-o",
                             "ServerAliveInterval=" + interval,
                             "-o",
                             "ServerAliveCountMax=2",
                             "-o",
                             "ConnectTimeout=" + std::to_string(timeout_s)},
                            dir_.str() + "/sshfs.log");
    }
    sshfs_mount(const sshfs_mount&) = delete;
    sshfs_mount& operator=(const sshfs_mount&) = delete;
    ~sshfs_mount() { unmount(); }

    bool wait_mounted() const {
        for (int i = 0; i < 100; ++i) {
            if (is_mount_point(root())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void unmount() {
        if (pid_ > 0 || is_mount_point(root())) unmount_fuse(root(), pid_);
    }

    std::filesystem::path root() const { return dir_.path() / "mnt"; }
    std::string log() const { return dir_.read("sshfs.log"); }

  private:
    temp_dir dir_;
    pid_t pid_ = -1;
};

} // namespace testing_support
