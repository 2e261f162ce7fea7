#include "services/standin/LeaderboardStore.h"

#include <sqlite3.h>

#include <cstdio>

namespace {
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail("prepare");
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, const std::string& text) {
        if (sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) Fail("bind");
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail("bind");
        return *this;
    }
    // True while there is a row to read.
    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc != SQLITE_DONE) Fail("step");
        return false;
    }
    std::string Text(int column) const {
        const auto* text = sqlite3_column_text(stmt_, column);
        return text ? reinterpret_cast<const char*>(text) : "";
    }
    std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }

private:
    [[noreturn]] void Fail(const char* what) const { throw LeaderboardError(std::string("leaderboard ") + what + ": " + sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS leaderboard ("
    " board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
    " PRIMARY KEY (board, player))";
}  // namespace

LeaderboardStore::LeaderboardStore(sqlite3* db, bool readOnly) : db_(db) {
    sqlite3_busy_timeout(db_, 2000);
    if (!readOnly) {
        Statement schema(db_, kSchema);
        schema.Step();
    }
}

LeaderboardStore::~LeaderboardStore() { sqlite3_close(db_); }

std::unique_ptr<LeaderboardStore> LeaderboardStore::Open(const std::string& path, int flags, bool readOnly) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw LeaderboardError("cannot open " + path + ": " + message);
    }
    return std::unique_ptr<LeaderboardStore>(new LeaderboardStore(db, readOnly));
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::InMemory() {
    return Open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false);
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::OpenFolder(const std::filesystem::path& dataDir) {
    return Open((dataDir / kFileName).string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, false);
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::OpenFolderForReading(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kFileName;
    if (!std::filesystem::exists(file)) return nullptr;
    auto store = Open(file.string(), SQLITE_OPEN_READONLY, true);
    // A file without the table (made by something else) reads as empty, not as an error.
    Statement check(store->db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'leaderboard'");
    if (!check.Step() || check.Int(0) == 0) return nullptr;
    return store;
}

void LeaderboardStore::Submit(const std::string& board, const std::string& playerId, const std::string& playerName,
                              std::int64_t score) {
    Statement upsert(db_,
                     "INSERT INTO leaderboard (board, player, name, score) VALUES (?1, ?2, ?3, ?4)"
                     " ON CONFLICT (board, player) DO UPDATE SET name = excluded.name,"
                     " score = max(score, excluded.score)");
    upsert.Bind(1, board).Bind(2, playerId).Bind(3, playerName).Bind(4, score);
    upsert.Step();
}

std::vector<LeaderboardEntry> LeaderboardStore::Entries(const std::string& board) {
    Statement query(db_, "SELECT player, name, score FROM leaderboard WHERE board = ?1 ORDER BY score DESC, player");
    query.Bind(1, board);
    std::vector<LeaderboardEntry> entries;
    while (query.Step()) entries.push_back({query.Text(0), query.Text(1), query.Int(2)});
    return entries;
}

std::vector<std::string> LeaderboardStore::Boards() {
    Statement query(db_, "SELECT DISTINCT board FROM leaderboard ORDER BY board");
    std::vector<std::string> boards;
    while (query.Step()) boards.push_back(query.Text(0));
    return boards;
}

std::vector<std::string> LeaderboardLines(const std::vector<LeaderboardEntry>& entries, const std::string& localPlayerId,
                                          bool markLocal) {
    std::vector<std::string> lines;
    int rank = 0;
    for (const LeaderboardEntry& entry : entries) {
        char line[160];
        std::snprintf(line, sizeof line, "%2d. %-16s %12lld", ++rank, entry.playerName.substr(0, 16).c_str(),
                      static_cast<long long>(entry.score));
        lines.push_back(std::string(line) + (markLocal && entry.playerId == localPlayerId ? " *" : ""));
    }
    return lines;
}
