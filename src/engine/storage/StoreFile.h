#pragma once
// One of the game's store files (the preference store, the local leaderboard), opened,
// checked, recovered and written the same way for both. On the desktop it is an SQLite file;
// the web build keeps the rows in a file of its own format (RowFile.h), with no SQLite in the
// download, and carries over the rows of an earlier web build's SQLite file the first time.
// - A file is looked at before anything is written into it. It and its log are copied as found
//   first, so that a damaged one can be kept aside exactly as it was.
// - Damage is only what SQLite calls damage (a corrupt file, not a database) or a check that
//   runs and finds problems (on the web: a header, a checksum or a length that is wrong). A
//   lock or an I/O error is tried again briefly; if it stays, the file is left alone and the
//   store runs in memory.
// - A damaged file (or one that is not ours) is kept aside as FILE.damaged-TIMESTAMP (or
//   FILE.not-ours-TIMESTAMP) with its log; the newest few copies are kept. A new file takes its
//   place, carrying over every row that can still be read.
// - A new file is always made under a temporary name and renamed into place, so a kill never
//   leaves half a store; the store's file is the one whose identity it opened, and a file
//   removed under it is made again.
// - Whatever writes holds the data folder's lock; a game that cannot hold it reads the file
//   and writes nothing.
// - After every commit of either store the commit hook runs (the web copies the folder to
//   the browser's storage there).
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/Layout.h"
#include "engine/storage/RowWriter.h"
#include "engine/storage/StoreValue.h"

class FolderLock;
namespace sqlite {
class Connection;
}

namespace storage {

// A file a support command cannot use as it is; nothing about it was changed.
class StoreFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A commit that did not reach the file (a full disk): nothing of it did.
class CommitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StoreFile {
public:
    enum class Use {
        Game,    // the game's own: recovers what it can, never throws; writes only under the lock
        Change,  // a support command that writes: throws StoreFileError for a file it cannot use
        Read,    // a support command that reads: creates nothing, not even SQLite's side files
    };

    static StoreFile Open(const std::filesystem::path& file, const Layout& layout, Use use);
    // A store that was never on disk.
    static StoreFile InMemory(const Layout& layout);

    StoreFile(StoreFile&&) noexcept;
    StoreFile& operator=(StoreFile&&) noexcept;
    ~StoreFile();

    // The rows the file held at open (for Use::Read with no file there: none).
    const std::vector<Row>& Rows() const { return rows_; }
    bool Present() const { return present_; }
    // The file was found damaged at open and this is the new one, with the rows that could be read.
    bool StartedAfresh() const { return startedAfresh_; }
    // Commits reach the file.
    bool Writable() const { return backing_ != nullptr; }
    const std::filesystem::path& File() const { return file_; }

    // Writes in one transaction and runs the commit hook. A file removed since (the folder
    // deleted under the game), or damage met, is dealt with here: the file is made again (the
    // damaged one kept aside) and writeAll writes everything the store holds into it. Other
    // failures throw CommitError and nothing of the transaction reaches the file. False when
    // there is no file to write (in memory, only read, or it could not be made again).
    using Writer = std::function<void(RowWriter&)>;
    bool Commit(const Writer& write, const Writer& writeAll);
#if !defined(__EMSCRIPTEN__)
    // For side tables of a store's own (the preference store's "unreadable"), inside a
    // commit's writer; needs Writable(). The desktop's SQLite file only.
    sqlite::Connection& Connection();
#endif

    // Runs after every commit of every store (null: nothing).
    static void SetCommitHook(std::function<void()> hook);
    // For tests: runs before the rows are read at each attempt of an open; what it throws is
    // taken as SQLite's own failure.
    static void SetReadFaultForTests(std::function<void(int attempt)> fault);

    static constexpr int kCopiesKept = 5;

private:
    // The file open for writing: its SQLite connection on the desktop, its rows on the web.
    struct Backing;

    StoreFile(std::filesystem::path file, const Layout& layout);
    void Adopt(std::unique_ptr<Backing> backing);
    // The data folder made and its lock taken, for a store that writes (without the lock it
    // only reads). False when the folder cannot be made: said, or thrown for a support command.
    bool TakeFolder(Use use, std::string& lockProblem);
    bool MakeAgain(const std::string& why, bool damaged, const Writer& writeAll);

    std::filesystem::path file_;
    const Layout* layout_;
    std::unique_ptr<Backing> backing_;
    std::vector<Row> rows_;
    bool present_ = false;
    std::optional<std::pair<dev_t, ino_t>> identity_;
    std::shared_ptr<FolderLock> lock_;
    bool lossReported_ = false;
    bool startedAfresh_ = false;
};

}  // namespace storage
