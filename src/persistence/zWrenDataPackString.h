#pragma once
// The data pack: an ordered list of named values written as one comma-separated line that opens
// with "WDPS", e.g. "WDPS,HighScore,1234,i". The best score is kept in this form, so the text
// must stay exactly as earlier builds wrote it.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "persistence/TextCodec.h"

class PreferenceStore;

// A value the format cannot hold, with the text the error line shows for it.
struct DataPackOther {
    std::string text;
    friend bool operator==(const DataPackOther&, const DataPackOther&) = default;
};

// std::monostate is "no value".
using DataPackValue = std::variant<std::monostate, bool, std::int32_t, float, std::string, DataPackOther>;

class zWrenDataPackString {
public:
    static constexpr const char* WDPSTRING_ID = "WDPS";

    bool DebugLog = false;

    void Clear();
    // Sets the value of key, appending the key when it is new; a known key keeps its place.
    void Add(const std::string& key, DataPackValue obj);
    void Add(const std::string& key, const char* text) { Add(key, DataPackValue(std::string(text))); }
    // As Add, after an error line when the value is none or of a kind the format cannot hold.
    void SetData(const std::string& key, DataPackValue val);
    std::optional<DataPackValue> GetData(const std::string& key) const;
    const std::vector<std::pair<std::string, DataPackValue>>& Entries() const { return dataList; }

    std::string EncodeDataPackString() const;
    // Adds the entries of a packed text. False (and nothing added) when the text does not open
    // with "WDPS". Throws DataPackError on a malformed entry, keeping the entries before it.
    bool DecodeDataPackString(const std::string& val);

    // Keep a text in the store as Base64 of its UTF-16LE bytes. Neither flushes. The read gives
    // "" for a missing key and throws DataPackError for stored text that does not decode.
    static void PrefsSetStringUTF8(const std::string& key, const std::string& val);
    static std::string PrefsGetStringUTF8(const std::string& key);
    static void PrefsSetStringUTF8(PreferenceStore& store, const std::string& key, const std::string& val);
    static std::string PrefsGetStringUTF8(PreferenceStore& store, const std::string& key);

    // The text a value is written as, and its one-letter tag; nullopt for none and other values.
    static std::optional<std::pair<std::string, char>> ValueText(const DataPackValue& value);

private:
    std::vector<std::pair<std::string, DataPackValue>> dataList;
    std::unordered_map<std::string, std::size_t> index_;
};
