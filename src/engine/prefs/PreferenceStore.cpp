#include "engine/prefs/PreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "engine/Log.h"
#include "engine/RunContext.h"
#include "engine/sqlite/Database.h"
#include "engine/storage/StoreFile.h"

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

// The prefs table: one row per key, a unique key so that a write replaces its key's row.
const sqlite::Layout kLayout{
    "prefs",
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int','string')), value NOT NULL)",
    "key, type, value",
    "key",
    "its key column is not unique",
};

// A row as stored: a row whose value does not match its type is reported, not guessed at.
// Returns the reason when the row is malformed.
std::string RowValue(const sqlite::Statement& row, const std::string& key, PreferenceStore::Value& value) {
    const std::string type = row.Text(1);
    if (type == "int") {
        if (row.Type(2) == SQLITE_INTEGER) {
            const std::int64_t v = row.Int(2);
            if (v >= INT32_MIN && v <= INT32_MAX) {
                value = static_cast<std::int32_t>(v);
                return {};
            }
        }
        return "stored value of \"" + key + "\" is not a 32-bit integer";
    }
    if (row.Type(2) != SQLITE_TEXT) return "stored value of \"" + key + "\" is not text";
    value = row.Text(2);
    return {};
}

std::string Describe(const std::filesystem::path& file, const sqlite::Opened& opened) {
    return file.string() + " (" + opened.reason + ")";
}

class SqliteStore final : public PreferenceStore {
public:
    SqliteStore(sqlite::Connection db, std::filesystem::path file) : db_(std::move(db)), file_(std::move(file)), identity_(sqlite::IdentityOf(file_)) {
        ReadEverything();
    }
    ~SqliteStore() override { ForgetKept(); }

    bool HasKey(const std::string& key) override {
        ThrowIfFaulted();
        if (auto it = pending_.find(key); it != pending_.end()) return it->second.has_value();
        if (wiped_) return false;
        return stored_.count(key) != 0 || malformed_.count(key) != 0;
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
        if (auto bad = malformed_.find(key); bad != malformed_.end()) throw StoreError(bad->second);
        if (auto it = stored_.find(key); it != stored_.end()) return it->second;
        return std::nullopt;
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
        if (!wiped_) all = stored_;
        for (const auto& [key, value] : pending_) {
            if (value) all.insert_or_assign(key, *value);
            else all.erase(key);
        }
        return all;
    }
    std::map<std::string, std::string> Malformed() override {
        ThrowIfFaulted();
        std::map<std::string, std::string> bad;
        if (!wiped_)
            for (const auto& [key, why] : malformed_)
                if (!pending_.count(key)) bad.emplace(key, why);
        return bad;
    }
    void Flush() override {
        ThrowIfFaulted();
        if (pending_.empty() && !wiped_) return;
        if (!db_) return Settle();  // the file could not be made again: the run keeps its values in memory
        if (identity_ && !sqlite::IdentityOf(file_)) MakeFileAgain();
        try {
            WriteOut();
        } catch (const sqlite::Error& e) {
            if (!e.Damage()) throw StoreError("preference store " + std::string(e.what()));
            StartAfresh(e.what());
            if (!db_) return Settle();
            try {
                WriteOut();
            } catch (const sqlite::Error& again) {
                throw StoreError("preference store " + std::string(again.what()));
            }
        }
        Settle();
    }
    bool OnDisk() const override { return static_cast<bool>(db_); }

    bool KeepUnreadable(const std::string& key, const std::string& why) override {
        ThrowIfFaulted();
        if (!db_) return false;
        try {
            db_.Exec("CREATE TABLE IF NOT EXISTS unreadable(key TEXT NOT NULL, type TEXT, value, reason TEXT NOT NULL, "
                     "kept_at TEXT NOT NULL, UNIQUE (key, value))");
            sqlite::Statement copy = db_.Prepare(
                "INSERT OR IGNORE INTO unreadable(key, type, value, reason, kept_at) "
                "SELECT key, type, value, ?2, strftime('%Y-%m-%dT%H:%M:%SZ', 'now') FROM prefs WHERE key = ?1");
            copy.Bind(1, key).Bind(2, why).Step();
            sqlite::Statement kept = db_.Prepare(
                "SELECT count(*) FROM unreadable AS u JOIN prefs AS p ON u.key = p.key AND u.value IS p.value WHERE p.key = ?1");
            return kept.Bind(1, key).Step() && kept.Int(0) > 0;
        } catch (const sqlite::Error& e) {
            throw StoreError("preference store " + std::string(e.what()));
        }
    }

private:
    void ReadEverything() {
        // The store is small: every row is read once at open, so that what was read survives
        // damage found later, and the sound switches asked after before every effect cost nothing.
        try {
            sqlite::Statement q = db_.Prepare("SELECT key, type, value FROM prefs");
            while (q.Step()) {
                std::string key = q.Text(0);
                Value value;
                if (std::string why = RowValue(q, key, value); !why.empty()) malformed_.insert_or_assign(key, why);
                else stored_.insert_or_assign(key, std::move(value));
            }
        } catch (const sqlite::Error& e) {
            throw StoreError("preference store " + std::string(e.what()));
        }
    }

    void WriteOut() {
        Kept(Kind::Begin).Step();
        try {
            if (wiped_) db_.Exec("DELETE FROM prefs");
            for (const auto& [key, value] : pending_) {
                if (!value) {
                    Use(Kind::Delete).Bind(1, key).Step();
                } else if (const auto* n = std::get_if<std::int32_t>(&*value)) {
                    Use(Kind::WriteInt).Bind(1, key).Bind(2, std::int64_t{*n}).Step();
                } else {
                    Use(Kind::WriteString).Bind(1, key).Bind(2, std::get<std::string>(*value)).Step();
                }
            }
            Kept(Kind::Commit).Step();
        } catch (...) {
            // Nothing of this flush reaches the file; the writes stay pending for the next one.
            sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            for (auto& statement : kept_)
                if (statement) statement.Reset();
            throw;
        }
        for (auto& statement : kept_)
            if (statement) statement.Reset();
    }

    // The flushed writes become what the file holds.
    void Settle() {
        if (wiped_) {
            stored_.clear();
            malformed_.clear();
        }
        for (auto& [key, value] : pending_) {
            malformed_.erase(key);
            if (value) stored_.insert_or_assign(key, std::move(*value));
            else stored_.erase(key);
        }
        pending_.clear();
        wiped_ = false;
    }

    // The statements of a flush, prepared once: the shuffle item flushes after every use.
    enum class Kind { Begin, Delete, WriteInt, WriteString, Commit, Count };
    sqlite::Statement& Kept(Kind kind) {
        static constexpr const char* kSql[] = {
            "BEGIN IMMEDIATE",
            "DELETE FROM prefs WHERE key = ?1",
            "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, 'int', ?2)",
            "INSERT OR REPLACE INTO prefs(key, type, value) VALUES (?1, 'string', ?2)",
            "COMMIT",
        };
        sqlite::Statement& slot = kept_[static_cast<std::size_t>(kind)];
        if (!slot) slot = db_.Prepare(kSql[static_cast<std::size_t>(kind)], true);
        return slot;
    }
    sqlite::Statement& Use(Kind kind) {
        sqlite::Statement& statement = Kept(kind);
        statement.Reset();
        return statement;
    }
    void ForgetKept() {
        for (auto& statement : kept_) statement = sqlite::Statement();
    }

    // Damage met while the game runs: the file is kept aside unchanged, and a new one takes its
    // place holding every record read before the damage was found, and every write after.
    void StartAfresh(const std::string& problem) {
        if (!wiped_)
            for (auto& [key, value] : stored_) pending_.emplace(key, value);  // writes since win over what was read
        stored_.clear();
        malformed_.clear();
        wiped_ = false;
        ForgetKept();
        db_.Close();
        const std::filesystem::path aside = sqlite::KeepAside(file_, "damaged");
        sqlite::Opened fresh = aside.empty() ? sqlite::Opened{} : sqlite::OpenStoreFile(file_, kLayout, false);
        if (fresh.outcome != sqlite::Opened::Outcome::Ready) {
            Log::Error("Preference store: " + file_.string() + " was found damaged while the game ran (" + problem + ")" +
                       (aside.empty() ? " and could not be moved aside" : "; kept it as " + aside.string() + " but could not start a new one") +
                       "; settings and records will not be saved this run");
            return;
        }
        db_ = std::move(fresh.connection);
        identity_ = sqlite::IdentityOf(file_);
        Log::Error("Preference store: " + file_.string() + " was found damaged while the game ran (" + problem + "); kept it as " +
                   aside.string() + " and started a new one with the records read so far");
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
                db_.Prepare("VACUUM INTO ?1").Bind(1, file_.string()).Step();
            } catch (const sqlite::Error& e) {
                problem = e.what();
            }
        }
        sqlite::Opened fresh;
        if (problem.empty()) {
            fresh = sqlite::OpenStoreFile(file_, kLayout, false);
            if (fresh.outcome != sqlite::Opened::Outcome::Ready) problem = fresh.reason;
        }
        if (!problem.empty()) {
            if (!lossReported_)
                Log::Error("Preference store: " + file_.string() + " was removed while the game ran and could not be made again (" + problem +
                           "); settings and records will not be saved this run");
            lossReported_ = true;
            return;
        }
        ForgetKept();
        db_ = std::move(fresh.connection);
        identity_ = sqlite::IdentityOf(file_);
        Log::Error("Preference store: " + file_.string() + " was removed while the game ran; made it again with what was saved so far");
    }

    sqlite::Connection db_;
    std::filesystem::path file_;
    std::optional<sqlite::FileIdentity> identity_;
    bool lossReported_ = false;  // the line about a file that could not be made again is written once
    Pending pending_;
    std::map<std::string, Value> stored_;         // the well-formed rows of the file as read or last flushed
    std::map<std::string, std::string> malformed_;  // rows of the file that cannot be read, and why
    std::array<sqlite::Statement, static_cast<std::size_t>(Kind::Count)> kept_{};
    bool wiped_ = false;  // every row is gone once flushed; pending_ holds what came after
};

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
    using Outcome = sqlite::Opened::Outcome;
    sqlite::Opened opened = sqlite::OpenStoreFile(file, kLayout, false);
    if (opened.outcome == Outcome::Ready) {
        try {
            return std::make_unique<SqliteStore>(std::move(opened.connection), file);
        } catch (const StoreError& e) {
            opened.outcome = Outcome::Damaged;
            opened.reason = e.what();
        }
    }
    if (opened.outcome == Outcome::NotAFile) {
        Log::Error("Preference store: cannot use " + Describe(file, opened) + "; settings and records will not be saved this run");
        return InMemory();
    }
    if (opened.outcome == Outcome::Unusable) {
        std::string reason = opened.reason;
        if (access(dataDir.c_str(), W_OK) != 0) reason += "; the data folder cannot be written: " + std::string(std::strerror(errno));
        Log::Error("Preference store: cannot open " + file.string() + " (" + reason + "); settings and records will not be saved this run");
        return InMemory();
    }
    const bool foreign = opened.outcome == Outcome::NotOurs;
    const std::string what = foreign ? " is not a preference store" : " is damaged";
    const std::filesystem::path aside = sqlite::KeepAside(file, foreign ? "not-ours" : "damaged");
    if (aside.empty()) {
        Log::Error("Preference store: " + file.string() + what + " (" + opened.reason +
                   ") and could not be moved aside; it is left as it is and settings and records will not be saved this run");
        return InMemory();
    }
    sqlite::Opened fresh = sqlite::OpenStoreFile(file, kLayout, false);
    if (fresh.outcome != Outcome::Ready) {
        Log::Error("Preference store: " + file.string() + what + " (" + opened.reason + "); kept it as " + aside.string() +
                   " but could not start a new one (" + fresh.reason + "); settings and records will not be saved this run");
        return InMemory();
    }
    Log::Error("Preference store: " + file.string() + what + " (" + opened.reason + "); kept it as " + aside.string() +
               " and started a new one");
    return std::make_unique<SqliteStore>(std::move(fresh.connection), file);
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenAsItIs(const std::filesystem::path& dataDir, bool readOnly) {
    const std::filesystem::path file = dataDir / "prefs.db";
    sqlite::Opened opened = sqlite::OpenStoreFile(file, kLayout, readOnly);
    switch (opened.outcome) {
        case sqlite::Opened::Outcome::Ready: return std::make_unique<SqliteStore>(std::move(opened.connection), file);
        case sqlite::Opened::Outcome::Absent: return InMemory();
        case sqlite::Opened::Outcome::Damaged: throw StoreError(file.string() + " is damaged (" + opened.reason + ")");
        case sqlite::Opened::Outcome::NotOurs: throw StoreError(file.string() + " is not a preference store (" + opened.reason + ")");
        default: throw StoreError("cannot use " + Describe(file, opened));
    }
}

PreferenceStore& Preferences::Active() { return *RunContext::Current().preferences; }

std::unique_ptr<PreferenceStore> Preferences::Install(std::unique_ptr<PreferenceStore> store) {
    return std::exchange(RunContext::Current().preferences, store ? std::move(store) : PreferenceStore::InMemory());
}
