#include "engine/prefs/PreferenceStore.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "engine/Log.h"

namespace {

// Writes kept until the next flush: a value to store, or nullopt to delete.
using Pending = std::map<std::string, std::optional<PreferenceStore::Value>>;

class MemoryStore final : public PreferenceStore {
public:
    bool HasKey(const std::string& key) override {
        ThrowIfFaulted();
        return values_.count(key) != 0;
    }
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override {
        ThrowIfFaulted();
        auto it = values_.find(key);
        if (it == values_.end()) return defaultValue;
        const auto* v = std::get_if<std::int32_t>(&it->second);
        return v != nullptr ? *v : defaultValue;
    }
    std::string GetString(const std::string& key, const std::string& defaultValue) override {
        ThrowIfFaulted();
        auto it = values_.find(key);
        if (it == values_.end()) return defaultValue;
        const auto* v = std::get_if<std::string>(&it->second);
        return v != nullptr ? *v : defaultValue;
    }
    std::optional<Value> Get(const std::string& key) override {
        ThrowIfFaulted();
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void SetInt(const std::string& key, std::int32_t value) override {
        ThrowIfFaulted();
        values_[key] = value;
    }
    void SetString(const std::string& key, const std::string& value) override {
        ThrowIfFaulted();
        values_[key] = value;
    }
    void DeleteKey(const std::string& key) override {
        ThrowIfFaulted();
        values_.erase(key);
    }
    void DeleteAll() override {
        ThrowIfFaulted();
        values_.clear();
    }
    std::map<std::string, Value> All() override {
        ThrowIfFaulted();
        return values_;
    }
    void Flush() override { ThrowIfFaulted(); }

private:
    std::map<std::string, Value> values_;
};

std::string SqliteMessage(sqlite3* db, const std::string& what) {
    return what + ": " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) throw StoreError(SqliteMessage(db, "preference store query failed"));
    }
    // A statement its owner keeps prepared: used once here and left reset for the next use.
    Statement(sqlite3* db, sqlite3_stmt* kept) : db_(db), stmt_(kept), owned_(false) {}
    ~Statement() {
        if (owned_) {
            sqlite3_finalize(stmt_);
        } else {
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, std::int64_t number) {
        Check(sqlite3_bind_int64(stmt_, index, number));
        return *this;
    }
    // True while a row is available.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(SqliteMessage(db_, "preference store access failed"));
    }
    std::string Text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return data != nullptr ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
    }
    int Type(int column) const { return sqlite3_column_type(stmt_, column); }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    void Check(int rc) const {
        if (rc != SQLITE_OK) throw StoreError(SqliteMessage(db_, "preference store query failed"));
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    bool owned_ = true;
};

void Exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw StoreError("preference store command failed: " + text);
    }
}

// A row as stored: a row whose value does not match its type is reported, not guessed at.
PreferenceStore::Value RowValue(const Statement& row, const std::string& key) {
    const std::string type = row.Text(1);
    if (type == "int") {
        if (row.Type(2) == SQLITE_INTEGER) {
            const std::int64_t v = row.Int(2);
            if (v >= INT32_MIN && v <= INT32_MAX) return static_cast<std::int32_t>(v);
        }
        throw StoreError("stored value of \"" + key + "\" is not a 32-bit integer");
    }
    if (row.Type(2) != SQLITE_TEXT) throw StoreError("stored value of \"" + key + "\" is not text");
    return row.Text(2);
}

struct OpenFailure {
    std::string message;
    bool damaged;
};
sqlite3* OpenAndCheck(const std::filesystem::path& file, OpenFailure& failure);

// The file's identity on its disk; nullopt when nothing is at the path.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    return std::pair(info.st_dev, info.st_ino);
}

class SqliteStore final : public PreferenceStore {
public:
    SqliteStore(sqlite3* db, std::filesystem::path file) : db_(db), file_(std::move(file)), identity_(FileIdentity(file_)) {}
    ~SqliteStore() override {
        ForgetKept();
        sqlite3_close_v2(db_);
    }

    bool HasKey(const std::string& key) override {
        ThrowIfFaulted();
        if (auto it = pending_.find(key); it != pending_.end()) return it->second.has_value();
        if (wiped_) return false;
        if (auto it = stored_.find(key); it != stored_.end()) return it->second.has_value();
        // Kept like a read, absent or not: the sound switches are asked after before every
        // sound effect.
        Statement q(db_, "SELECT key, type, value FROM prefs WHERE key = ?1");
        q.Bind(1, key);
        if (!q.Step()) {
            stored_[key] = std::nullopt;
            return false;
        }
        try {
            stored_[key] = RowValue(q, key);
        } catch (const StoreError&) {
            // The row is there; reading its malformed value is what reports it.
        }
        return true;
    }
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override {
        auto v = Get(key);
        const auto* n = v ? std::get_if<std::int32_t>(&*v) : nullptr;
        return n != nullptr ? *n : defaultValue;
    }
    std::string GetString(const std::string& key, const std::string& defaultValue) override {
        auto v = Get(key);
        const auto* s = v ? std::get_if<std::string>(&*v) : nullptr;
        return s != nullptr ? *s : defaultValue;
    }
    std::optional<Value> Get(const std::string& key) override {
        ThrowIfFaulted();
        if (auto it = pending_.find(key); it != pending_.end()) return it->second;
        if (wiped_) return std::nullopt;
        // Rows read once are kept: the sound switches are read before every sound effect.
        if (auto it = stored_.find(key); it != stored_.end()) return it->second;
        Statement q(db_, "SELECT key, type, value FROM prefs WHERE key = ?1");
        q.Bind(1, key);
        std::optional<Value> value;
        if (q.Step()) value = RowValue(q, key);  // a malformed row throws and is not kept
        stored_[key] = value;
        return value;
    }
    void SetInt(const std::string& key, std::int32_t value) override {
        ThrowIfFaulted();
        pending_[key] = Value(value);
    }
    void SetString(const std::string& key, const std::string& value) override {
        ThrowIfFaulted();
        pending_[key] = Value(value);
    }
    void DeleteKey(const std::string& key) override {
        ThrowIfFaulted();
        pending_[key] = std::nullopt;
    }
    void DeleteAll() override {
        ThrowIfFaulted();
        pending_.clear();
        wiped_ = true;
    }
    std::map<std::string, Value> All() override {
        ThrowIfFaulted();
        std::map<std::string, Value> all;
        if (!wiped_) {
            Statement q(db_, "SELECT key, type, value FROM prefs");
            while (q.Step()) {
                std::string key = q.Text(0);
                all.insert_or_assign(key, RowValue(q, key));
            }
        }
        for (const auto& [key, value] : pending_) {
            if (value) all.insert_or_assign(key, *value);
            else all.erase(key);
        }
        return all;
    }
    void Flush() override {
        ThrowIfFaulted();
        if (pending_.empty() && !wiped_) return;
        if (identity_ && !FileIdentity(file_)) MakeFileAgain();
        Statement(db_, Kept(Kind::Begin)).Step();
        try {
            if (wiped_) Exec(db_, "DELETE FROM prefs");
            for (const auto& [key, value] : pending_) {
                if (!value) {
                    Statement(db_, Kept(Kind::Delete)).Bind(1, key).Step();
                } else if (const auto* n = std::get_if<std::int32_t>(&*value)) {
                    Statement(db_, Kept(Kind::WriteInt)).Bind(1, key).Bind(2, std::int64_t{*n}).Step();
                } else {
                    Statement(db_, Kept(Kind::WriteString)).Bind(1, key).Bind(2, std::get<std::string>(*value)).Step();
                }
            }
            Statement(db_, Kept(Kind::Commit)).Step();
        } catch (...) {
            // Nothing of this flush reaches the file; the writes stay pending for the next one.
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (wiped_) stored_.clear();
        for (auto& [key, value] : pending_) stored_[key] = std::move(value);
        pending_.clear();
        wiped_ = false;
    }
    bool OnDisk() const override { return true; }

private:
    // The statements of a flush, prepared once: the shuffle item flushes after every use.
    enum class Kind { Begin, Delete, WriteInt, WriteString, Commit, Count };
    sqlite3_stmt* Kept(Kind kind) {
        static constexpr const char* kSql[] = {
            "BEGIN IMMEDIATE",
            "DELETE FROM prefs WHERE key = ?1",
            "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, 'int', ?2)",
            "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, 'string', ?2)",
            "COMMIT",
        };
        sqlite3_stmt*& slot = kept_[static_cast<std::size_t>(kind)];
        if (slot == nullptr &&
            sqlite3_prepare_v3(db_, kSql[static_cast<std::size_t>(kind)], -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr) != SQLITE_OK) {
            slot = nullptr;
            throw StoreError(SqliteMessage(db_, "preference store query failed"));
        }
        return slot;
    }
    void ForgetKept() {
        for (sqlite3_stmt*& slot : kept_) {
            sqlite3_finalize(slot);
            slot = nullptr;
        }
    }

    // The file (or its whole folder) was removed while the game ran. SQLite would go on writing
    // into a file no one can see any more and every record would be gone at exit, so what was
    // saved so far is copied into a new file at the same place and the store carries on there.
    void MakeFileAgain() {
        std::error_code ec;
        std::filesystem::create_directories(file_.parent_path(), ec);
        std::string problem = ec ? ec.message() : "";
        if (problem.empty()) {
            try {
                Statement(db_, "VACUUM INTO ?1").Bind(1, file_.string()).Step();
            } catch (const StoreError& e) {
                problem = e.what();
            }
        }
        OpenFailure failure;
        sqlite3* fresh = problem.empty() ? OpenAndCheck(file_, failure) : nullptr;
        if (problem.empty() && fresh == nullptr) problem = failure.message;
        if (fresh == nullptr) {
            if (!lossReported_)
                Log::Error("Preference store: " + file_.string() + " was removed while the game ran and could not be made again (" + problem +
                           "); settings and records will not be saved this run");
            lossReported_ = true;
            return;
        }
        ForgetKept();
        sqlite3_close_v2(db_);
        db_ = fresh;
        identity_ = FileIdentity(file_);
        Log::Error("Preference store: " + file_.string() + " was removed while the game ran; made it again with what was saved so far");
    }

    sqlite3* db_;
    std::filesystem::path file_;
    std::optional<std::pair<dev_t, ino_t>> identity_;
    bool lossReported_ = false;  // the line about a file that could not be made again is written once
    Pending pending_;
    Pending stored_;      // rows of the file as read or last flushed (absent ones too)
    std::array<sqlite3_stmt*, static_cast<std::size_t>(Kind::Count)> kept_{};
    bool wiped_ = false;  // every row is gone once flushed; pending_ holds what came after
};

std::string Timestamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Moves a damaged file (and its journal files) out of the way under a name that is not taken
// yet; returns the new name, or empty when it could not be moved.
std::filesystem::path MoveAside(const std::filesystem::path& file) {
    const std::string stem = file.string() + ".damaged-" + Timestamp();
    for (int n = 0; n < 1000; ++n) {
        std::filesystem::path target = n == 0 ? stem : stem + "-" + std::to_string(n);
        std::error_code ec;
        if (std::filesystem::exists(target, ec) || ec) continue;
        if (std::filesystem::exists(target.string() + "-wal") || std::filesystem::exists(target.string() + "-shm")) continue;
        std::filesystem::rename(file, target, ec);
        if (ec) return {};
        for (const char* side : {"-wal", "-shm"}) {
            std::filesystem::path from = file.string() + side;
            if (std::filesystem::exists(from, ec)) std::filesystem::rename(from, target.string() + side, ec);
        }
        return target;
    }
    return {};
}

bool IsDamage(int code) { return code == SQLITE_CORRUPT || code == SQLITE_NOTADB; }

sqlite3* OpenAndCheck(const std::filesystem::path& file, OpenFailure& failure) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](const std::string& message, bool damaged) -> sqlite3* {
        failure = {message, damaged};
        sqlite3_close_v2(db);
        return nullptr;
    };
    if (rc != SQLITE_OK) return fail(db != nullptr ? sqlite3_errmsg(db) : "out of memory", false);
    sqlite3_busy_timeout(db, 1000);
    char* message = nullptr;
    auto run = [&](const char* sql) {
        rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
        if (rc == SQLITE_OK) return true;
        std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        message = nullptr;
        failure = {text, IsDamage(rc)};
        return false;
    };
    // Look before changing anything: a damaged file must be kept exactly as it was found.
    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    std::string verdict;
    bool checked = false;  // the check ran and gave its verdict, rather than failing to run
    if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
        verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        checked = true;
    } else {
        verdict = sqlite3_errmsg(db);
    }
    const bool unreadable = IsDamage(sqlite3_errcode(db));
    sqlite3_finalize(check);
    // A check that cannot run for a read-only folder, a lock or a failing disk says nothing about
    // the file, which must then stay where it is.
    if (verdict != "ok" && !checked && !unreadable) return fail(verdict, false);
    if (verdict != "ok") return fail(unreadable ? verdict : "integrity check failed: " + verdict, true);
    // A file that holds some other table under our name is as unusable as garbage.
    rc = sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'prefs'", -1, &check, nullptr);
    const bool hasTable = rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW;
    sqlite3_finalize(check);
    if (hasTable) {
        rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs LIMIT 0", -1, &check, nullptr);
        sqlite3_finalize(check);
        if (rc != SQLITE_OK) return fail(std::string("its prefs table has another layout: ") + sqlite3_errmsg(db), true);
        // A write replaces its key's row; without a unique key the new row would sit behind the
        // old one, and every save after the first would be lost without a word.
        rc = sqlite3_prepare_v2(db,
                                "SELECT 1 FROM pragma_index_list('prefs') AS i WHERE i.\"unique\" = 1 AND "
                                "(SELECT COUNT(*) FROM pragma_index_info(i.name)) = 1 AND "
                                "(SELECT name FROM pragma_index_info(i.name)) = 'key'",
                                -1, &check, nullptr);
        const bool keyIsUnique = rc == SQLITE_OK && sqlite3_step(check) == SQLITE_ROW;
        sqlite3_finalize(check);
        if (!keyIsUnique) return fail("its prefs table has another layout: its key column is not unique", true);
    }
    if (!run("PRAGMA journal_mode = WAL") || !run("PRAGMA synchronous = FULL") ||
        !run("CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
             "type TEXT NOT NULL CHECK (type IN ('int','string')), value NOT NULL)")) {
        return fail(failure.message, failure.damaged);
    }
    return db;
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() { return std::make_unique<MemoryStore>(); }

std::unique_ptr<PreferenceStore> PreferenceStore::OpenFolder(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / "prefs.db";
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
        Log::Error("Preference store: cannot create the data folder " + dataDir.string() + " (" + ec.message() +
                   "); settings and records will not be saved this run");
        return InMemory();
    }
    OpenFailure failure;
    if (sqlite3* db = OpenAndCheck(file, failure)) return std::make_unique<SqliteStore>(db, file);
    if (!failure.damaged) {
        std::string reason = failure.message;
        if (access(dataDir.c_str(), W_OK) != 0) reason += "; the data folder cannot be written: " + std::string(std::strerror(errno));
        Log::Error("Preference store: cannot open " + file.string() + " (" + reason + "); settings and records will not be saved this run");
        return InMemory();
    }
    const std::filesystem::path aside = MoveAside(file);
    if (aside.empty()) {
        Log::Error("Preference store: " + file.string() + " is damaged (" + failure.message +
                   ") and could not be moved aside; it is left as it is and settings and records will not be saved this run");
    } else {
        Log::Error("Preference store: " + file.string() + " is damaged (" + failure.message + "); kept it as " + aside.string() +
                   " and settings and records will not be saved this run");
    }
    return InMemory();
}

namespace {
std::unique_ptr<PreferenceStore>& ActiveStore() {
    static std::unique_ptr<PreferenceStore> store = PreferenceStore::InMemory();
    return store;
}
}  // namespace

PreferenceStore& Preferences::Active() { return *ActiveStore(); }

std::unique_ptr<PreferenceStore> Preferences::Install(std::unique_ptr<PreferenceStore> store) {
    return std::exchange(ActiveStore(), store ? std::move(store) : PreferenceStore::InMemory());
}
