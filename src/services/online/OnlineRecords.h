#pragma once
// What the online leaderboard keeps in the game's own preference store: the device's key,
// the player the service registered, whether the board's control was ever used, and the
// scores not yet sent. The key's secret part is under "LeaderboardDeviceKey", never shown by
// the prefs command nor written to the log. Every save flushes; a store that fails is said in the log and
// the record stays as it is in memory for the run.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct QueuedScore {
    std::string submitId;  // 1-64 of [A-Za-z0-9_-]: the service counts one score per id
    std::int64_t score = 0;
    std::string board = "main";
    std::string nonce;  // the nonce the game was dealt from; empty for a game dealt on the device
    bool operator==(const QueuedScore&) const = default;
};

namespace OnlineRecords {

inline constexpr const char* kSecretKey = "LeaderboardDeviceKey";

struct DeviceKey {
    std::string secret;     // raw bytes
    std::string publicKey;  // raw bytes
};
std::optional<DeviceKey> LoadKey();
void SaveKey(const DeviceKey& key);

struct Player {
    std::string id;  // empty: not registered yet
    std::string name;
};
Player LoadPlayer();
void SavePlayer(const Player& player);

bool LoadBoardUsed();
void SaveBoardUsed();

// Rows that cannot be read are dropped, said in the log.
std::vector<QueuedScore> LoadQueue();
void SaveQueue(const std::vector<QueuedScore>& queue);

// The stored text of a queue, and back: "id:score;id:score".
std::string QueueText(const std::vector<QueuedScore>& queue);
std::vector<QueuedScore> ParseQueue(const std::string& text, int& dropped);
bool ValidSubmitId(const std::string& id);

}  // namespace OnlineRecords
