#pragma once
// The lock of a game running in another process, held from this one: flock belongs to an open
// file, so a lock taken on a file opened apart from the folder lock's own is another holder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "engine/storage/FolderLock.h"

// The web build's file system takes every flock and keeps none: there, one tab at a time is
// the page's own lock (page.js).
#if defined(__EMSCRIPTEN__)
#define SKIP_WITHOUT_FLOCK() GTEST_SKIP() << "no flock in the web build's file system"
#else
#define SKIP_WITHOUT_FLOCK() (void)0
#endif

namespace testsupport {
class OtherGame {
public:
    explicit OtherGame(const std::filesystem::path& folder)
        : fd_(::open((folder / FolderLock::kFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) throw std::runtime_error("the other game's lock cannot be taken");
    }
    ~OtherGame() { Quit(); }
    OtherGame(const OtherGame&) = delete;
    OtherGame& operator=(const OtherGame&) = delete;
    void Quit() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};
}  // namespace testsupport
