/*
 * Keeps two processes off one data folder with an exclusive flock on a file inside it. Within the
 * process, Hold shares one FolderLock per folder through a map of weak pointers, so the lock ends
 * with its last owner. Renew takes the lock again when the file on disk is no longer the locked
 * one.
 */
#include "engine/storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

namespace {
std::mutex g_mutex;
// Every folder this process holds the lock of, by the folder's absolute name.
std::map<std::string, std::weak_ptr<FolderLock>>& Held() {
    // Never destroyed, so it stays usable while other static objects are torn down at exit.
    static auto* held = new std::map<std::string, std::weak_ptr<FolderLock>>;
    return *held;
}

std::string KeyOf(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(folder, ec);
    std::filesystem::path key = (ec ? folder : absolute).lexically_normal();
    if (key.filename().empty() && key.has_parent_path()) key = key.parent_path();  // "dir/" is "dir"
    return key.string();
}

// A lock file that is a link, a pipe or a device is refused: a link would have us create its
// target, and opening a pipe would wait for a writer for ever.
int OpenLockFile(const std::filesystem::path& file, std::string& problem) {
    // O_CLOEXEC keeps a program started from the game from inheriting the descriptor and, with it,
    // the lock.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int error = errno;
        problem = "cannot open " + file.string() + ": " + (error == ELOOP ? "it is a symbolic link" : std::strerror(error));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        problem = "cannot use " + file.string() + ": it is not a regular file";
        return -1;
    }
    return fd;
}
}  // namespace

std::shared_ptr<FolderLock> FolderLock::Hold(const std::filesystem::path& folder, Result& result, std::string& problem) {
    // Covers both lookup and locking: a second descriptor in this same process would conflict with
    // the first and look like another game.
    const std::lock_guard<std::mutex> guard(g_mutex);
    const std::string key = KeyOf(folder);
    // An object whose Renew failed has fd_ at -1 and is passed over, so a new one replaces it in
    // the map.
    if (auto held = Held()[key].lock(); held && held->fd_ >= 0) {
        result = Result::Taken;
        return held;
    }
    std::shared_ptr<FolderLock> lock(new FolderLock(folder));
    result = lock->Take(problem);
    if (result != Result::Taken) return nullptr;
    Held()[key] = lock;
    return lock;
}

FolderLock::Result FolderLock::Take(std::string& problem) {
    const std::filesystem::path file = folder_ / kFileName;
    const int fd = OpenLockFile(file, problem);
    if (fd < 0) return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            problem = "another game is running on the data folder " + folder_.string();
            return Result::HeldElsewhere;
        }
        problem = "cannot lock " + file.string() + ": " + std::strerror(error);
        return Result::Failed;
    }
    // The old descriptor goes only once the new lock is held; a failed Take leaves fd_ as it was.
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    return Result::Taken;
}

bool FolderLock::HeldElsewhere(const std::filesystem::path& folder) {
    const int fd = ::open((folder / kFileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    // A shared lock is refused only while an exclusive one exists, including this process's own.
    // Closing the descriptor drops the probe's lock, and a missing file is not created.
    const bool held = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

bool FolderLock::Current() const {
    struct stat mine {}, there {};
    // Device and inode are compared because a deleted and recreated lock file has the same name,
    // yet the old descriptor no longer guards it.
    return fd_ >= 0 && ::fstat(fd_, &mine) == 0 && ::stat((folder_ / kFileName).c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
           mine.st_ino == there.st_ino;
}

bool FolderLock::Renew(std::string& problem) {
    const std::lock_guard<std::mutex> guard(g_mutex);
    if (Current()) return true;
    if (Take(problem) == Result::Taken) return true;
    // Gives up the stale lock, so that Hold does not hand this object out again.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return false;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}
