#pragma once
// Turns fuzz input into the contents of a preference store: any keys (mostly the ones the game
// reads), any kinds and any values, either through an in-memory store or written straight into
// a prefs.db file with one of several table layouts, the way a damaged or foreign file might
// hold them.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/prefs/PreferenceStore.h"
#include "persistence/Culture.h"
#include "persistence/TextCodec.h"

namespace fuzzsupport {

inline constexpr const char* kGameKeys[] = {"SaveDataDate", "QV_Option",   "MusicOnOff", "SFXOnOff",   "QV_HighScore",
                                            "HiScoreData",  "HeartAmount", "AppQuitTime", "RechargeRemainTime", "ShuffleItem"};

inline std::string RowKey(FuzzedDataProvider& in) {
    const auto pick = in.ConsumeIntegral<std::uint8_t>();
    if (pick < 2 * std::size(kGameKeys)) return kGameKeys[pick % std::size(kGameKeys)];
    return in.ConsumeRandomLengthString(16);
}

// A text value, often in one of the forms the game stores so the readers get past their first
// check: Base64 of UTF-16 (a data pack) or the decimal text of a packed date-time.
inline std::string RowText(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            std::string text = in.ConsumeRandomLengthString(64);
            try {
                return TextCodec::Base64Encode(TextCodec::Utf8ToUtf16LE(text));
            } catch (const DataPackError&) {
                return text;
            }
        }
        case 1: return Culture::Current().FormatInteger(in.ConsumeIntegral<std::int64_t>());
        default: return in.ConsumeRandomLengthString(64);
    }
}

inline void FillMemoryStore(FuzzedDataProvider& in, PreferenceStore& store) {
    const int rows = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < rows && in.remaining_bytes() > 0; ++i) {
        const std::string key = RowKey(in);
        if (in.ConsumeBool()) store.SetInt(key, in.ConsumeIntegral<std::int32_t>());
        else store.SetString(key, RowText(in));
    }
}

// Layouts a prefs.db may hold: ours, ours without the checks, and one with no key at all.
inline constexpr const char* kLayouts[] = {
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN ('int','string')), value NOT NULL)",
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, type, value)",
    "CREATE TABLE prefs(key, type, value)",
};

// Writes rows of any type and value kind straight into DIR/prefs.db (an existing one is replaced).
inline void WriteStoreFile(FuzzedDataProvider& in, const std::filesystem::path& dir) {
    // Damaged files the store moved aside last time go too, or they would pile up.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
    sqlite3* db = nullptr;
    if (sqlite3_open((dir / "prefs.db").c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_exec(db, kLayouts[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kLayouts) - 1)], nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO prefs(key, type, value) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
    const int rows = in.ConsumeIntegralInRange(0, 12);
    for (int i = 0; i < rows && in.remaining_bytes() > 0; ++i) {
        const std::string key = RowKey(in);
        sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        const auto type = in.ConsumeIntegralInRange(0, 3);
        const std::string typeText = type == 0 ? "int" : type == 1 ? "string" : type == 2 ? "" : in.ConsumeRandomLengthString(8);
        sqlite3_bind_text(insert, 2, typeText.data(), static_cast<int>(typeText.size()), SQLITE_TRANSIENT);
        switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: sqlite3_bind_int64(insert, 3, in.ConsumeIntegral<std::int64_t>()); break;
            case 1: sqlite3_bind_double(insert, 3, in.ConsumeFloatingPoint<double>()); break;
            case 2: {
                const std::string text = RowText(in);
                sqlite3_bind_text(insert, 3, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
            case 3: {
                const std::string blob = in.ConsumeRandomLengthString(16);
                sqlite3_bind_blob(insert, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
                break;
            }
            default: sqlite3_bind_null(insert, 3); break;
        }
        sqlite3_step(insert);  // a row the layout refuses is simply not there
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// A folder of this process's own on a memory file system, so file rows cost little.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::filesystem::path dir = base / ("match3-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return folder;
}

}  // namespace fuzzsupport
