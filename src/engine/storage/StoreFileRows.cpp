// The web build's store files (StoreFile.h): the rows in a file of our own format (RowFile.h),
// held in memory while the store is open and written whole at every commit, under a temporary
// name renamed into place, so that the file is always the old one or the new one, whole. The
// page copies the folder to the browser's storage after each commit, whole files at a time.
#include "engine/storage/StoreFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "engine/Log.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/KeptCopies.h"
#include "engine/storage/RowFile.h"
#include "engine/storage/SqliteFileReader.h"
#include "engine/storage/StoreFileParts.h"
#include "engine/storage/WholeFile.h"

namespace storage {
namespace {

// Written whole under a temporary name and renamed into place. Returns why not, or "".
std::string WriteRows(const std::filesystem::path& file, const Layout& layout, const std::vector<Row>& rows) {
    // Only a failed WriteWhole counts as a problem; the result of syncing the folder is not looked
    // at.
    if (!WriteWhole(file, EncodeRows(layout, rows))) return std::strerror(errno);
    SyncFolder(file.parent_path());
    return {};
}

// The rows of a commit, the key columns finding the row a write replaces.
class Table final : public RowWriter {
public:
    explicit Table(const Layout& layout) : keys_(KeyColumns(layout)) {}

    // A row with a known key is overwritten where it stands and a new one goes to the end. With
    // the first column as key, putting (1,a), (2,b), (1,c) leaves (1,c), (2,b).
    void Put(const Row& row) override {
        if (Row* found = Find(KeyOf(row))) *found = row;
        else rows_.push_back(row);
    }
    // Takes the key values alone, in the order of KeyColumns, not a whole row. A key that is not
    // there changes nothing.
    void Erase(const Row& key) override {
        if (Row* found = Find(key)) rows_.erase(rows_.begin() + (found - rows_.data()));
    }
    void EraseAll() override { rows_.clear(); }
    const std::vector<Row>& Rows() const { return rows_; }

private:
    Row KeyOf(const Row& row) const {
        Row key;
        // A row too short to hold a key column gets a null value for it instead of a read past its
        // end.
        for (const std::size_t at : keys_) key.push_back(at < row.size() ? row[at] : Value{});
        return key;
    }
    // Scans from the front and builds a key for each row it passes, so filling a table of n new
    // rows takes about n²/2 comparisons. Values match by type too: the integer 1 is not the text
    // "1". The pointer is good only until rows_ next grows or shrinks.
    Row* Find(const Row& key) {
        for (Row& row : rows_)
            if (KeyOf(row) == key) return &row;
        return nullptr;
    }

    std::vector<std::size_t> keys_;
    std::vector<Row> rows_;
};

// The rows an earlier web build kept in its SQLite file beside the new one (FILE.db).
std::optional<std::vector<Row>> EarlierRows(const std::filesystem::path& file, const Layout& layout) {
    std::filesystem::path earlier = file;
    earlier.replace_extension(".db");
    // A store whose own name ends in .db has no earlier file beside it; without this test it would
    // be taken for its own predecessor.
    const std::optional<std::string> bytes = earlier == file ? std::nullopt : ReadWhole(earlier);
    if (!bytes) return std::nullopt;
    try {
        return ReadSqliteTable(*bytes, layout.table, ColumnNames(layout));
    } catch (const SqliteFormatError& e) {
        Log::Error(std::string(layout.logName) + ": cannot read " + earlier.string() + " (an earlier build's): " + e.what() +
                   "; it is left as it is, and a new " + file.filename().string() + " starts empty");
        return std::nullopt;
    }
}

}  // namespace

// Holds the rows as last committed. A store without a backing cannot save: Commit returns false at
// once.
struct StoreFile::Backing {
    explicit Backing(const Layout& layout, const std::vector<Row>& rows) : table(layout) {
        for (const Row& row : rows) table.Put(row);
    }
    Table table;
};

// Here, where a backing is a whole type.
StoreFile::StoreFile(std::filesystem::path file, const Layout& layout) : file_(std::move(file)), layout_(&layout) {}
StoreFile::StoreFile(StoreFile&&) noexcept = default;
StoreFile& StoreFile::operator=(StoreFile&&) noexcept = default;
StoreFile::~StoreFile() = default;

// Accepted and ignored in this build.
void StoreFile::SetReadFaultForTests(std::function<void(int)>) {}

// Call it only once the file is in place on disk: the identity taken here is what Commit later
// compares to notice a file removed or replaced.
void StoreFile::Adopt(std::unique_ptr<Backing> backing) {
    backing_ = std::move(backing);
    identity_ = parts::IdentityOf(file_);
    present_ = true;
}

// Where a file cannot be used, Read and Change throw, while Game logs the reason and returns a
// store without a backing, so the game runs on unsaved. The lock is sought first because what may
// be done with the file depends on holding it.
StoreFile StoreFile::Open(const std::filesystem::path& file, const Layout& layout, Use use) {
    StoreFile store(file, layout);
    const std::string name = layout.logName;
    const std::string lost = std::string(layout.kept) + " will not be saved this run";
    auto refuse = [&](const std::string& why) { return StoreFileError(why); };

    std::string lockProblem;
    if (!store.TakeFolder(use, lockProblem)) return store;
    struct stat info {};
    const bool exists = ::stat(file.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        if (use != Use::Game) throw refuse("cannot use " + file.string() + " (it is not a regular file)");
        Log::Error(name + ": cannot use " + file.string() + " (it is not a regular file); " + lost);
        return store;
    }

    if (!exists) {
        std::optional<std::vector<Row>> earlier = EarlierRows(file, layout);
        // Neither a reader nor a game without the lock may create the file, so an earlier build's
        // rows are served from memory and present_ tells whether there were any.
        if (use == Use::Read || (use == Use::Game && !store.lock_)) {
            if (!store.lock_ && use == Use::Game) Log::Error(name + ": " + lockProblem + "; the data folder is not ours to write, and " + lost);
            if (earlier) store.rows_ = std::move(*earlier);
            store.present_ = earlier.has_value();
            return store;
        }
        const std::vector<Row> rows = earlier ? *earlier : std::vector<Row>{};
        // The file is written even when there are no rows, since Adopt needs one on disk to take
        // its identity from.
        if (std::string problem = WriteRows(file, layout, rows); !problem.empty()) {
            if (use == Use::Change) throw refuse("cannot create " + file.string() + " (" + problem + ")");
            Log::Error(name + ": cannot create " + file.string() + " (" + problem + "); " + lost);
            return store;
        }
        if (earlier)
            Log::Info(name + ": carried the " + std::to_string(rows.size()) + " rows of the earlier build's " +
                      std::filesystem::path(file).replace_extension(".db").filename().string() + " into " + file.string() +
                      "; the old file is left as it is");
        store.rows_ = rows;
        store.Adopt(std::make_unique<Backing>(layout, rows));
        return store;
    }

    const std::optional<std::string> bytes = ReadWhole(file);
    if (!bytes) {
        const std::string why = "cannot read " + file.string() + " (" + std::strerror(errno) + ")";
        if (use != Use::Game) throw refuse(why);
        Log::Error(name + ": " + why + "; it is left as it is, and " + lost);
        return store;
    }
    DecodedRows decoded = DecodeRows(*bytes, layout);
    // Without the lock a whole file is still shown, but no backing is made, and a damaged one is
    // neither kept aside nor replaced.
    if (use == Use::Game && !store.lock_) {
        Log::Error(name + ": " + lockProblem + "; the data folder is not ours to write, and " + lost);
        if (decoded.verdict == DecodedRows::Verdict::Whole) store.rows_ = std::move(decoded.rows);
        store.present_ = decoded.verdict == DecodedRows::Verdict::Whole;
        return store;
    }
    if (decoded.verdict == DecodedRows::Verdict::Whole) {
        store.rows_ = std::move(decoded.rows);
        if (use == Use::Read) store.present_ = true;
        else store.Adopt(std::make_unique<Backing>(layout, store.rows_));
        return store;
    }

    // Any verdict other than Whole or Damaged counts as a file that is not ours, and none of its
    // rows are carried over.
    const bool damaged = decoded.verdict == DecodedRows::Verdict::Damaged;
    const std::string what = file.string() + (damaged ? " is damaged" : std::string(" is not ") + layout.kind) + " (" + decoded.reason + ")";
    if (use != Use::Game) throw refuse(what);
    // The copy must exist before WriteRows puts a new file under the same name, or the old
    // contents would be lost. When no copy can be made, the file stays and the store goes without
    // a backing.
    const KeptCopy kept = KeepCopy(file, damaged ? "damaged" : "not-ours", Snapshot{bytes, std::nullopt}, kCopiesKept);
    if (kept.name.empty()) {
        Log::Error(name + ": " + what + " and could not be kept aside; it is left as it is, and " + lost);
        return store;
    }
    const std::vector<Row> carried = damaged ? std::move(decoded.rows) : std::vector<Row>{};
    if (std::string problem = WriteRows(file, layout, carried); !problem.empty()) {
        Log::Error(name + ": " + what + "; kept it as " + kept.name.string() + " but could not start a new one (" + problem + "); " + lost);
        return store;
    }
    store.rows_ = carried;
    store.Adopt(std::make_unique<Backing>(layout, carried));
    // Set only for a damaged file; replacing one that was not ours leaves the flag as it was.
    store.startedAfresh_ = damaged;
    parts::SayStartedAfresh(name, what, kept, damaged, carried.size());
    return store;
}

// `write` applies this commit's changes to the rows already held; `writeAll` must put everything
// the store has, as it fills an empty table when the file has to be made again. False means
// nothing was saved, and a failed write throws CommitError.
bool StoreFile::Commit(const Writer& write, const Writer& writeAll) {
    if (!backing_) return false;
    // A missing file gives no identity and a replaced one a different identity, so both go to
    // MakeAgain.
    if (parts::IdentityOf(file_) != identity_) return MakeAgain("was removed while the game ran", false, writeAll);
    // Changes go to a copy, so a writer that throws or a file that cannot be written leaves the
    // backing at the last commit.
    Table next = backing_->table;
    write(next);
    if (std::string problem = WriteRows(file_, *layout_, next.Rows()); !problem.empty())
        throw CommitError("cannot write " + file_.string() + ": " + problem);
    backing_->table = std::move(next);
    // The rename gave the file a new inode; with the old identity kept, the next commit would take
    // its own file for a foreign one.
    identity_ = parts::IdentityOf(file_);
    parts::RunCommitHook();
    return true;
}

// The folder removed under the game: made again, locked again, with everything the store has.
bool StoreFile::MakeAgain(const std::string& why, bool, const Writer& writeAll) {
    const std::string name = layout_->logName;
    // Dropped before anything is tried, so after a failure below every later Commit returns false.
    backing_.reset();
    std::string problem;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) problem = ec.message();
    else if (lock_ && !lock_->Renew(problem)) problem = "the data folder made again cannot be locked: " + problem;
    auto backing = std::make_unique<Backing>(*layout_, std::vector<Row>{});
    if (problem.empty()) {
        writeAll(backing->table);
        problem = WriteRows(file_, *layout_, backing->table.Rows());
    }
    if (!problem.empty()) {
        if (!lossReported_)
            Log::Error(name + ": " + file_.string() + " " + why + " and could not be made again (" + problem + "); " + layout_->kept +
                       " will not be saved this run");
        lossReported_ = true;
        return false;
    }
    // Only now, with the new file written, can the store take its identity and accept commits
    // again.
    Adopt(std::move(backing));
    Log::Warning(name + ": " + file_.string() + " " + why + "; made it again with everything saved so far");
    parts::RunCommitHook();
    return true;
}

}  // namespace storage
