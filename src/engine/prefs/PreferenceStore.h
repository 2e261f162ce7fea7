#pragma once
// The preference store: integers and strings under string keys, kept in the data folder's
// prefs.db (prefs.store on the web). Writes stay in memory until Flush, which commits them all in one transaction;
// reads see writes not yet flushed. Every operation may throw StoreError (a failing disk, or
// the fault switch that tests use), which the persistence code catches and logs.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PreferenceStore {
public:
    using Value = std::variant<std::int32_t, std::string>;

    // An in-memory store (nothing on disk); the fallback when the file cannot be used.
    static std::unique_ptr<PreferenceStore> InMemory();
    // The game's store in DIR/prefs.db, opened through the store-file layer
    // (engine/storage/StoreFile.h). A damaged file is kept aside and a new one carries over
    // every row that can be read. A file that cannot be written (a read-only folder, a folder
    // whose lock another game holds) is read, and the store keeps its writes in memory.
    static std::unique_ptr<PreferenceStore> OpenFolder(const std::filesystem::path& dataDir);
    // For the support commands: opens DIR/prefs.db and changes nothing about a file it cannot
    // use, throwing StoreError with the reason instead. Read-only, a missing file reads as an
    // empty store and nothing is created, not even SQLite's side files; otherwise the data
    // folder's lock is held while the store lives.
    static std::unique_ptr<PreferenceStore> OpenAsItIs(const std::filesystem::path& dataDir, bool readOnly);

#if defined(__EMSCRIPTEN__)
    static constexpr const char* kFileName = "prefs.store";
#else
    static constexpr const char* kFileName = "prefs.db";
#endif

    virtual ~PreferenceStore() = default;

    virtual bool HasKey(const std::string& key) = 0;
    // A missing key, or one of the other kind, reads as the default.
    virtual std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) = 0;
    virtual std::string GetString(const std::string& key, const std::string& defaultValue = "") = 0;
    virtual std::optional<Value> Get(const std::string& key) = 0;
    virtual void SetInt(const std::string& key, std::int32_t value) = 0;
    virtual void SetString(const std::string& key, const std::string& value) = 0;
    virtual void DeleteKey(const std::string& key) = 0;
    virtual void DeleteAll() = 0;
    // Every key with its value, sorted by key, unflushed writes included; rows of the file
    // that cannot be read are left out (Malformed lists them).
    virtual std::map<std::string, Value> All() = 0;
    // Rows of the file whose value does not match its type, with the reason, until they are
    // written or deleted.
    virtual std::map<std::string, std::string> Malformed() { return {}; }
    virtual void Flush() = 0;
    // Copies the stored row of key, exactly as the file holds it, into the file's side table
    // "unreadable" (never a key of its own), so that a value the game cannot read survives the
    // write that will replace it. True when a copy is kept (a copy of the same value once).
    virtual bool KeepUnreadable(const std::string& key, const std::string& why) {
        (void)key;
        (void)why;
        return false;
    }
    // True for a store backed by a file; false for an in-memory one, including the fallback
    // after a file could not be used (callers that must not lose a write check this).
    virtual bool OnDisk() const { return false; }
    // The file was found damaged at open: this store is a new one holding what could be read.
    virtual bool StartedAfresh() const { return false; }

    // Fault switch for tests: while set, every operation throws StoreError with this message.
    void SetFault(std::optional<std::string> message) { fault_ = std::move(message); }

protected:
    void ThrowIfFaulted() const {
        if (fault_) throw StoreError(*fault_);
    }

private:
    std::optional<std::string> fault_;
};

// The store of the current run (RunContext): an in-memory one until the game opens its data
// folder.
namespace Preferences {
PreferenceStore& Active();
// Installs a store (tests install an in-memory or temporary one) and returns the previous one.
std::unique_ptr<PreferenceStore> Install(std::unique_ptr<PreferenceStore> store);
}  // namespace Preferences
