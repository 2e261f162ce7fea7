/*
 * Maps the leaderboard's records to strings and numbers in the active preference store and back.
 * Every load and save looks the store up afresh and catches what it throws: a load then gives back
 * its empty value, a save only logs. So callers get no error, and an empty result may mean either
 * nothing stored or a failing store. The queue goes through a text form of its own, whose reader
 * checks each row before letting it in.
 */
#include "services/online/OnlineRecords.h"

#include <cctype>
#include <charconv>
#include <exception>
#include <vector>

#include "engine/Log.h"
#include "engine/prefs/PreferenceStore.h"
#include "persistence/TextCodec.h"

namespace OnlineRecords {
namespace {
constexpr const char* kPublicKey = "LeaderboardPublicKey";
constexpr const char* kPlayerId = "LeaderboardPlayerId";
constexpr const char* kPlayerName = "LeaderboardPlayerName";
constexpr const char* kBoardUsed = "LeaderboardUsed";
constexpr const char* kQueue = "LeaderboardQueue";

// Key bytes are raw and may be zero or no valid text, so they are stored as Base64.
std::string Encode(const std::string& raw) { return TextCodec::Base64Encode({raw.begin(), raw.end()}); }
std::string Decode(const std::string& text) {
    auto bytes = TextCodec::Base64Decode(text);
    return {bytes.begin(), bytes.end()};
}

void Warn(const char* what, const std::exception& e) { Log::Warning(std::string(what) + " Failed (" + e.what() + ")"); }

// The store is looked up inside the try, so a failure there is caught like one in the write. A
// write that throws skips the flush.
template <class Write>
void Save(const char* what, Write write) {
    try {
        PreferenceStore& store = Preferences::Active();
        write(store);
        store.Flush();
    } catch (const std::exception& e) {
        Warn(what, e);
    }
}
}  // namespace

std::optional<DeviceKey> LoadKey() {
    try {
        PreferenceStore& store = Preferences::Active();
        // Half a key pair is of no use, so one missing part counts as no key at all.
        if (!store.HasKey(kSecretKey) || !store.HasKey(kPublicKey)) return std::nullopt;
        DeviceKey key{Decode(store.GetString(kSecretKey)), Decode(store.GetString(kPublicKey))};
        // Damaged text can still decode, only to another length; both parts must come to exactly
        // 32 bytes.
        if (key.secret.size() != 32 || key.publicKey.size() != 32) {
            Log::Warning("Leaderboard: the stored device key is damaged; a new one will be made");
            return std::nullopt;
        }
        return key;
    } catch (const std::exception& e) {
        // Never the value: the reason alone.
        Warn("Leaderboard LoadKey", e);
        return std::nullopt;
    }
}

void SaveKey(const DeviceKey& key) {
    Save("Leaderboard SaveKey", [&](PreferenceStore& store) {
        store.SetString(kSecretKey, Encode(key.secret));
        store.SetString(kPublicKey, Encode(key.publicKey));
    });
}

Player LoadPlayer() {
    try {
        PreferenceStore& store = Preferences::Active();
        return {store.GetString(kPlayerId), store.GetString(kPlayerName)};
    } catch (const std::exception& e) {
        Warn("Leaderboard LoadPlayer", e);
        return {};
    }
}

void SavePlayer(const Player& player) {
    Save("Leaderboard SavePlayer", [&](PreferenceStore& store) {
        store.SetString(kPlayerId, player.id);
        store.SetString(kPlayerName, player.name);
    });
}

bool LoadBoardUsed() {
    try {
        // A store that throws reads as a board never used.
        return Preferences::Active().GetInt(kBoardUsed) != 0;
    } catch (const std::exception& e) {
        Warn("Leaderboard LoadBoardUsed", e);
        return false;
    }
}

void SaveBoardUsed() {
    Save("Leaderboard SaveBoardUsed", [](PreferenceStore& store) { store.SetInt(kBoardUsed, 1); });
}

std::vector<QueuedScore> LoadQueue() {
    try {
        int dropped = 0;
        auto queue = ParseQueue(Preferences::Active().GetString(kQueue), dropped);
        // Only the count is logged. The stored text is not rewritten here, so the bad rows stay in
        // the store until the next SaveQueue.
        if (dropped > 0) Log::Warning("Leaderboard: " + std::to_string(dropped) + " unreadable queued score(s) dropped");
        return queue;
    } catch (const std::exception& e) {
        Warn("Leaderboard LoadQueue", e);
        return {};
    }
}

void SaveQueue(const std::vector<QueuedScore>& queue) {
    Save("Leaderboard SaveQueue", [&](PreferenceStore& store) {
        if (queue.empty())
            store.DeleteKey(kQueue);
        else
            store.SetString(kQueue, QueueText(queue));
    });
}

bool ValidSubmitId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // Neither ':' nor ';' passes, so a valid id cannot break up a queue row. The unsigned char
    // matters: isalnum is undefined for negative values.
    for (unsigned char c : id)
        if (!(std::isalnum(c) || c == '_' || c == '-')) return false;
    return true;
}

std::string QueueText(const std::vector<QueuedScore>& queue) {
    std::string text;
    for (const QueuedScore& q : queue) {
        if (!text.empty()) text += ';';
        text += q.submitId + ":" + std::to_string(q.score);
        // A main-board score without a nonce keeps the short row. Two scores may give
        // "a1:500;a2:700:daily:n9".
        if (q.board != "main" || !q.nonce.empty()) text += ":" + q.board + ":" + q.nonce;
    }
    return text;
}

std::vector<QueuedScore> ParseQueue(const std::string& text, int& dropped) {
    std::vector<QueuedScore> queue;
    dropped = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(';', at);
        // The last row has no ';' and runs to the end of the text. A trailing ';' adds no row, but
        // an empty row between two counts as dropped.
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = row.find(':');
        QueuedScore q;
        bool good = colon != std::string::npos;
        if (good) {
            q.submitId = row.substr(0, colon);
            std::size_t scoreEnd = row.find(':', colon + 1);
            if (scoreEnd == std::string::npos) scoreEnd = row.size();
            const char* first = row.data() + colon + 1;
            const char* last = row.data() + scoreEnd;
            auto [stop, ec] = std::from_chars(first, last, q.score);
            // The number must fill its whole field: "12x" stops early, an overflow sets ec, and an
            // empty or negative score is refused.
            good = ValidSubmitId(q.submitId) && ec == std::errc() && stop == last && first != last && q.score >= 0;
            if (good && scoreEnd < row.size()) {
                const std::string deal = row.substr(scoreEnd + 1);
                const std::size_t split = deal.find(':');
                // The long form needs its last colon even with no nonce: "a2:700:daily:" is kept,
                // "a2:700:daily" is dropped.
                good = split != std::string::npos;
                if (good) {
                    q.board = deal.substr(0, split);
                    q.nonce = deal.substr(split + 1);
                    good = (q.board == "main" || q.board == "daily") && (q.nonce.empty() || ValidSubmitId(q.nonce));
                }
            }
        }
        if (good)
            queue.push_back(q);
        else
            ++dropped;
    }
    return queue;
}

}  // namespace OnlineRecords
