// The volumes on a real file server: a Samba server of the test's own with
// an smbnetfs mount of its share, or an sshd of the test's own with an sshfs
// mount. The fixture skips, naming what is missing, where FUSE or the
// server is not installed, and fails instead under CI.
#pragma once

#include "tests/support/samba_server.h"
#include "tests/support/sshfs_mount.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace servers_testing {

enum class server_kind { samba, sshfs };

inline std::string kind_name(const ::testing::TestParamInfo<server_kind>& info) {
    return info.param == server_kind::samba ? "Samba" : "Sshfs";
}

// One server and its mount.
struct mounted_share {
    std::unique_ptr<testing_support::samba_server> samba;
    std::unique_ptr<testing_support::smbnetfs_mount> smb;
    std::unique_ptr<testing_support::sshd_server> sshd;
    std::unique_ptr<testing_support::sshfs_mount> sftp;

    // What is missing for this kind ("" when nothing).
    static std::string missing(server_kind kind) {
        std::string lacking = testing_support::fuse_missing();
        if (kind == server_kind::samba)
            lacking += testing_support::samba_server::missing() +
                       testing_support::smbnetfs_mount::missing();
        else
            lacking +=
                testing_support::sshd_server::missing() + testing_support::sshfs_mount::missing();
        return lacking;
    }

    // Starts the server and mounts its share; "" when both are up, else what failed.
    std::string start(server_kind kind) {
        if (kind == server_kind::samba) {
            samba = std::make_unique<testing_support::samba_server>();
            if (!samba->wait_running()) return "smbd did not start:\n" + samba->log();
            smb = std::make_unique<testing_support::smbnetfs_mount>(*samba);
            if (!smb->wait_mounted()) return "smbnetfs did not mount:\n" + smb->log();
        } else {
            sshd = std::make_unique<testing_support::sshd_server>();
            if (!sshd->wait_running()) return "sshd did not start:\n" + sshd->log();
            sftp = std::make_unique<testing_support::sshfs_mount>(*sshd);
            if (!sftp->wait_mounted()) return "sshfs did not mount:\n" + sftp->log();
        }
        return "";
    }

    // The share as the workstation sees it, and as the server holds it.
    std::filesystem::path root() const { return smb ? smb->root() : sftp->root(); }
    std::filesystem::path server_side() const { return samba ? samba->share() : sshd->share(); }

    void stop_server() { samba ? samba->stop() : sshd->stop(); }
    // The server back, and its share answering through the mount again
    // (up to 30 s): false when it does not.
    bool start_server() {
        if (samba) {
            samba->start();
            if (!samba->wait_running()) return false;
        } else {
            sshd->start();
            if (!sshd->wait_running()) return false;
        }
        for (int i = 0; i < 300; ++i) {
            std::error_code ec;
            if (std::filesystem::directory_iterator(root(), ec) !=
                    std::filesystem::directory_iterator() &&
                !ec)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::string logs() const {
        return samba ? samba->log() + smb->log() : sshd->log() + sftp->log();
    }
};

class file_server_test : public ::testing::TestWithParam<server_kind> {
  protected:
    void SetUp() override {
        const std::string lacking = mounted_share::missing(GetParam());
        if (!lacking.empty()) {
            if (std::getenv("CI")) FAIL() << "missing for the file server test:" << lacking;
            GTEST_SKIP() << "missing for the file server test:" << lacking;
        }
        const std::string failed = share.start(GetParam());
        ASSERT_EQ(failed, "");
    }

    mounted_share share;
};

} // namespace servers_testing
