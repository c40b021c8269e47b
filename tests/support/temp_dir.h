// A fresh temporary directory for one test, removed with everything in it
// when the test ends.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace testing_support {

class temp_dir {
  public:
    temp_dir() {
        std::random_device rd;
        auto base = std::filesystem::temp_directory_path();
        for (;;) {
            auto candidate = base / ("kvxtest-" + std::to_string(rd()) + std::to_string(rd()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate;
                break;
            }
        }
    }
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;
    ~temp_dir() {
        std::error_code ec;
        // Tests may leave read-only directories behind; make them writable first.
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        }
        std::filesystem::remove_all(path_, ec);
    }

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

    // Creates the directories of `rel` below the temporary directory.
    std::filesystem::path mkdir(std::string_view rel) const {
        auto p = path_ / rel;
        std::filesystem::create_directories(p);
        return p;
    }

    // Writes `bytes` exactly as given (no newline translation) to `rel`,
    // creating the directories above it.
    std::filesystem::path write(std::string_view rel, std::string_view bytes) const {
        auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p;
    }

    // The whole content of `rel`, byte for byte.
    std::string read(std::string_view rel) const {
        std::ifstream in(path_ / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Makes a FIFO at `rel`, creating the directories above it; false when
    // the host refuses.
    bool mkfifo(std::string_view rel) const {
        auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        return ::mkfifo(p.c_str(), 0644) == 0;
    }

  private:
    std::filesystem::path path_;
};

} // namespace testing_support
