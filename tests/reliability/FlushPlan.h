#pragma once
// The values a store holds after flush number n of the crash test's writer: the game's own
// records (so SaveData can be asked to start on the result) plus one new large key per flush,
// so the file keeps growing and its journal is folded back into it now and then. Every value
// names its flush, so a store holding parts of two flushes cannot pass for either.
#include <cstdint>
#include <map>
#include <string>

#include "engine/prefs/PreferenceStore.h"
#include "persistence/Culture.h"
#include "persistence/SaveData.h"
#include "persistence/zWrenDataPackString.h"

namespace flushplan {

inline constexpr const char* kSequenceKey = "FlushNumber";
inline constexpr const char* kItemKey = "ShuffleItem";
// 2024-01-01 00:00:00 UTC as UTC ticks; flush n quit n seconds later.
inline constexpr std::int64_t kFirstQuitTicks = 638'396'640'000'000'000;

inline std::int32_t BestScore(int n) { return n * 10; }
inline std::int32_t Hearts(int n) { return n % 6; }
inline std::int32_t Recharge(int n) { return n % 300; }
inline std::string Music(int n) { return n % 2 == 0 ? "ON" : "OFF"; }
inline std::string Sfx(int n) { return n % 3 == 0 ? "OFF" : "ON"; }
inline std::int64_t QuitTicks(int n) { return kFirstQuitTicks + std::int64_t{n} * 10'000'000; }

inline std::string GrowKey(int k) { return "Grow" + std::to_string(k); }
inline std::string GrowValue(int k) {
    const std::string stamp = std::to_string(k) + ";";
    std::string value;
    while (value.size() < 2000) value += stamp;
    return value;
}

inline std::string PackedBest(int n) {
    zWrenDataPackString pack;
    pack.Add(SaveData::kHighScoreEntry, BestScore(n));
    return TextCodec::Base64Encode(TextCodec::Utf8ToUtf16LE(pack.EncodeDataPackString()));
}

// The game's records as flush n leaves them, without the growing keys.
inline std::map<std::string, PreferenceStore::Value> Records(int n) {
    std::map<std::string, PreferenceStore::Value> values;
    values[kSequenceKey] = n;
    values[SaveData::kDateKey] = "flush " + std::to_string(n);
    values[SaveData::kOptionGroup] = "on";
    values[SaveData::kMusicKey] = Music(n);
    values[SaveData::kSfxKey] = Sfx(n);
    values[SaveData::kHighScoreGroup] = "on";
    values[SaveData::kHighScoreDataKey] = PackedBest(n);
    values[SaveData::kHeartKey] = Hearts(n);
    values[kItemKey] = n;
    // The packed form of a local time: bit 63 set over the UTC ticks; "-" reads in every culture.
    const auto packed = static_cast<std::int64_t>(static_cast<std::uint64_t>(QuitTicks(n)) | (std::uint64_t{1} << 63));
    values[SaveData::kQuitTimeKey] = Culture::Invariant().FormatInteger(packed);
    values[SaveData::kRechargeKey] = Recharge(n);
    return values;
}

// Everything the store holds once flush n is in (n = 0: nothing has been flushed yet).
inline std::map<std::string, PreferenceStore::Value> Expected(int n) {
    if (n == 0) return {};
    auto values = Records(n);
    for (int k = 1; k <= n; ++k) values[GrowKey(k)] = GrowValue(k);
    return values;
}

// Puts flush n's changes into the store, unflushed: the records and one new growing key.
inline void Write(PreferenceStore& store, int n) {
    auto values = Records(n);
    values[GrowKey(n)] = GrowValue(n);
    for (const auto& [key, value] : values) {
        if (const auto* number = std::get_if<std::int32_t>(&value)) store.SetInt(key, *number);
        else store.SetString(key, std::get<std::string>(value));
    }
}

}  // namespace flushplan
