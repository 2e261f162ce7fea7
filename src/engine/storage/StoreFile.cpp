#include "engine/storage/StoreFile.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/Log.h"
#include "engine/sqlite/Database.h"
#include "engine/storage/FolderLock.h"
#include "engine/storage/KeptCopies.h"
#include "engine/storage/StoreFileParts.h"
#include "engine/storage/WalCheck.h"

namespace storage {
namespace {

// Marks a file the game made; older files carry 0 and are recognised by their table.
constexpr const char* kApplicationId = "1832022884";  // 0x6D32F064
// A lock or an I/O error at open is tried this often, this far apart, before the file is left alone.
constexpr int kAttempts = 3;
constexpr auto kRetryPause = std::chrono::milliseconds(150);

std::function<void(int)>& ReadFault() {
    static auto* fault = new std::function<void(int)>;
    return *fault;
}

enum class Verdict { Ready, ReadOnly, Unusable, Damaged, NotOurs };

struct Checked {
    Verdict verdict = Verdict::Unusable;
    sqlite::Connection db;
    std::vector<Row> rows;
    std::string reason;
};

bool FolderWritable(const std::filesystem::path& file, std::string& why) {
    if (::access(file.parent_path().c_str(), W_OK) == 0) return true;
    why = std::strerror(errno);
    return false;
}

// A database file holds whole pages; SQLite reads a file cut short as if the lost bytes were
// zeros, which no check notices. While a log is there the file may be short of pages the log
// holds (a checkpoint cut short by a kill), which SQLite's own recovery puts right.
std::string LengthProblem(sqlite::Connection& db, std::uintmax_t bytes) {
    const std::string pageSize = db.Scalar("PRAGMA page_size");
    const auto page = static_cast<std::uintmax_t>(std::stoll(pageSize.empty() ? "0" : pageSize));
    if (page == 0 || bytes % page != 0)
        return "its length (" + std::to_string(bytes) + " bytes) is not a whole number of " + pageSize + "-byte pages";
    return {};
}

// Problems of single rows (a CHECK or NOT NULL broken by a hand-written row) are the store's to
// judge row by row, as it judges a value that does not match its type: they are not damage.
std::string IntegrityProblem(sqlite::Connection& db) {
    sqlite::Statement check = db.Prepare("PRAGMA integrity_check");
    std::string problems;
    while (check.Step()) {
        const std::string line = check.Text(0);
        if (line == "ok" || line.rfind("CHECK constraint failed in ", 0) == 0 || line.rfind("NULL value in ", 0) == 0) continue;
        problems += (problems.empty() ? "" : "; ") + line;
    }
    return problems.empty() ? "" : "integrity check failed: " + problems;
}

std::string LayoutProblem(sqlite::Connection& db, const Layout& layout) {
    try {
        db.Prepare(("SELECT " + std::string(layout.columns) + " FROM " + layout.table + " LIMIT 0").c_str());
    } catch (const sqlite::Error& e) {
        return e.what();
    }
    const std::string unique = db.Scalar(
        std::string("SELECT 1 FROM pragma_index_list('") + layout.table + "') AS i WHERE i.\"unique\" = 1 AND "
        "(SELECT group_concat(name) FROM (SELECT name FROM pragma_index_info(i.name) ORDER BY seqno)) = '" +
        layout.key + "'");
    return unique == "1" ? "" : layout.keyProblem;
}

std::vector<Row> ReadRows(sqlite::Connection& db, const Layout& layout, bool pastTheIndex) {
    std::vector<Row> rows;
    sqlite::Statement q =
        db.Prepare(("SELECT " + std::string(layout.columns) + " FROM " + layout.table + (pastTheIndex ? " NOT INDEXED" : "")).c_str());
    while (q.Step()) {
        Row row;
        for (int c = 0; c < q.Columns(); ++c) row.push_back(q.At(c));
        rows.push_back(std::move(row));
    }
    return rows;
}

bool HasTable(sqlite::Connection& db, const Layout& layout, std::string& others) {
    bool has = false;
    sqlite::Statement tables = db.Prepare("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
    while (tables.Step()) {
        const std::string name = tables.Text(0);
        if (name == layout.table) has = true;
        else others += (others.empty() ? "" : ", ") + name;
    }
    return has;
}

void SetUpForWriting(sqlite::Connection& db, const Layout& layout, const std::string& id) {
    db.Exec("PRAGMA journal_mode = WAL");
    db.Exec("PRAGMA synchronous = FULL");
    // The log is copied into the file every 16 pages and cut back after, so that a long
    // session does not leave megabytes of it on a small disk (by default it grows to 4 MB).
    db.Exec("PRAGMA journal_size_limit = 65536");
    db.Exec("PRAGMA wal_autocheckpoint = 16");
    db.Exec(layout.create);
    if (id == "0") db.Exec(std::string("PRAGMA application_id = ") + kApplicationId);
}

// Looks at the file before anything is written into it, and reads its rows. A file this open
// has just made (`madeNow`) is ours, whole and of our layout: only what writing needs is done.
Checked Check(const std::filesystem::path& file, const Layout& layout, StoreFile::Use use, bool logThere, int attempt,
              bool madeNow = false) {
    Checked out;
    auto verdict = [&](Verdict v, std::string reason) {
        out.db.Close();
        out.rows.clear();
        out.verdict = v;
        out.reason = std::move(reason);
        return std::move(out);
    };
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return verdict(Verdict::Unusable, std::string("it cannot be looked at: ") + std::strerror(errno));
    // SQLite takes an empty file for a new database; a file of ours always holds its header.
    if (info.st_size < 100) return verdict(Verdict::NotOurs, "it holds " + std::to_string(info.st_size) + " bytes, too few for a database");
    const bool reading = use == StoreFile::Use::Read;
    try {
        using Mode = sqlite::Connection::Mode;
        // Reading creates nothing: with no log there, SQLite is told the file will not change,
        // so it makes no log or shared-memory file beside it.
        out.db = sqlite::Connection::Open(file, reading ? (logThere ? Mode::ReadOnly : Mode::Immutable) : Mode::ReadWrite);
        sqlite3_busy_timeout(out.db.handle(), 1000);
        // SQLite quietly opens a file it may not write read-only; every save would then fail.
        if (!reading && sqlite3_db_readonly(out.db.handle(), "main") == 1) return verdict(Verdict::ReadOnly, "it is read-only");
        if (madeNow) {
            SetUpForWriting(out.db, layout, kApplicationId);
            out.verdict = Verdict::Ready;
            return out;
        }
        if (!logThere)
            if (std::string problem = LengthProblem(out.db, static_cast<std::uintmax_t>(info.st_size)); !problem.empty())
                return verdict(Verdict::Damaged, problem);
        if (std::string problem = IntegrityProblem(out.db); !problem.empty()) return verdict(Verdict::Damaged, problem);
        std::string others;
        const bool hasTable = HasTable(out.db, layout, others);
        const std::string id = out.db.Scalar("PRAGMA application_id");
        if (id != "0" && id != kApplicationId) return verdict(Verdict::NotOurs, "it belongs to another program (application id " + id + ")");
        if (!hasTable && !others.empty()) return verdict(Verdict::NotOurs, "it holds another program's tables (" + others + ")");
        if (hasTable)
            if (std::string problem = LayoutProblem(out.db, layout); !problem.empty())
                return verdict(Verdict::Damaged, "its " + std::string(layout.table) + " table has another layout: " + problem);
        if (!reading) SetUpForWriting(out.db, layout, id);
        if (ReadFault()) ReadFault()(attempt);
        // A store killed while it was first made may have no table yet: it holds nothing.
        if (hasTable || !reading) out.rows = ReadRows(out.db, layout, false);
    } catch (const sqlite::Error& e) {
        const int primary = e.code() & 0xff;
        if (e.Damage()) return verdict(Verdict::Damaged, e.what());
        return verdict(primary == SQLITE_READONLY ? Verdict::ReadOnly : Verdict::Unusable, e.what());
    }
    out.verdict = Verdict::Ready;
    return out;
}

Checked CheckWithRetries(const std::filesystem::path& file, const Layout& layout, StoreFile::Use use, bool logThere,
                         bool madeNow = false) {
    for (int attempt = 1;; ++attempt) {
        Checked checked = Check(file, layout, use, logThere, attempt, madeNow);
        if (checked.verdict != Verdict::Unusable || attempt == kAttempts) return checked;
        std::this_thread::sleep_for(kRetryPause);
    }
}

// Every row a damaged file still gives, read straight from its table: a broken index (which
// every look-up goes through) hides rows that are whole. Reading stops at the first damage.
std::vector<Row> Salvage(const std::filesystem::path& file, const Layout& layout) {
    std::vector<Row> rows;
    try {
        sqlite::Connection db = sqlite::Connection::Open(file, sqlite::Connection::Mode::ReadOnly);
        sqlite::Statement q = db.Prepare(("SELECT " + std::string(layout.columns) + " FROM " + layout.table + " NOT INDEXED").c_str());
        while (q.Step()) {
            Row row;
            for (int c = 0; c < q.Columns(); ++c) row.push_back(q.At(c));
            rows.push_back(std::move(row));
        }
    } catch (const sqlite::Error&) {
        // What was read before the damage is kept.
    }
    return rows;
}

std::string Placeholders(const Layout& layout) {
    std::string marks = "?1";
    int n = 1;
    for (const char* c = layout.columns; *c != '\0'; ++c)
        if (*c == ',') marks += ", ?" + std::to_string(++n);
    return marks;
}

void InsertRows(sqlite::Connection& db, const Layout& layout, const std::vector<Row>& rows) {
    sqlite::Statement insert = db.Prepare(
        ("INSERT OR IGNORE INTO " + std::string(layout.table) + "(" + layout.columns + ") VALUES (" + Placeholders(layout) + ")").c_str());
    for (const Row& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) insert.Bind(static_cast<int>(c + 1), row[c]);
        try {
            insert.Step();
        } catch (const sqlite::Error&) {
            // A row the table refuses (a NULL key) stays in the copy kept aside.
        }
        insert.Reset();
    }
}

// A new store file with the given rows, made under a temporary name and renamed into place, so
// that a kill at any moment leaves either no file or a whole one. The replaced file's log goes
// first: SQLite would read it into the new file. Returns why it could not be made, or "".
std::string MakeFresh(const std::filesystem::path& file, const Layout& layout, const std::vector<Row>& rows) {
    const std::filesystem::path temporary = file.string() + ".new";
    std::error_code ec;
    for (const char* side : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(temporary.string() + side, ec);
    try {
        sqlite::Connection db = sqlite::Connection::Open(temporary, sqlite::Connection::Mode::ReadWriteCreate);
        db.Exec("PRAGMA synchronous = FULL");
        db.Exec(std::string("PRAGMA application_id = ") + kApplicationId);
        db.Exec("BEGIN IMMEDIATE");
        db.Exec(layout.create);
        InsertRows(db, layout, rows);
        db.Exec("COMMIT");
    } catch (const sqlite::Error& e) {
        std::filesystem::remove(temporary, ec);
        return e.what();
    }
    for (const char* side : {"-wal", "-shm"}) std::filesystem::remove(file.string() + side, ec);
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return ec.message();
    }
    SyncFolder(file.parent_path());
    return {};
}

// A log with something in it: SQLite reads the store through it.
bool LogIsThere(const std::filesystem::path& file) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file.string() + "-wal", ec);
    return !ec && size > 0;
}

// A file, or a side file, that is a device, a folder or a link to one: SQLite would create
// files next to a device or fail on every write without saying which file is in the way.
std::string NotAFile(const std::filesystem::path& file, bool& exists) {
    struct stat info {};
    exists = ::stat(file.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return "it is not a regular file";
    for (const char* side : {"-wal", "-shm"}) {
        struct stat sideInfo {};
        const std::string sideFile = file.string() + side;
        if (::lstat(sideFile.c_str(), &sideInfo) == 0 && !S_ISREG(sideInfo.st_mode))
            return sideFile + " is in the way: it is not a regular file";
    }
    return {};
}

// A commit's rows as SQL made from the layout, each statement prepared once on its connection
// (the shuffle item commits after every use).
class SqlRows final : public RowWriter {
public:
    SqlRows(sqlite::Connection& db, const Layout& layout) : db_(db), layout_(layout), keys_(KeyColumns(layout)) {}

    void Put(const Row& row) override {
        if (!put_)
            put_ = db_.Prepare(("INSERT OR REPLACE INTO " + std::string(layout_.table) + "(" + layout_.columns + ") VALUES (" +
                                Placeholders(layout_) + ")")
                                   .c_str(),
                               true);
        for (std::size_t c = 0; c < row.size(); ++c) put_.Bind(static_cast<int>(c + 1), row[c]);
        put_.Step();
        put_.Reset();
    }
    void Erase(const Row& key) override {
        if (!erase_) {
            const std::vector<std::string> names = ColumnNames(layout_);
            std::string where;
            for (std::size_t k = 0; k < keys_.size(); ++k)
                where += (k == 0 ? "" : " AND ") + names[keys_[k]] + " = ?" + std::to_string(k + 1);
            erase_ = db_.Prepare(("DELETE FROM " + std::string(layout_.table) + " WHERE " + where).c_str(), true);
        }
        for (std::size_t k = 0; k < key.size(); ++k) erase_.Bind(static_cast<int>(k + 1), key[k]);
        erase_.Step();
        erase_.Reset();
    }
    void EraseAll() override { db_.Exec("DELETE FROM " + std::string(layout_.table)); }

private:
    sqlite::Connection& db_;
    const Layout& layout_;
    std::vector<std::size_t> keys_;
    sqlite::Statement put_, erase_;
};

}  // namespace

struct StoreFile::Backing {
    explicit Backing(sqlite::Connection connection, const Layout& layout) : db(std::move(connection)), rows(db, layout) {}
    // The statements go before their connection.
    sqlite::Connection db;
    SqlRows rows;

    void Transaction(const Writer& write) {
        db.Exec("BEGIN IMMEDIATE");
        try {
            write(rows);
            db.Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

// Here, where a backing is a whole type.
StoreFile::StoreFile(std::filesystem::path file, const Layout& layout) : file_(std::move(file)), layout_(&layout) {}
StoreFile::StoreFile(StoreFile&&) noexcept = default;
StoreFile& StoreFile::operator=(StoreFile&&) noexcept = default;
StoreFile::~StoreFile() = default;

void StoreFile::SetReadFaultForTests(std::function<void(int)> fault) { ReadFault() = std::move(fault); }

sqlite::Connection& StoreFile::Connection() { return backing_->db; }

void StoreFile::Adopt(std::unique_ptr<Backing> backing) {
    backing_ = std::move(backing);
    identity_ = parts::IdentityOf(file_);
    present_ = true;
}

StoreFile StoreFile::Open(const std::filesystem::path& file, const Layout& layout, Use use) {
    StoreFile store(file, layout);
    const std::string name = layout.logName;
    const std::string lost = std::string(layout.kept) + " will not be saved this run";
    auto refuse = [&](const std::string& why) { return StoreFileError(why); };

    std::string lockProblem;
    if (!store.TakeFolder(use, lockProblem)) return store;
    bool exists = false;
    if (std::string problem = NotAFile(file, exists); !problem.empty()) {
        if (use != Use::Game) throw refuse("cannot use " + file.string() + " (" + problem + ")");
        Log::Error(name + ": cannot use " + file.string() + " (" + problem + "); " + lost);
        return store;
    }

    // Without the lock nothing is written: the file is read as it is, if it can be.
    if (use == Use::Game && !store.lock_) {
        Log::Error(name + ": " + lockProblem + "; the data folder is not ours to write, and " + lost);
        if (!exists) return store;
        Checked read = CheckWithRetries(file, layout, Use::Read, LogIsThere(file));
        if (read.verdict == Verdict::Ready) store.rows_ = std::move(read.rows);
        store.present_ = read.verdict == Verdict::Ready;
        return store;
    }
    const bool madeNow = !exists;
    if (!exists) {
        if (use == Use::Read) return store;
        if (std::string problem = MakeFresh(file, layout, {}); !problem.empty()) {
            std::string why = problem;
            if (std::string folder; !FolderWritable(file, folder)) why += "; the data folder cannot be written: " + folder;
            if (use == Use::Change) throw refuse("cannot create " + file.string() + " (" + why + ")");
            Log::Error(name + ": cannot create " + file.string() + " (" + why + "); " + lost);
            return store;
        }
    }

    const Snapshot found = use == Use::Game ? Snapshot::Of(file) : Snapshot{};
    const bool logThere = LogIsThere(file);
    if (use == Use::Game && found.wal)
        if (std::string problem = WalProblem(*found.wal); !problem.empty()) {
            const KeptCopy kept = KeepCopy(file, "damaged", found, kCopiesKept);
            Log::Error(name + ": the log " + file.string() + "-wal is damaged (" + problem +
                       "); the newest changes in it may be lost. " +
                       (kept.name.empty() ? "The file and its log could not be kept aside"
                                          : "Kept the file and its log as found as " + kept.name.string()));
            parts::SayCopiesRemoved(name, kept);
        }

    Checked checked = CheckWithRetries(file, layout, use, logThere, madeNow);
    switch (checked.verdict) {
        case Verdict::Ready:
            store.rows_ = std::move(checked.rows);
            if (use == Use::Read) store.present_ = true;
            else store.Adopt(std::make_unique<Backing>(std::move(checked.db), layout));
            return store;
        case Verdict::ReadOnly:
        case Verdict::Unusable: {
            std::string why = checked.reason;
            std::string folder;
            const bool folderWritable = FolderWritable(file, folder);
            if (!folderWritable) why += "; the data folder cannot be written: " + folder;
            if (use == Use::Change) throw refuse("cannot use " + file.string() + " (" + why + ")");
            if (use == Use::Read) throw refuse("cannot read " + file.string() + " (" + why + ")");
            if (checked.verdict == Verdict::Unusable && folderWritable) {
                // A lock or a failing read: the file may be fine, and must stay as it is.
                Log::Error(name + ": cannot open " + file.string() + " (" + why + "); it is left as it is, and " + lost);
                return store;
            }
            Checked read = CheckWithRetries(file, layout, Use::Read, logThere);
            if (read.verdict == Verdict::Ready) {
                store.rows_ = std::move(read.rows);
                store.present_ = true;
                Log::Error(name + ": cannot open " + file.string() + " for writing (" + why + "); what it holds is read, but " + lost);
            } else {
                Log::Error(name + ": cannot open " + file.string() + " (" + why + "; reading it: " + read.reason + "); " + lost);
            }
            return store;
        }
        case Verdict::Damaged:
        case Verdict::NotOurs: break;
    }
    const bool damaged = checked.verdict == Verdict::Damaged;
    const std::string what = file.string() + (damaged ? " is damaged" : std::string(" is not ") + layout.kind) + " (" + checked.reason + ")";
    if (use != Use::Game) throw refuse(what);

    const KeptCopy kept = KeepCopy(file, damaged ? "damaged" : "not-ours", found, kCopiesKept);
    if (kept.name.empty()) {
        Log::Error(name + ": " + what + " and could not be kept aside; it is left as it is, and " + lost);
        return store;
    }
    const std::vector<Row> carried = damaged ? Salvage(file, layout) : std::vector<Row>{};
    std::string problem = MakeFresh(file, layout, carried);
    Checked fresh;
    if (problem.empty()) {
        fresh = CheckWithRetries(file, layout, use, false);
        if (fresh.verdict != Verdict::Ready) problem = fresh.reason;
    }
    if (!problem.empty()) {
        Log::Error(name + ": " + what + "; kept it as " + kept.name.string() + " but could not start a new one (" + problem + "); " + lost);
        return store;
    }
    store.rows_ = std::move(fresh.rows);
    store.Adopt(std::make_unique<Backing>(std::move(fresh.db), layout));
    store.startedAfresh_ = damaged;
    parts::SayStartedAfresh(name, what, kept, damaged, store.rows_.size());
    return store;
}

bool StoreFile::Commit(const Writer& write, const Writer& writeAll) {
    if (!backing_) return false;
    // SQLite would go on writing into a file removed under it (the folder deleted while the
    // game runs), and everything would be gone at exit.
    if (parts::IdentityOf(file_) != identity_) return MakeAgain("was removed while the game ran", false, writeAll);
    try {
        backing_->Transaction(write);
    } catch (const sqlite::Error& e) {
        if (!e.Damage()) throw CommitError(e.what());
        return MakeAgain(std::string("was found damaged while the game ran (") + e.what() + ")", true, writeAll);
    }
    parts::RunCommitHook();
    return true;
}

// A new file at the store's place holding everything the store has: the damaged one kept
// aside, or the removed folder made again and locked again.
bool StoreFile::MakeAgain(const std::string& why, bool damaged, const Writer& writeAll) {
    const std::string name = layout_->logName;
    const std::string lost = std::string(layout_->kept) + " will not be saved this run";
    backing_.reset();
    std::string problem;
    KeptCopy kept;
    if (damaged) {
        kept = KeepCopy(file_, "damaged", Snapshot::Of(file_), kCopiesKept);
        if (kept.name.empty()) problem = "it could not be kept aside";
    } else {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        if (ec) problem = ec.message();
        // A folder made again is a new folder: a second game could take its lock.
        else if (lock_ && !lock_->Renew(problem)) problem = "the data folder made again cannot be locked: " + problem;
    }
    if (problem.empty()) problem = MakeFresh(file_, *layout_, {});
    if (problem.empty()) {
        Checked fresh = Check(file_, *layout_, Use::Game, false, 1);
        if (fresh.verdict == Verdict::Ready) {
            Adopt(std::make_unique<Backing>(std::move(fresh.db), *layout_));
            try {
                backing_->Transaction(writeAll);
            } catch (const sqlite::Error& e) {
                backing_.reset();
                problem = e.what();
            }
        } else {
            problem = fresh.reason;
        }
    }
    if (!problem.empty()) {
        if (!lossReported_) Log::Error(name + ": " + file_.string() + " " + why + " and could not be made again (" + problem + "); " + lost);
        lossReported_ = true;
        return false;
    }
    const std::string line = name + ": " + file_.string() + " " + why + "; ";
    if (damaged) Log::Error(line + "kept it as " + kept.name.string() + " and started a new one with everything read so far");
    else Log::Warning(line + "made it again with everything saved so far");
    parts::SayCopiesRemoved(name, kept);
    parts::RunCommitHook();
    return true;
}

}  // namespace storage
