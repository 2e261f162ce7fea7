/*
 * Moves scores, sound settings, item and heart counts, game records and the quit time between
 * memory and the active preference store. Private helpers do the store work: one pair handles
 * counts, another handles texts tied to a score or a day, with Base64 around the game records. The
 * public loads and saves log what those helpers throw and return a fallback, while the two header
 * functions and DeleteAndInit let store errors pass. Saves set their values first and flush once
 * at the end. The stored best is decoded fully before HighScore changes, both when loading and
 * just before saving.
 */
#include "persistence/SaveData.h"

#include "persistence/TextCodec.h"

#include <charconv>
#include <exception>
#include <optional>
#include <stdexcept>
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

// A record of the other kind (written with --force, or by hand) is a failure to be said, not a
// default taken in silence.
std::int32_t StoredInt(const std::string& key) {
    // An absent key gives an empty optional, so only a value of the wrong kind throws; absence
    // falls through to the 0 below.
    const auto value = Store().Get(key);
    if (value && !std::holds_alternative<std::int32_t>(*value))
        throw std::invalid_argument("stored value of \"" + key + "\" is text, not an integer");
    return value ? std::get<std::int32_t>(*value) : 0;
}
// The text counterpart of StoredInt. An absent key reads as an empty string, so a caller that must
// tell the two apart asks HasKey first.
std::string StoredString(const std::string& key) {
    const auto value = Store().Get(key);
    if (value && !std::holds_alternative<std::string>(*value))
        throw std::invalid_argument("stored value of \"" + key + "\" is an integer, not text");
    return value ? std::get<std::string>(*value) : std::string();
}

std::string Failed(const std::string& prefix, const std::exception& e) { return prefix + "Failed (" + e.what() + ")"; }

// An absent key returns initValue as given, while a stored number is held at 0 or above: with
// initValue 5, nothing stored gives 5, a stored 3 gives 3 and a stored -2 gives 0. A failure gives
// 0, not initValue, so an unreadable entry does not grant the starting amount.
std::int32_t LoadCount(const std::string& key, std::int32_t initValue, const char* failurePrefix) {
    try {
        if (!Store().HasKey(key)) return initValue;
        const std::int32_t stored = StoredInt(key);
        return stored > 0 ? stored : 0;
    } catch (const std::exception& e) {
        Log::Error(Failed(failurePrefix, e));
        return 0;
    }
}

// The value is written as given; LoadCount is what raises a negative one to 0. A failure is only
// logged, so the caller does not learn of it.
void SaveCount(const std::string& key, std::int32_t value, const std::string& failurePrefix) {
    try {
        Store().SetInt(key, value);
        Store().Flush();
    } catch (const std::exception& e) {
        Log::Error(Failed(failurePrefix, e));
    }
}
}  // namespace

// Store errors pass to the caller, whose own try handles them. SaveDate changes before the first
// write, so it holds the new stamp even if that write fails.
void SaveData::SaveDataHeader(const std::string& dataGroupName) {
    SaveDate = Culture::Current().FormatGeneral(LocalDateTime::Now());
    Store().SetString(kDateKey, SaveDate);
    Store().SetString(dataGroupName, "on");
}

// The presence of the marker decides, not its value. Without it SaveDate stays as it was.
bool SaveData::CheckSaveDataHeader(const std::string& dataGroupName) {
    if (!Store().HasKey(dataGroupName)) return false;
    SaveDate = Store().GetString(kDateKey, "");
    return true;
}

bool SaveData::LoadOption() {
    try {
        if (!CheckSaveDataHeader(kOptionGroup)) return true;
        // Each setting is optional by itself: a missing key leaves its field at the current value.
        // If the second read throws, the first field already holds what was loaded.
        if (Store().HasKey(kMusicKey)) MusicOnOff = StoredString(kMusicKey);
        if (Store().HasKey(kSfxKey)) SFXOnOff = StoredString(kSfxKey);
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
        // This one flush covers the date and marker from SaveDataHeader as well as both settings.
        Store().Flush();
        return true;
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.SaveOption : ", e));
        return false;
    }
}

namespace {
// The best the store holds, when it can be read.
std::optional<std::int32_t> StoredBest() {
    // Empty means only that the key is absent; a pack that is there but cannot be used throws
    // instead.
    if (!Store().HasKey(SaveData::kHighScoreDataKey)) return std::nullopt;
    StoredString(SaveData::kHighScoreDataKey);  // an integer there is a failure to be said
    zWrenDataPackString pack;
    pack.DecodeDataPackString(zWrenDataPackString::PrefsGetStringUTF8(SaveData::kHighScoreDataKey));
    const auto entry = pack.GetData(SaveData::kHighScoreEntry);
    if (!entry) throw DataPackError("the best-score pack has no \"HighScore\" entry");
    const auto* score = std::get_if<std::int32_t>(&*entry);
    if (score == nullptr) throw DataPackError("the best-score pack's \"HighScore\" entry is not an integer");
    return *score;
}
}  // namespace

bool SaveData::SaveHighScore() {
    try {
        // Another writer (a second tab, a run that could not read the store) may have kept a
        // higher best than the one in memory: the stored best never goes down.
        try {
            // With 300 in memory and 500 stored, HighScore becomes 500 and 500 is written back;
            // with 700 in memory, 700 is written. The field itself is raised, so the caller sees
            // the merged best afterwards.
            if (const auto stored = StoredBest(); stored && *stored > HighScore) HighScore = *stored;
        } catch (const std::exception&) {
            // An unreadable stored best is kept aside by LoadHighScore; the new one replaces it.
        }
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

namespace {
// "KEY:TEXT" under a store key: the text kept for that key only.
void SaveKeyed(const char* storeKey, const std::string& key, const std::string& text, const char* what) {
    try {
        // Each store key is a single slot, so saving under a new key replaces the text of the
        // previous one. Key 1200 with text abc is stored as "1200:abc".
        Store().SetString(storeKey, key + ":" + text);
        Store().Flush();
    } catch (const std::exception& e) {
        Log::Warning(Failed(what, e));
    }
}

std::optional<std::string> LoadKeyed(const char* storeKey, const std::string& key, const char* what) {
    try {
        const std::string stored = Store().GetString(storeKey, "");
        const std::string prefix = key + ":";
        // The colon is part of the comparison: key 12 looks for "12:" and so does not match
        // "120:abc". Position 0 limits rfind to the start of the text. An absent entry reads as ""
        // and cannot match, since the prefix holds at least the colon.
        if (stored.rfind(prefix, 0) != 0) return std::nullopt;
        return stored.substr(prefix.size());
    } catch (const std::exception& e) {
        Log::Warning(Failed(what, e));
        return std::nullopt;
    }
}

void SaveRecord(const char* storeKey, std::int32_t score, const std::string& record, const char* what) {
    // A record may hold any bytes; Base64 turns them into plain ASCII before they enter the text
    // store.
    SaveKeyed(storeKey, std::to_string(score), TextCodec::Base64Encode(std::vector<std::uint8_t>(record.begin(), record.end())), what);
}

std::string LoadRecord(const char* storeKey, std::int32_t score, const char* what) {
    const std::optional<std::string> text = LoadKeyed(storeKey, std::to_string(score), what);
    // A record kept for another score is a normal outcome and goes unlogged; LoadKeyed has already
    // logged any store failure.
    if (!text) return {};
    try {
        const std::vector<std::uint8_t> bytes = TextCodec::Base64Decode(*text);
        return std::string(bytes.begin(), bytes.end());
    } catch (const std::exception& e) {
        Log::Warning(Failed(what, e));
        return {};
    }
}
}  // namespace

// The score is what the record is found by later, so it must be the same number that
// LoadBestGameRecord will be asked for.
void SaveData::SaveBestGameRecord(std::int32_t score, const std::string& record) {
    SaveRecord(kBestRecordKey, score, record, "SaveData.SaveBestGameRecord : ");
}

std::string SaveData::LoadBestGameRecord(std::int32_t score) {
    return LoadRecord(kBestRecordKey, score, "SaveData.LoadBestGameRecord : ");
}

void SaveData::SaveBestGameNonce(std::int32_t score, const std::string& nonce) {
    SaveKeyed(kBestNonceKey, std::to_string(score), nonce, "SaveData.SaveBestGameNonce : ");
}

std::string SaveData::LoadBestGameNonce(std::int32_t score) {
    // No nonce, the nonce of another score and a store failure all come back as "".
    return LoadKeyed(kBestNonceKey, std::to_string(score), "SaveData.LoadBestGameNonce : ").value_or("");
}

std::int32_t SaveData::LoadDailyBest(const std::string& day) {
    const std::optional<std::string> text = LoadKeyed(kDailyBestKey, day, "SaveData.LoadDailyBest : ");
    std::int32_t score = 0;
    // Text without a leading number, a number beyond 32 bits and a negative one all give 0, the
    // same answer as for another day.
    if (!text || std::from_chars(text->data(), text->data() + text->size(), score).ec != std::errc() || score < 0) return 0;
    return score;
}

void SaveData::SaveDailyBest(const std::string& day, std::int32_t score) {
    // Written without a look at the stored score; a caller that wants to keep the higher one
    // compares with LoadDailyBest first.
    SaveKeyed(kDailyBestKey, day, std::to_string(score), "SaveData.SaveDailyBest : ");
}

void SaveData::SaveDailyGameRecord(std::int32_t score, const std::string& record) {
    SaveRecord(kDailyRecordKey, score, record, "SaveData.SaveDailyGameRecord : ");
}

std::string SaveData::LoadDailyGameRecord(std::int32_t score) {
    return LoadRecord(kDailyRecordKey, score, "SaveData.LoadDailyGameRecord : ");
}

bool SaveData::LoadHighScore() {
    try {
        // The packed best is the record: read whenever it is there, with or without its marker
        // (a marker deleted by hand would otherwise have the best read as 0 and written over).
        const bool marked = CheckSaveDataHeader(kHighScoreGroup);
        // Neither marker nor pack means nothing was saved yet: that is a success, and HighScore
        // stays as it is. A marker without its pack goes on and fails below.
        if (!marked && !Store().HasKey(kHighScoreDataKey)) return true;
        // Assigned only once decoding has succeeded, so a failure leaves the value in memory
        // untouched.
        if (const auto stored = StoredBest()) HighScore = *stored;
        else throw DataPackError("the best-score pack has no \"HighScore\" entry");
        return true;
    } catch (const std::exception& e) {
        Log::Warning(Failed("SaveData.LoadHiScore : ", e));
        // The best then counts as 0 and the next game over writes over the stored text: keep
        // that text where it can be recovered from first.
        try {
            // This has its own try because the store may fail again here, and that must not escape
            // a function that reports failure by returning false.
            if (Store().KeepUnreadable(kHighScoreDataKey, e.what()))
                Log::Warning(std::string("SaveData.LoadHiScore : the unreadable \"") + kHighScoreDataKey +
                             "\" was kept in the store's table \"unreadable\" before it is written over");
        } catch (const std::exception& keep) {
            Log::Warning(Failed("SaveData.LoadHiScore : could not keep the unreadable text ", keep));
        }
        return false;
    }
}

// The item name is itself the store key, so a name equal to one of the fixed keys would share that
// entry.
std::int32_t SaveData::LoadItemInfo(const std::string& itemName, std::int32_t initValue) {
    return LoadCount(itemName, initValue, "LoadMixItemInfo ");
}

void SaveData::SaveItemInfo(const std::string& itemName, std::int32_t itemAmount) {
    SaveCount(itemName, itemAmount, "Save " + itemName + " ");
}

std::int32_t SaveData::LoadHeartInfo() { return LoadCount(kHeartKey, kInitialHearts, "LoadHeartInfo "); }

void SaveData::SaveHeartInfo(std::int32_t heartAmount) { SaveCount(kHeartKey, heartAmount, "SaveHeartInfo "); }

LocalDateTime SaveData::LoadAppQuitTime() {
    // Taken once, before the try, so that both the nothing-stored and the failure path can return
    // it.
    const LocalDateTime now = LocalDateTime::Now();
    try {
        if (!Store().HasKey(kQuitTimeKey)) return now;
        const std::string text = StoredString(kQuitTimeKey);
        // Reads as 0 when only the quit time is stored. It is set before the quit time is parsed,
        // so it is restored even if that text proves unreadable.
        HeartRechargeManager::m_RechargeRemainTime = StoredInt(kRechargeKey);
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
        // The packed time needs 64 bits while the integers read back here are 32-bit, so it is
        // kept as text. ParseInt64 reads it back even under another culture's minus sign.
        Store().SetString(kQuitTimeKey, Culture::Current().FormatInteger(now.ToPacked()));
        Store().SetInt(kRechargeKey, rechargeRemainTime);
        Store().Flush();
    } catch (const std::exception& e) {
        Log::Error(Failed("SaveAppQuitTime ", e));
    }
}

// Without init the fields in memory keep their values. The sound settings keep theirs in both
// cases, so a later SaveOption writes them into the emptied store.
void SaveData::DeleteAndInit(bool init) {
    Store().DeleteAll();
    Store().Flush();
    if (init) {
        Log::Info("SaveData.DeleteAndInit : Init");
        SaveDate = "(non)";
        HighScore = 0;
    }
}
