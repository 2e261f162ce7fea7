// Every SaveData load over arbitrary store contents, with the store optionally failing after a
// number of operations. Loads never throw and counts never come back below 0; on a store that
// does not fail, what SaveData saves it must read back.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "StoreRows.h"
#include "engine/ClassWide.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/time/LocalDateTime.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/Culture.h"
#include "persistence/SaveData.h"

namespace {

// Passes everything to a real store, but fails every operation once a budget is spent, as a
// disk that gives out in the middle of a load would.
class FailingAfter final : public PreferenceStore {
public:
    FailingAfter(std::unique_ptr<PreferenceStore> inner, int budget) : inner_(std::move(inner)), budget_(budget) {}

    bool HasKey(const std::string& key) override { return Spend(), inner_->HasKey(key); }
    std::int32_t GetInt(const std::string& key, std::int32_t d) override { return Spend(), inner_->GetInt(key, d); }
    std::string GetString(const std::string& key, const std::string& d) override { return Spend(), inner_->GetString(key, d); }
    std::optional<Value> Get(const std::string& key) override { return Spend(), inner_->Get(key); }
    void SetInt(const std::string& key, std::int32_t v) override { Spend(), inner_->SetInt(key, v); }
    void SetString(const std::string& key, const std::string& v) override { Spend(), inner_->SetString(key, v); }
    void DeleteKey(const std::string& key) override { Spend(), inner_->DeleteKey(key); }
    void DeleteAll() override { Spend(), inner_->DeleteAll(); }
    std::map<std::string, Value> All() override { return Spend(), inner_->All(); }
    std::map<std::string, std::string> Malformed() override { return Spend(), inner_->Malformed(); }
    bool KeepUnreadable(const std::string& key, const std::string& why) override { return Spend(), inner_->KeepUnreadable(key, why); }
    void Flush() override { Spend(), inner_->Flush(); }
    bool OnDisk() const override { return inner_->OnDisk(); }

    bool Failed() const { return budget_ < 0; }

private:
    void Spend() {
        if (budget_ >= 0 && --budget_ < 0) throw StoreError("fuzz: the store gave out");
    }
    std::unique_ptr<PreferenceStore> inner_;
    int budget_;
};

void LoadEverything() {
    SaveData::LoadOption();
    SaveData::LoadHighScore();
    FUZZ_CHECK(SaveData::LoadItemInfo("ShuffleItem", 5) >= 0);
    FUZZ_CHECK(SaveData::LoadHeartInfo() >= 0);
    const LocalDateTime quit = SaveData::LoadAppQuitTime();
    // What the heart countdown does with it next.
    (void)LocalDateTime::SecondsBetween(quit, LocalDateTime::Now());
    (void)Culture::Current().FormatGeneral(quit);
}

// MATCH3_FUZZ_DUMP=1 with an input file shows what the store was given.
void DumpRows(PreferenceStore& store, bool onFile, int budget) {
    std::fprintf(stderr, "store %s, fails after %d operations\n", onFile ? (store.OnDisk() ? "on file" : "on file, refused") : "in memory", budget);
    try {
        for (const auto& [key, value] : store.All()) {
            if (const auto* n = std::get_if<std::int32_t>(&value)) std::fprintf(stderr, "  %s = int %d\n", key.c_str(), *n);
            else std::fprintf(stderr, "  %s = string \"%s\"\n", key.c_str(), std::get<std::string>(value).c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "  (cannot list: %s)\n", e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietProcess();
    FuzzedDataProvider in(data, size);
    fuzzsupport::UseLocale(in.ConsumeIntegral<std::uint8_t>());
    WallClock::SetZone(fuzzsupport::Zone(in.ConsumeIntegral<std::uint8_t>()));
    const bool onFile = in.ConsumeBool();
    const int budget = in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 40) : -1;
    ClassWide::ResetAll();

    std::unique_ptr<PreferenceStore> store;
    if (onFile) {
        fuzzsupport::WriteStoreFile(in, fuzzsupport::ScratchFolder());
        store = PreferenceStore::OpenFolder(fuzzsupport::ScratchFolder());
    } else {
        store = PreferenceStore::InMemory();
        fuzzsupport::FillMemoryStore(in, *store);
    }
    if (std::getenv("MATCH3_FUZZ_DUMP") != nullptr) DumpRows(*store, onFile, budget);
    auto failing = std::make_unique<FailingAfter>(std::move(store), budget);
    FailingAfter& watched = *failing;
    std::unique_ptr<PreferenceStore> previous = Preferences::Install(std::move(failing));

    LoadEverything();

    // Saving over whatever was there, then loading, gives back what was saved.
    const std::int32_t best = in.ConsumeIntegral<std::int32_t>();
    const std::int32_t hearts = in.ConsumeIntegralInRange(0, 5);
    const std::int32_t remain = in.ConsumeIntegralInRange(0, 300);
    SaveData::MusicOnOff = "OFF";
    SaveData::HighScore = best;
    const bool optionSaved = SaveData::SaveOption();
    const bool bestSaved = SaveData::SaveHighScore();
    SaveData::SaveHeartInfo(hearts);
    SaveData::SaveAppQuitTime(remain);
    const bool saveFailed = watched.Failed();
    ClassWide::ResetAll();
    LoadEverything();
    const std::int32_t heartsRead = SaveData::LoadHeartInfo();
    const LocalDateTime quitRead = SaveData::LoadAppQuitTime();
    if (!watched.Failed() && !saveFailed) {  // the reads above spend the budget too
        FUZZ_CHECK(optionSaved && bestSaved);
        FUZZ_CHECK(SaveData::MusicOnOff == "OFF");
        FUZZ_CHECK(SaveData::HighScore == best);
        FUZZ_CHECK(heartsRead == hearts);
        FUZZ_CHECK(HeartRechargeManager::m_RechargeRemainTime == remain);
        FUZZ_CHECK(quitRead == LocalDateTime::Now());
    }

    Preferences::Install(std::move(previous));
    return 0;
}
