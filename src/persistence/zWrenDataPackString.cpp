/*
 * Keeps named values in order and turns them into one comma-separated line and back. Every value
 * passes through a text and a one-letter tag: EncodeDataPackString gets both from ValueText, and
 * DecodeDataPackString picks the parser by the tag and stores the result through Add. The vector
 * holds the entries in the order they were first added, and the map holds each key's place in it,
 * so the two must change together. The store functions stand apart from the list and only wrap a
 * text for keeping in the preferences.
 */
#include "persistence/zWrenDataPackString.h"

#include <cctype>

#include "engine/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "persistence/Culture.h"

namespace {
// A comma inside a field would split it, so a culture that writes decimals with a comma has its
// floats packed with a point instead (and read back the same way).
Culture PackCulture() {
    // Works on a copy, so the current culture itself is untouched. The group separator goes too,
    // because such a culture may group with a point, which would then read as the decimal one.
    Culture culture = Culture::Current();
    if (culture.decimalSeparator.find(',') != std::string::npos) {
        culture.decimalSeparator = ".";
        culture.groupSeparator.clear();
    }
    return culture;
}

// Blanks around the word and its letter case are ignored, so the "True" that ValueText writes is
// read back. Only the text is lowered, so the words compared with must be given in lower case.
std::optional<bool> ParseBool(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    auto same = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
        return true;
    };
    if (same("true")) return true;
    if (same("false")) return false;
    return std::nullopt;
}

// Keeps empty fields: "WDPS,A,1,i" gives four and "A,," gives three. Even an empty text gives one
// empty field, which is why the decoder may read fields[0] without a check.
std::vector<std::string> SplitAtCommas(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

std::string OtherText(const DataPackValue& value) {
    if (const auto* other = std::get_if<DataPackOther>(&value)) return other->text;
    return "";
}

// Never returns, so the decoder may use a parsed value right after its check.
[[noreturn]] void BadValue(const std::string& key, const std::string& text, const char* kind) {
    throw DataPackError("data pack value \"" + text + "\" of \"" + key + "\" is not " + kind);
}
}  // namespace

void zWrenDataPackString::Clear() {
    // Both go together; an index left behind would point past the end of the emptied list.
    dataList.clear();
    index_.clear();
}

void zWrenDataPackString::Add(const std::string& key, DataPackValue obj) {
    // The value is replaced where it stands, so the encoded order does not change when a key is
    // set again.
    if (auto it = index_.find(key); it != index_.end()) {
        dataList[it->second].second = std::move(obj);
        return;
    }
    // The size before the append is the place the new entry is about to take. No entry is ever
    // removed singly, so the places kept here stay right until Clear.
    index_.emplace(key, dataList.size());
    dataList.emplace_back(key, std::move(obj));
}

void zWrenDataPackString::SetData(const std::string& key, DataPackValue val) {
    // The value is stored all the same: GetData returns it, and the encoder leaves it out. The
    // check has to come before the move empties val.
    if (!ValueText(val)) Log::Error("[WrenSaveLib] SetData Syntax Error");
    Add(key, std::move(val));
}

std::optional<DataPackValue> zWrenDataPackString::GetData(const std::string& key) const {
    auto it = index_.find(key);
    // No value at all means the key is unknown; a key stored with "no value" gives an optional
    // that holds std::monostate.
    if (it == index_.end()) return std::nullopt;
    return dataList[it->second].second;
}

std::optional<std::pair<std::string, char>> zWrenDataPackString::ValueText(const DataPackValue& value) {
    if (const auto* b = std::get_if<bool>(&value)) return std::pair<std::string, char>(*b ? "True" : "False", 'b');
    // Integers follow the current culture as it is, and the decoder parses them with the current
    // culture too, so both sides must change together.
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::pair(Culture::Current().FormatInteger(*i), 'i');
    if (const auto* f = std::get_if<float>(&value)) return std::pair(PackCulture().FormatFloat(*f), 'f');
    if (const auto* s = std::get_if<std::string>(&value)) return std::pair(*s, 's');
    return std::nullopt;
}

std::string zWrenDataPackString::EncodeDataPackString() const {
    // An empty list is written as the opening word alone, which the decoder accepts and adds
    // nothing for.
    std::string text = WDPSTRING_ID;
    for (const auto& [key, value] : dataList) {
        auto written = ValueText(value);
        if (!written) {
            // Such an entry is left out of the text; the line says which one.
            Log::Error("[WrenSaveLib] EncodeDataPackString Syntax Error " + key + "," + OtherText(value));
            continue;
        }
        // Three fields an entry, in the order the decoder steps through them.
        text += "," + key + "," + written->first + "," + written->second;
    }
    if (DebugLog) Log::Info("[WrenSaveLib] " + text);
    return text;
}

bool zWrenDataPackString::DecodeDataPackString(const std::string& val) {
    const std::vector<std::string> fields = SplitAtCommas(val);
    if (DebugLog) Log::Info("data " + std::to_string(fields.size()));
    if (fields[0] != WDPSTRING_ID) return false;
    // The list is not cleared first: new keys join it and known ones are overwritten. Field 0 is
    // the opening word, so entries start at 1, 4, 7 and so on. A comma at the end of the line
    // makes one more empty field, which is refused as an entry without value and tag.
    for (std::size_t i = 1; i < fields.size(); i += 3) {
        const std::string& key = fields[i];
        if (i + 2 >= fields.size())
            throw DataPackError("data pack entry \"" + key + "\" at field " + std::to_string(i) + " has no value and tag after it");
        const std::string& text = fields[i + 1];
        const std::string& tag = fields[i + 2];
        if (tag.empty()) throw DataPackError("data pack entry \"" + key + "\" has an empty tag");
        // Only the first character of the tag counts.
        switch (tag[0]) {
            case 'b': {
                auto v = ParseBool(text);
                if (!v) BadValue(key, text, "True or False");
                Add(key, *v);
                break;
            }
            case 'i': {
                auto v = Culture::Current().ParseInt32(text);
                if (!v) BadValue(key, text, "a 32-bit integer");
                Add(key, *v);
                break;
            }
            case 'f': {
                auto v = PackCulture().ParseFloat(text);
                if (!v) BadValue(key, text, "a number");
                Add(key, *v);
                break;
            }
            case 's': Add(key, text); break;
            default: break;  // a kind this build does not know: skipped, the rest still read
        }
    }
    return true;
}

void zWrenDataPackString::PrefsSetStringUTF8(PreferenceStore& store, const std::string& key, const std::string& val) {
    // Base64 leaves plain ASCII for the store, whatever the text holds: "A" becomes the bytes 41
    // 00 and is kept as "QQA=".
    store.SetString(key, TextCodec::Base64Encode(TextCodec::Utf8ToUtf16LE(val)));
}

std::string zWrenDataPackString::PrefsGetStringUTF8(PreferenceStore& store, const std::string& key) {
    return TextCodec::Utf16LEToUtf8(TextCodec::Base64Decode(store.GetString(key, "")));
}

void zWrenDataPackString::PrefsSetStringUTF8(const std::string& key, const std::string& val) {
    PrefsSetStringUTF8(Preferences::Active(), key, val);
}

std::string zWrenDataPackString::PrefsGetStringUTF8(const std::string& key) { return PrefsGetStringUTF8(Preferences::Active(), key); }
