#include "persistence/SaveData.h"

#include "persistence/TextCodec.h"

#include <exception>
#include <variant>

#include "engine/ClassWide.h"
#include "engine/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/Culture.h"
#include "persistence/TextCodec.h"
#include "persistence/zWrenDataPackString.h"

namespace {
// The class-wide values a new run starts from (see ClassWide).
[[maybe_unused]] const bool kKept = ClassWide::Keep(SaveData::SaveDate, SaveData::HighScore, SaveData::MusicOnOff,
                                                SaveData::SFXOnOff);
}  // namespace

namespace {
PreferenceStore& Store() { return Preferences::Active(); }

std::string Failed(const std::string& prefix, const std::exception& e) { return prefix + "Failed (" + e.what() + ")"; }

std::int32_t LoadCount(const std::string& key, std::int32_t initValue, const char* failurePrefix) {
    try {
        if (!Store().HasKey(key)) return initValue;
        const std::int32_t stored = Store().GetInt(key, 0);
        return stored > 0 ? stored : 0;
    } catch (const std::exception& e) {
        Log::Error(Failed(failurePrefix, e));
        return 0;
    }
}

void SaveCount(const std::string& key, std::int32_t value, const std::string& failurePrefix) {
    try {
        Store().SetInt(key, value);
        Store().Flush();
    } catch (const std::exception& e) {
        Log::Error(Failed(failurePrefix, e));
    }
}
}  // namespace

void SaveData::SaveDataHeader(const std::string& dataGroupName) {
    SaveDate = Culture::Current().FormatGeneral(LocalDateTime::Now());
    Store().SetString(kDateKey, SaveDate);
    Store().SetString(dataGroupName, "on");
}

bool SaveData::CheckSaveDataHeader(const std::string& dataGroupName) {
    if (!Store().HasKey(dataGroupName)) return false;
    SaveDate = Store().GetString(kDateKey, "");
    return true;
}

bool SaveData::LoadOption() {
    try {
        if (!CheckSaveDataHeader(kOptionGroup)) return true;
        if (Store().HasKey(kMusicKey)) MusicOnOff = Store().GetString(kMusicKey, "");
        if (Store().HasKey(kSfxKey)) SFXOnOff = Store().GetString(kSfxKey, "");
        return true;
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.LoadOption : ", e));
        return false;
    }
}

bool SaveData::SaveOption() {
    try {
        SaveDataHeader(kOptionGroup);
        Store().SetString(kMusicKey, MusicOnOff);
        Store().SetString(kSfxKey, SFXOnOff);
        Store().Flush();
        return true;
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.SaveOption : ", e));
        return false;
    }
}

bool SaveData::SaveHighScore() {
    try {
        SaveDataHeader(kHighScoreGroup);
        zWrenDataPackString pack;
        pack.Add(kHighScoreEntry, HighScore);
        zWrenDataPackString::PrefsSetStringUTF8(kHighScoreDataKey, pack.EncodeDataPackString());
        Store().Flush();
        return true;
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.SaveHiScore : ", e));
        return false;
    }
}

void SaveData::SaveBestGameRecord(std::int32_t score, const std::string& record) {
    try {
        const std::vector<std::uint8_t> bytes(record.begin(), record.end());
        Store().SetString(kBestRecordKey, std::to_string(score) + ":" + TextCodec::Base64Encode(bytes));
        Store().Flush();
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.SaveBestGameRecord : ", e));
    }
}

std::string SaveData::LoadBestGameRecord(std::int32_t score) {
    try {
        const std::string stored = Store().GetString(kBestRecordKey, "");
        const std::string prefix = std::to_string(score) + ":";
        if (stored.rfind(prefix, 0) != 0) return {};
        const std::vector<std::uint8_t> bytes = TextCodec::Base64Decode(std::string_view(stored).substr(prefix.size()));
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.LoadBestGameRecord : ", e));
        return {};
    }
}

bool SaveData::LoadHighScore() {
    try {
        if (!CheckSaveDataHeader(kHighScoreGroup)) return true;
        zWrenDataPackString pack;
        pack.DecodeDataPackString(zWrenDataPackString::PrefsGetStringUTF8(kHighScoreDataKey));
        const auto entry = pack.GetData(kHighScoreEntry);
        if (!entry) throw DataPackError("the best-score pack has no \"HighScore\" entry");
        const auto* score = std::get_if<std::int32_t>(&*entry);
        if (score == nullptr) throw DataPackError("the best-score pack's \"HighScore\" entry is not an integer");
        HighScore = *score;
        return true;
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.LoadHiScore : ", e));
        // The best then counts as 0 and the next game over writes over the stored text: keep
        // that text where it can be recovered from first.
        try {
            if (Store().KeepUnreadable(kHighScoreDataKey, e.what()))
                Log::Warning(std::string("SaveData.LoadHiScore : the unreadable \"") + kHighScoreDataKey +
                             "\" was kept in the store's table \"unreadable\" before it is written over");
        } catch (const std::exception& keep) {
            Log::Warning(Failed("SaveData.LoadHiScore : could not keep the unreadable text ", keep));
        }
        return false;
    }
}

std::int32_t SaveData::LoadItemInfo(const std::string& itemName, std::int32_t initValue) {
    return LoadCount(itemName, initValue, "LoadMixItemInfo ");
}

void SaveData::SaveItemInfo(const std::string& itemName, std::int32_t itemAmount) {
    SaveCount(itemName, itemAmount, "Save " + itemName + " ");
}

std::int32_t SaveData::LoadHeartInfo() { return LoadCount(kHeartKey, kInitialHearts, "LoadHeartInfo "); }

void SaveData::SaveHeartInfo(std::int32_t heartAmount) { SaveCount(kHeartKey, heartAmount, "SaveHeartInfo "); }

LocalDateTime SaveData::LoadAppQuitTime() {
    const LocalDateTime now = LocalDateTime::Now();
    try {
        if (!Store().HasKey(kQuitTimeKey)) return now;
        const std::string text = Store().GetString(kQuitTimeKey, "");
        HeartRechargeManager::m_RechargeRemainTime = Store().GetInt(kRechargeKey, 0);
        const auto packed = Culture::Current().ParseInt64(text);
        if (!packed) throw std::invalid_argument("stored quit time \"" + text + "\" is not a 64-bit integer");
        return LocalDateTime::FromPacked(*packed);
    } catch (const std::exception& e) {
        Log::Error(Failed("LoadAppQuitTime ", e));
        return now;
    }
}

void SaveData::SaveAppQuitTime(std::int32_t rechargeRemainTime) {
    try {
        const LocalDateTime now = LocalDateTime::Now();
        Store().SetString(kQuitTimeKey, Culture::Current().FormatInteger(now.ToPacked()));
        Store().SetInt(kRechargeKey, rechargeRemainTime);
        Store().Flush();
    } catch (const std::exception& e) {
        Log::Error(Failed("SaveAppQuitTime ", e));
    }
}

void SaveData::DeleteAndInit(bool init) {
    Store().DeleteAll();
    Store().Flush();
    if (init) {
        Log::Info("SaveData.DeleteAndInit : Init");
        SaveDate = "(non)";
        HighScore = 0;
    }
}
