// A Samba file server of the test's own and a FUSE mount of its share.
//
// samba_server runs smbd in the foreground on a free port of 127.0.0.1 with
// its own smb.conf and its private, lock, state, cache and pid directories in
// a temporary directory; its one share, "vol", is share() (writable, guest
// access as the user that runs the test). stop() ends it and every process
// it forked, as a lost server.
//
// smbnetfs_mount mounts the network through smbnetfs (FUSE, the client that
// a workstation uses) with a HOME of its own (its smbnetfs.conf and smb.conf),
// and root() is the share as the mount shows it. smbnetfs takes the server's
// port in the path ("127.0.0.1:PORT/vol"), through libsmbclient's URL form,
// so nothing else on the machine needs to listen on port 445. A colon reads
// as a volume's or a drive's end in a workstation path, so root() is a
// symbolic link beside the mount that leads there.
#pragma once

#include "tests/support/server_process.h"
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <string>

namespace testing_support {

class samba_server {
  public:
    // What this machine lacks to run the server ("" when nothing).
    static std::string missing() {
        std::string lacking = find_server_program("smbd").empty() ? " smbd (package samba)" : "";
        // smbd changes to the share's user for each connection.
        if (::getuid() != 0) lacking += " root (smbd runs as root)";
        return lacking;
    }

    samba_server() : port_(free_loopback_port()) {
        for (const char* dir :
             {"share", "private", "lock", "state", "cache", "pid", "ncalrpc", "binddns", "log"})
            dir_.mkdir(dir);
        const std::string root = dir_.str();
        const std::string user = login_user();
        dir_.write("smb.conf", "[global]\n"
                               "  smb ports = " +
                                   std::to_string(port_) +
                                   "\n"
                                   "  interfaces = 127.0.0.1\n"
                                   "  bind interfaces only = yes\n"
                                   "  disable netbios = yes\n"
                                   "  server role = standalone server\n"
                                   "  private dir = " +
                                   root +
                                   "/private\n"
                                   "  lock directory = " +
                                   root +
                                   "/lock\n"
                                   "  state directory = " +
                                   root +
                                   "/state\n"
                                   "  cache directory = " +
                                   root +
                                   "/cache\n"
                                   "  pid directory = " +
                                   root +
                                   "/pid\n"
                                   "  ncalrpc dir = " +
                                   root +
                                   "/ncalrpc\n"
                                   "  binddns dir = " +
                                   root +
                                   "/binddns\n"
                                   "  log file = " +
                                   root +
                                   "/log/smbd.log\n"
                                   "  map to guest = Bad User\n"
                                   "  guest account = " +
                                   user +
                                   "\n"
                                   "  load printers = no\n"
                                   "  printing = bsd\n"
                                   "  printcap name = /dev/null\n"
                                   "  disable spoolss = yes\n"
                                   "[vol]\n"
                                   "  path = " +
                                   root +
                                   "/share\n"
                                   "  read only = no\n"
                                   "  guest ok = yes\n"
                                   "  force user = " +
                                   user + "\n");
        start();
    }
    samba_server(const samba_server&) = delete;
    samba_server& operator=(const samba_server&) = delete;
    ~samba_server() { stop(); }

    // Starts the server again after stop(), on the same port.
    void start() {
        if (pid_ > 0) return;
        pid_ = spawn_logged({find_server_program("smbd"), "--foreground", "--no-process-group",
                             "--debug-stdout", "-d1", "-s", dir_.str() + "/smb.conf"},
                            dir_.str() + "/log/smbd.out");
    }

    // True once the server accepts connections (up to 10 s).
    bool wait_running() const { return pid_ > 0 && wait_listening(port_); }

    // The server lost: smbd and every connection's process end.
    void stop() { stop_process_tree(pid_); }

    int port() const { return port_; }
    // The shared directory on the server's side.
    std::filesystem::path share() const { return dir_.path() / "share"; }
    std::string log() const { return dir_.read("log/smbd.out") + dir_.read("log/smbd.log"); }

  private:
    temp_dir dir_;
    int port_;
    pid_t pid_ = -1;
};

class smbnetfs_mount {
  public:
    static std::string missing() {
        return find_server_program("smbnetfs").empty() ? " smbnetfs" : "";
    }

    // `timeout_ms` is how long the client waits for a server that does not
    // answer.
    explicit smbnetfs_mount(const samba_server& server, int timeout_ms = 5000)
        : port_(server.port()) {
        dir_.mkdir("home/.smb");
        dir_.mkdir("mnt");
        dir_.write("home/.smb/smb.conf", "[global]\n  client min protocol = SMB2\n");
        dir_.write("home/.smb/smbnetfs.conf", "smb_timeout " + std::to_string(timeout_ms) +
                                                  "\nshow_hidden_hosts true\n"
                                                  "host 127.0.0.1 visible=true\n"
                                                  "auth \"guest\" \"\"\n");
        // smbnetfs refuses a configuration that others may read.
        ::chmod((dir_.path() / "home/.smb/smbnetfs.conf").c_str(), 0600);
        pid_ = spawn_logged({find_server_program("smbnetfs"), "-f", (dir_.path() / "mnt").string()},
                            dir_.str() + "/smbnetfs.log", {"HOME=" + dir_.str() + "/home"});
        std::error_code ec;
        std::filesystem::create_directory_symlink(share_in_mount(), root(), ec);
    }
    smbnetfs_mount(const smbnetfs_mount&) = delete;
    smbnetfs_mount& operator=(const smbnetfs_mount&) = delete;
    ~smbnetfs_mount() { unmount(); }

    // True once the share shows through the mount (up to 10 s).
    bool wait_mounted() const {
        for (int i = 0; i < 100; ++i) {
            std::error_code ec;
            if (is_mount_point(dir_.path() / "mnt") && std::filesystem::is_directory(root(), ec))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    void unmount() {
        if (pid_ > 0 || is_mount_point(dir_.path() / "mnt"))
            unmount_fuse(dir_.path() / "mnt", pid_);
    }

    // The share as the mount shows it (through the link), and the path
    // that smbnetfs gives it.
    std::filesystem::path root() const { return dir_.path() / "share"; }
    std::filesystem::path share_in_mount() const {
        return dir_.path() / "mnt" / ("127.0.0.1:" + std::to_string(port_)) / "vol";
    }
    std::string log() const { return dir_.read("smbnetfs.log"); }

  private:
    temp_dir dir_;
    int port_;
    pid_t pid_ = -1;
};

} // namespace testing_support
