#pragma once
// The local stand-in's leaderboards: one row per board and player holding the player's best,
// in the table "leaderboard" of DIR/leaderboard.db (or of a database in memory). Every value
// is bound as a parameter. Failures throw LeaderboardError with SQLite's message.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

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
    static constexpr const char* kFileName = "leaderboard.db";

    static std::unique_ptr<LeaderboardStore> InMemory();
    // Creates the file and its table when missing.
    static std::unique_ptr<LeaderboardStore> OpenFolder(const std::filesystem::path& dataDir);
    // For reading only; null when the folder holds no leaderboard file yet.
    static std::unique_ptr<LeaderboardStore> OpenFolderForReading(const std::filesystem::path& dataDir);

    ~LeaderboardStore();
    LeaderboardStore(const LeaderboardStore&) = delete;
    LeaderboardStore& operator=(const LeaderboardStore&) = delete;

    // Keeps the higher of the stored best and this score; the name follows the latest report.
    void Submit(const std::string& board, const std::string& playerId, const std::string& playerName, std::int64_t score);
    // Best first; equal scores in the order of the player ids.
    std::vector<LeaderboardEntry> Entries(const std::string& board);
    // Every board with at least one score, sorted.
    std::vector<std::string> Boards();

private:
    LeaderboardStore(sqlite3* db, bool readOnly);
    static std::unique_ptr<LeaderboardStore> Open(const std::string& path, int flags, bool readOnly);
    sqlite3* db_;
};

// The table as text lines, the same on the leaderboard screen and in "match3 leaderboard":
// rank, name and score; with markLocal, the local player's row ends with " *" (the screen
// shows that row in gold instead).
std::vector<std::string> LeaderboardLines(const std::vector<LeaderboardEntry>& entries, const std::string& localPlayerId,
                                          bool markLocal = true);
