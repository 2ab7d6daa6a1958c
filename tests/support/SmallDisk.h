#pragma once
// A small disk for the tests of a full disk: a tmpfs of a few hundred kilobytes mounted over a
// folder, so that a write fails with the system's own "No space left on device" where it would
// on a data manager's machine. Mounting needs root (the tests run as root in the project's
// container); elsewhere a test asks usable() and skips, saying why.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace tarlo::test {

class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` over `folder` (made when missing), the folder's files copied onto it.
    SmallDisk(const std::string &folder, std::uint64_t bytes) : folder_(folder) {
        namespace fs = std::filesystem;
        if (::geteuid() != 0) {
            why_ = "mounting a small disk needs root";
            return;
        }
        std::error_code ec;
        fs::create_directories(folder, ec);
        const std::string held = folder + ".held";
        fs::remove_all(held, ec);
        fs::rename(folder, held, ec);
        fs::create_directories(folder, ec);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tarlo-small-disk", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            why_ = std::string("mounting a tmpfs failed: ") + std::strerror(errno);
            fs::remove(folder, ec);
            fs::rename(held, folder, ec);
            return;
        }
        mounted_ = true;
        fs::copy(held, folder, fs::copy_options::recursive, ec);
        if (ec) why_ = "the folder does not fit on the small disk: " + ec.message();
        fs::remove_all(held, ec);
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    // Empty when the small disk is in place; else why not (for GTEST_SKIP).
    const std::string &why() const { return why_; }
    bool usable() const { return mounted_ && why_.empty(); }

    std::uint64_t freeBytes() const {
        std::error_code ec;
        return std::filesystem::space(folder_, ec).available;
    }
    // Fills the disk with one file until `left` bytes remain free (to the disk's page).
    void fillLeaving(std::uint64_t left) {
        std::ofstream out(folder_ + "/filler.bin", std::ios::binary | std::ios::app);
        const std::string block(4096, '\0');
        while (freeBytes() > left + block.size() && out.write(block.data(), block.size())) out.flush();
    }
    void removeFiller() {
        std::error_code ec;
        std::filesystem::remove(folder_ + "/filler.bin", ec);
    }

private:
    std::string folder_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace tarlo::test
