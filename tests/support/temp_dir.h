// A temporary folder for a test's files, removed with everything in it when the test ends.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace corvalen::testing {

// Makes a new folder under the system's temporary directory on construction and removes it, with
// everything in it, on destruction, ignoring any error from the removal. The name is a fixed
// prefix plus a 64-bit random number from a generator seeded with the random device mixed with the
// steady clock; while creation reports that the name already exists, it draws another. Copying is
// deleted so that only one object removes the folder. File names given to the other members are
// joined to the folder's path, and exists checks the link itself rather than its target.
class TempDir {
public:
    TempDir() {
        std::random_device device;
        std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(
                                               std::chrono::steady_clock::now().time_since_epoch().count()));
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        for (;;) {
            const std::filesystem::path candidate = base / ("corvalen-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate.string();
                return;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool exists(const std::string& name) const {
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(file(name), ignored));
    }

private:
    std::string path_;
};

}  // namespace corvalen::testing
