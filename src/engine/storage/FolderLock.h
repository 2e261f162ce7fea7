#pragma once
// The data folder's lock: a game holds it for as long as it runs, so that a second game on the
// same folder cannot overwrite the first one's records (the last writer would win), and the
// support commands can tell that a game is running before they write. The lock is an flock on
// DIR/match3.lock; the kernel lets it go when the process ends, however it ends.
#include <filesystem>
#include <optional>
#include <string>

class FolderLock {
public:
    enum class Result { Taken, HeldElsewhere, Failed };
    // Takes the lock without waiting. On HeldElsewhere or Failed the lock is not held and
    // `problem` says why.
    static Result Take(const std::filesystem::path& folder, FolderLock& lock, std::string& problem);
    // True when a running game holds the folder's lock (a missing folder or lock file: false).
    static bool HeldByAGame(const std::filesystem::path& folder);

    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    void Release();

    static constexpr const char* kFileName = "match3.lock";

private:
    int fd_ = -1;
};
