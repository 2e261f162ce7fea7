#include "backends/web/WebStorage.h"

#include <emscripten.h>

EM_JS(void, match3_storage_sync, (), { Module.match3Storage.sync(); });

namespace web_storage {
namespace {
class SyncedStore : public PreferenceStore {
public:
    explicit SyncedStore(std::unique_ptr<PreferenceStore> inner) : inner_(std::move(inner)) {}
    bool HasKey(const std::string& key) override { return inner_->HasKey(key); }
    std::int32_t GetInt(const std::string& key, std::int32_t defaultValue) override { return inner_->GetInt(key, defaultValue); }
    std::string GetString(const std::string& key, const std::string& defaultValue) override {
        return inner_->GetString(key, defaultValue);
    }
    std::optional<Value> Get(const std::string& key) override { return inner_->Get(key); }
    void SetInt(const std::string& key, std::int32_t value) override { inner_->SetInt(key, value); }
    void SetString(const std::string& key, const std::string& value) override { inner_->SetString(key, value); }
    void DeleteKey(const std::string& key) override { inner_->DeleteKey(key); }
    void DeleteAll() override { inner_->DeleteAll(); }
    std::map<std::string, Value> All() override { return inner_->All(); }
    std::map<std::string, std::string> Malformed() override { return inner_->Malformed(); }
    bool KeepUnreadable(const std::string& key, const std::string& why) override { return inner_->KeepUnreadable(key, why); }
    void Flush() override {
        inner_->Flush();
        Sync();
    }
    bool OnDisk() const override { return inner_->OnDisk(); }

private:
    std::unique_ptr<PreferenceStore> inner_;
};
}  // namespace

void Sync() { match3_storage_sync(); }

std::unique_ptr<PreferenceStore> SyncedAfterFlush(std::unique_ptr<PreferenceStore> store) {
    return std::make_unique<SyncedStore>(std::move(store));
}
}  // namespace web_storage
