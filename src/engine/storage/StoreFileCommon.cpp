// StoreFile's members and helpers alike on the desktop and the web (StoreFileParts.h).
#include <sys/stat.h>

#include <system_error>

#include "engine/Log.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/StoreFile.h"
#include "engine/storage/StoreFileParts.h"

namespace storage {
namespace {
// The function object is allocated once and never freed, so it can still be looked at while other
// statics are being destroyed. One slot serves every store in the process.
std::function<void()>& CommitHook() {
    static auto* hook = new std::function<void()>;
    return *hook;
}
}  // namespace

namespace parts {
void RunCommitHook() {
    // Calling an empty std::function throws, so a process that set no hook must stop at this test.
    if (CommitHook()) CommitHook()();
}

std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::filesystem::path& file) {
    struct stat info {};
    // A stat that fails for whatever reason gives nothing, which never equals the identity of a
    // file that was found.
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

void SayCopiesRemoved(const std::string& logName, const KeptCopy& kept) {
    if (kept.gone.empty()) return;
    std::string names;
    for (const auto& gone : kept.gone) names += (names.empty() ? "" : ", ") + gone.filename().string();
    Log::Info(logName + ": removed the oldest copies kept aside, keeping the newest " + std::to_string(StoreFile::kCopiesKept) + ": " + names);
}

void SayStartedAfresh(const std::string& logName, const std::string& what, const KeptCopy& kept, bool damaged, std::size_t carried) {
    Log::Error(logName + ": " + what + "; kept it as " + kept.name.string() + " and started a new one" +
               (damaged ? ", carrying over the " + std::to_string(carried) + " rows that could be read" : ""));
    SayCopiesRemoved(logName, kept);
}
}  // namespace parts

StoreFile StoreFile::InMemory(const Layout& layout) { return StoreFile({}, layout); }

void StoreFile::SetCommitHook(std::function<void()> hook) { CommitHook() = std::move(hook); }

bool StoreFile::TakeFolder(Use use, std::string& lockProblem) {
    // Readers leave here with lock_ empty and no folder made, so reading has no effect on the
    // disk.
    if (use == Use::Read) return true;
    const std::filesystem::path folder = file_.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        const std::string why = "cannot create the data folder " + folder.string() + " (" + ec.message() + ")";
        if (use == Use::Change) throw StoreFileError(why);
        Log::Error(std::string(layout_->logName) + ": " + why + "; " + layout_->kept + " will not be saved this run");
        return false;
    }
    FolderLock::Result taken = FolderLock::Result::Failed;
    // Without the lock a Use::Game store still gets true, with lock_ empty and the reason in
    // lockProblem; Open then reads what it can and writes nothing. False is kept for a folder that
    // could not be made.
    lock_ = FolderLock::Hold(folder, taken, lockProblem);
    if (!lock_ && use == Use::Change) throw StoreFileError(lockProblem);
    return true;
}

}  // namespace storage
