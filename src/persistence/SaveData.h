#pragma once
// Every stored record and setting goes through here. The records live in class-wide fields so
// they outlive scene changes. Loads and saves never throw: a failure of the store or of the
// stored text is logged as one line and the operation returns its failure value.
#include <cstdint>
#include <string>

#include "engine/time/LocalDateTime.h"

class SaveData {
public:
    SaveData() = delete;

    // Stored keys; earlier builds wrote these, so they never change.
    static constexpr const char* kDateKey = "SaveDataDate";
    static constexpr const char* kOptionGroup = "QV_Option";
    static constexpr const char* kMusicKey = "MusicOnOff";
    static constexpr const char* kSfxKey = "SFXOnOff";
    static constexpr const char* kHighScoreGroup = "QV_HighScore";
    static constexpr const char* kHighScoreDataKey = "HiScoreData";
    static constexpr const char* kHighScoreEntry = "HighScore";
    static constexpr const char* kHeartKey = "HeartAmount";
    static constexpr const char* kQuitTimeKey = "AppQuitTime";
    static constexpr const char* kRechargeKey = "RechargeRemainTime";
    static constexpr std::int32_t kInitialHearts = 5;
    // The record of the game that set the best score: "SCORE:BASE64".
    static constexpr const char* kBestRecordKey = "HiScoreGameRecord";
    // The nonce the service dealt that game with, when it did: "SCORE:NONCE".
    static constexpr const char* kBestNonceKey = "HiScoreGameNonce";
    // The daily deal's best of its day ("YYYY-MM-DD:SCORE") and that game's record, kept apart
    // from the ordinary best.
    static constexpr const char* kDailyBestKey = "DailyBest";
    static constexpr const char* kDailyRecordKey = "DailyGameRecord";

    static inline std::string SaveDate = "(non)";
    static inline std::int32_t HighScore = 0;
    static inline std::string MusicOnOff = "ON";
    static inline std::string SFXOnOff = "ON";

    // Stamps the date and marks the group as saved; no flush (its group's writes follow).
    static void SaveDataHeader(const std::string& dataGroupName);
    // Whether the group was ever saved; if so, SaveDate takes the stored date ("" if none).
    static bool CheckSaveDataHeader(const std::string& dataGroupName);

    static bool LoadOption();
    static bool SaveOption();
    static bool SaveHighScore();
    static bool LoadHighScore();

    // Never below 0; initValue when nothing is stored, 0 after a failure.
    // The record of the game that reached score, kept for the leaderboard to send with it.
    static void SaveBestGameRecord(std::int32_t score, const std::string& record);
    // The kept record when it is the one of a game that reached score; empty otherwise.
    static std::string LoadBestGameRecord(std::int32_t score);
    // The nonce of the game that reached score ("" when it was dealt on the device).
    static void SaveBestGameNonce(std::int32_t score, const std::string& nonce);
    static std::string LoadBestGameNonce(std::int32_t score);
    // 0 when the day kept is another.
    static std::int32_t LoadDailyBest(const std::string& day);
    static void SaveDailyBest(const std::string& day, std::int32_t score);
    static void SaveDailyGameRecord(std::int32_t score, const std::string& record);
    static std::string LoadDailyGameRecord(std::int32_t score);
    static std::int32_t LoadItemInfo(const std::string& itemName, std::int32_t initValue);
    static void SaveItemInfo(const std::string& itemName, std::int32_t itemAmount);
    static std::int32_t LoadHeartInfo();
    static void SaveHeartInfo(std::int32_t heartAmount);

    // The stored quit time in the device's current zone, or now when none is stored or it
    // cannot be read; also restores HeartRechargeManager::m_RechargeRemainTime when stored.
    static LocalDateTime LoadAppQuitTime();
    static void SaveAppQuitTime(std::int32_t rechargeRemainTime);

    // Erases every stored key (and flushes); with init, also resets SaveDate and HighScore.
    // Store failures reach the caller.
    static void DeleteAndInit(bool init);
};
