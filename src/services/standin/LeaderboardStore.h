#pragma once
// The local stand-in's leaderboards: one row per board and player holding the player's best,
// in the table "leaderboard" of DIR/leaderboard.db (DIR/leaderboard.store on the web), or in
// memory. The file is opened, checked, recovered and written through the
// store-file layer, as the preference store's is. Failures that leave nothing to do throw
// LeaderboardError.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/StoreFile.h"

class LeaderboardError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LeaderboardEntry {
    std::string playerId;
    std::string playerName;
    std::int64_t score = 0;
};

class LeaderboardStore {
public:
#if defined(__EMSCRIPTEN__)
    static constexpr const char* kFileName = "leaderboard.store";
#else
    static constexpr const char* kFileName = "leaderboard.db";
#endif

    static std::unique_ptr<LeaderboardStore> InMemory();
    // The game's: creates the file and its table when missing; a folder it may not write is read.
    static std::unique_ptr<LeaderboardStore> OpenFolder(const std::filesystem::path& dataDir);
    // For reading only; null when the folder holds no leaderboard file yet. Changes nothing: a
    // file that cannot be used throws LeaderboardError with the reason.
    static std::unique_ptr<LeaderboardStore> OpenFolderForReading(const std::filesystem::path& dataDir);

    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // Keeps the higher of the stored best and this score; the name follows the latest report.
    // False when the store's file cannot be written this run (the store file has said why).
    bool Submit(const std::string& board, const std::string& playerId, const std::string& playerName, std::int64_t score);
    // Best first; equal scores in the order of the player ids.
    std::vector<LeaderboardEntry> Entries(const std::string& board) const;
    // Every board with at least one score, sorted.
    std::vector<std::string> Boards() const;

private:
    explicit LeaderboardStore(storage::StoreFile file);
    void Write(storage::RowWriter& rows, const std::pair<std::string, std::string>& key) const;

    storage::StoreFile file_;
    // Every row, as read at open and written since: (board, player) -> (name, best).
    std::map<std::pair<std::string, std::string>, std::pair<std::string, std::int64_t>> rows_;
    std::set<std::pair<std::string, std::string>> unsaved_;  // rows changed since the last write that reached the file
};

// The table as text lines, the same on the leaderboard screen and in "match3 leaderboard":
// rank, name and score; with markLocal, the local player's row ends with " *" (the screen
// shows that row in gold instead). Names are cut to 16 characters on character boundaries,
// with control characters and broken bytes shown escaped.
std::vector<std::string> LeaderboardLines(const std::vector<LeaderboardEntry>& entries, const std::string& localPlayerId,
                                          bool markLocal = true);

// The name as it is shown: at most 16 columns (padded with spaces), each character whole,
// control characters and bytes that are not UTF-8 as \xNN, so that a name can neither move
// the cursor nor break the line.
std::string ShownName(const std::string& name);
