#pragma once
// The data folder's lock: whatever writes into the folder (a game for as long as it runs, the
// stores it opens, a support command that changes the store) holds it, so that a second game on
// the same folder cannot overwrite the first one's records (the last writer would win). The
// lock is an flock on DIR/match3.lock; the kernel lets it go when the process ends, however it
// ends. Within one process the holders of a folder share one lock.
#include <filesystem>
#include <memory>
#include <string>

class FolderLock {
public:
    enum class Result { Taken, HeldElsewhere, Failed };
    // The folder's lock for this process: shared with a holder in this process, else taken now
    // without waiting. Null when it cannot be held; `result` and `problem` then say why.
    static std::shared_ptr<FolderLock> Hold(const std::filesystem::path& folder, Result& result, std::string& problem);
    // True when another process holds the folder's lock (a missing folder or lock file: false).
    static bool HeldElsewhere(const std::filesystem::path& folder);

    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Still the lock of the file at DIR/match3.lock: false once the folder was removed (and
    // perhaps made again), when the lock guards a file no one else will look at.
    bool Current() const;
    // Takes the lock again on the file now at DIR/match3.lock (a folder made again). False,
    // with the reason, when it cannot; the lock is then not held.
    bool Renew(std::string& problem);

    static constexpr const char* kFileName = "match3.lock";

private:
    explicit FolderLock(std::filesystem::path folder) : folder_(std::move(folder)) {}
    Result Take(std::string& problem);
    std::filesystem::path folder_;
    int fd_ = -1;
};
