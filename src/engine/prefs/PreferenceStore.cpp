#include "engine/prefs/PreferenceStore.h"

#include <climits>
#include <ctime>
#include <utility>

#include "engine/Log.h"
#include "engine/RunContext.h"
#include "engine/storage/StoreFile.h"

#if !defined(__EMSCRIPTEN__)
#include <sqlite3.h>

#include "engine/sqlite/Database.h"
#endif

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
const storage::Layout kLayout{
    "prefs",
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int','string')), value NOT NULL)",
    "key, type, value",
    "key",
    "its key column is not unique",
    "a preference store",
    "Preference store",
    "settings and records",
};

// Copies of a value the game could not read, kept for each key before it is written over.
constexpr std::size_t kUnreadableKept = 5;

#if defined(__EMSCRIPTEN__)
// Those copies on the web, in a store file of their own: one row per key and value.
constexpr const char* kUnreadableFileName = "prefs-unreadable.store";
const storage::Layout kUnreadableLayout{
    "unreadable", "", "key, type, value, reason, kept_at", "key,value", "", "a store of unreadable values", "Preference store",
    "copies of unreadable values",
};
#endif

// A row as stored: a row whose type is not one of ours, or whose value does not match its
// type, is reported, not guessed at. Returns the reason when the row is malformed.
std::string RowValue(const storage::Row& row, PreferenceStore::Value& value) {
    const std::string& key = row[0].bytes;
    const storage::Value& type = row[1];
    const storage::Value& stored = row[2];
    if (type.type != storage::kText || (type.bytes != "int" && type.bytes != "string"))
        return "stored type of \"" + key + "\" is neither int nor string";
    if (type.bytes == "int") {
        if (stored.type == storage::kInteger && stored.integer >= INT32_MIN && stored.integer <= INT32_MAX) {
            value = static_cast<std::int32_t>(stored.integer);
            return {};
        }
        return "stored value of \"" + key + "\" is not a 32-bit integer";
    }
    if (stored.type != storage::kText) return "stored value of \"" + key + "\" is not text";
    value = stored.bytes;
    return {};
}

// The store over its file: every row is read once at open (the store is small), so that what
// was read survives damage found later, and the sound switches asked after before every effect
// cost nothing. A file it may not write (a read-only folder, a folder another game holds) is
// read all the same; the store then keeps its writes in memory.
class FileStore final : public PreferenceStore {
public:
    explicit FileStore(storage::StoreFile file) : file_(std::move(file)) {
        for (const storage::Row& row : file_.Rows()) {
            Value value;
            if (std::string why = RowValue(row, value); !why.empty()) malformed_.insert_or_assign(row[0].bytes, why);
            else stored_.insert_or_assign(row[0].bytes, std::move(value));
        }
    }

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
        try {
            // A failed flush keeps its writes pending for the next one.
            file_.Commit([this](storage::RowWriter& rows) { WritePending(rows); },
                         [this](storage::RowWriter& rows) { WriteEverything(rows); });
        } catch (const storage::CommitError& e) {
            throw StoreError("preference store " + std::string(e.what()));
        }
        Settle();
    }
    bool OnDisk() const override { return file_.Writable(); }
    bool StartedAfresh() const override { return file_.StartedAfresh(); }

#if !defined(__EMSCRIPTEN__)
    bool KeepUnreadable(const std::string& key, const std::string& why) override {
        ThrowIfFaulted();
        if (!file_.Writable()) return false;
        bool kept = false;
        int gone = 0;
        try {
            file_.Commit(
                [&](storage::RowWriter&) {
                    sqlite::Connection& db = file_.Connection();
                    db.Exec("CREATE TABLE IF NOT EXISTS unreadable(key TEXT NOT NULL, type TEXT, value, reason TEXT NOT NULL, "
                            "kept_at TEXT NOT NULL, UNIQUE (key, value))");
                    db.Prepare("INSERT OR IGNORE INTO unreadable(key, type, value, reason, kept_at) "
                               "SELECT key, type, value, ?2, strftime('%Y-%m-%dT%H:%M:%SZ', 'now') FROM prefs WHERE key = ?1")
                        .Bind(1, key)
                        .Bind(2, why)
                        .Step();
                    // A value unreadable run after run would otherwise grow the table without end.
                    db.Prepare("DELETE FROM unreadable WHERE key = ?1 AND rowid NOT IN "
                               "(SELECT rowid FROM unreadable WHERE key = ?1 ORDER BY rowid DESC LIMIT ?2)")
                        .Bind(1, key)
                        .Bind(2, static_cast<std::int64_t>(kUnreadableKept))
                        .Step();
                    gone = sqlite3_changes(db.handle());
                    sqlite::Statement found = db.Prepare(
                        "SELECT count(*) FROM unreadable AS u JOIN prefs AS p ON u.key = p.key AND u.value IS p.value WHERE p.key = ?1");
                    kept = found.Bind(1, key).Step() && found.Int(0) > 0;
                },
                [this](storage::RowWriter& rows) { WriteEverything(rows); });
        } catch (const storage::CommitError& e) {
            throw StoreError("preference store " + std::string(e.what()));
        }
        SayUnreadableRemoved(key, gone);
        return kept;
    }
#else
    // The web's store file holds the prefs table alone: the copies go into a store file of
    // their own beside it, one copy of a value, the newest few of a key.
    bool KeepUnreadable(const std::string& key, const std::string& why) override {
        ThrowIfFaulted();
        if (!file_.Writable()) return false;
        const std::optional<storage::Row> stored = StoredRow(key);
        if (!stored) return false;
        storage::StoreFile copies =
            storage::StoreFile::Open(file_.File().parent_path() / kUnreadableFileName, kUnreadableLayout, storage::StoreFile::Use::Game);
        if (!copies.Writable()) return false;
        std::vector<storage::Row> ofKey;  // oldest first
        bool there = false;
        for (const storage::Row& row : copies.Rows())
            if (row[0] == (*stored)[0]) {
                ofKey.push_back(row);
                there = there || row[2] == (*stored)[2];
            }
        if (!there) ofKey.push_back({(*stored)[0], (*stored)[1], (*stored)[2], storage::Value::Text(why), storage::Value::Text(UtcNow())});
        const std::size_t gone = ofKey.size() > kUnreadableKept ? ofKey.size() - kUnreadableKept : 0;
        auto change = [&](storage::RowWriter& rows) {
            if (!there) rows.Put(ofKey.back());
            for (std::size_t k = 0; k < gone; ++k) rows.Erase({ofKey[k][0], ofKey[k][2]});
        };
        try {
            copies.Commit(change, [&](storage::RowWriter& rows) {
                for (const storage::Row& row : copies.Rows()) rows.Put(row);
                change(rows);
            });
        } catch (const storage::CommitError& e) {
            throw StoreError("preference store " + std::string(e.what()));
        }
        SayUnreadableRemoved(key, static_cast<int>(gone));
        return true;
    }
#endif

private:
    static void SayUnreadableRemoved(const std::string& key, int gone) {
        if (gone > 0)
            Log::Info("Preference store: the table \"unreadable\" keeps the newest " + std::to_string(kUnreadableKept) + " values of \"" + key +
                      "\"; removed " + std::to_string(gone) + " older");
    }

#if defined(__EMSCRIPTEN__)
    // The key's row as the file holds it: as flushed, or as found when it could not be read.
    std::optional<storage::Row> StoredRow(const std::string& key) const {
        if (auto it = stored_.find(key); it != stored_.end()) {
            storage::Row row;
            Write(row, key, it->second);
            return row;
        }
        if (malformed_.count(key) != 0)
            for (const storage::Row& row : file_.Rows())
                if (row[0].bytes == key) return row;
        return std::nullopt;
    }
    static std::string UtcNow() {
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        return text;
    }
#endif

    void WritePending(storage::RowWriter& rows) {
        if (wiped_) rows.EraseAll();
        for (const auto& [key, value] : pending_) Write(rows, key, value);
    }

    // Into a new file: every record read or flushed so far, and the writes since.
    void WriteEverything(storage::RowWriter& rows) {
        if (!wiped_)
            for (const auto& [key, value] : stored_)
                if (!pending_.count(key)) Write(rows, key, value);
        for (const auto& [key, value] : pending_)
            if (value) Write(rows, key, value);
    }

    static void Write(storage::RowWriter& rows, const std::string& key, const std::optional<Value>& value) {
        if (!value) {
            rows.Erase({storage::Value::Text(key)});
            return;
        }
        storage::Row row;
        Write(row, key, *value);
        rows.Put(row);
    }
    static void Write(storage::Row& row, const std::string& key, const Value& value) {
        if (const auto* n = std::get_if<std::int32_t>(&value))
            row = {storage::Value::Text(key), storage::Value::Text("int"), storage::Value::Integer(*n)};
        else row = {storage::Value::Text(key), storage::Value::Text("string"), storage::Value::Text(std::get<std::string>(value))};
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

    storage::StoreFile file_;
    Pending pending_;
    std::map<std::string, Value> stored_;           // the well-formed rows of the file as read or last flushed
    std::map<std::string, std::string> malformed_;  // rows of the file that cannot be read, and why
    bool wiped_ = false;  // every row is gone once flushed; pending_ holds what came after
};

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() { return std::make_unique<MemoryStore>(); }

std::unique_ptr<PreferenceStore> PreferenceStore::OpenFolder(const std::filesystem::path& dataDir) {
    return std::make_unique<FileStore>(storage::StoreFile::Open(dataDir / kFileName, kLayout, storage::StoreFile::Use::Game));
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenAsItIs(const std::filesystem::path& dataDir, bool readOnly) {
    using Use = storage::StoreFile::Use;
    try {
        return std::make_unique<FileStore>(storage::StoreFile::Open(dataDir / kFileName, kLayout, readOnly ? Use::Read : Use::Change));
    } catch (const storage::StoreFileError& e) {
        throw StoreError(e.what());
    }
}

PreferenceStore& Preferences::Active() { return *RunContext::Current().preferences; }

std::unique_ptr<PreferenceStore> Preferences::Install(std::unique_ptr<PreferenceStore> store) {
    return std::exchange(RunContext::Current().preferences, store ? std::move(store) : PreferenceStore::InMemory());
}
