#include "services/standin/LeaderboardStore.h"

#include <algorithm>
#include <cstdio>

#include "engine/Log.h"
#include "engine/ShownText.h"

namespace {
const storage::Layout kLayout{
    "leaderboard",
    "CREATE TABLE IF NOT EXISTS leaderboard ("
    " board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
    " PRIMARY KEY (board, player))",
    "board, player, name, score",
    // The upsert keeps one row per board and player only with a key on exactly those two.
    "board,player",
    "board and player do not form its key",
    "a leaderboard",
    "Local leaderboard",
    "scores",
};

}  // namespace

LeaderboardStore::LeaderboardStore(storage::StoreFile file) : file_(std::move(file)) {
    for (const storage::Row& row : file_.Rows()) {
        const std::pair<std::string, std::string> key{row[0].bytes, row[1].bytes};
        const storage::Value& score = row[3];
        if (score.type == storage::kInteger) {
            rows_[key] = {row[2].bytes, score.integer};
            continue;
        }
        // Left out, and replaced by the next score there: a text would otherwise stay the best.
        Log::Warning("Local leaderboard: the score of \"" + key.second + "\" on \"" + key.first +
                     "\" is not a number; it is left out, and the next score there replaces it");
    }
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::InMemory() {
    return std::unique_ptr<LeaderboardStore>(new LeaderboardStore(storage::StoreFile::InMemory(kLayout)));
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::OpenFolder(const std::filesystem::path& dataDir) {
    return std::unique_ptr<LeaderboardStore>(
        new LeaderboardStore(storage::StoreFile::Open(dataDir / kFileName, kLayout, storage::StoreFile::Use::Game)));
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::OpenFolderForReading(const std::filesystem::path& dataDir) {
    try {
        storage::StoreFile file = storage::StoreFile::Open(dataDir / kFileName, kLayout, storage::StoreFile::Use::Read);
        if (!file.Present()) return nullptr;
        return std::unique_ptr<LeaderboardStore>(new LeaderboardStore(std::move(file)));
    } catch (const storage::StoreFileError& e) {
        throw LeaderboardError(e.what());
    }
}

bool LeaderboardStore::Submit(const std::string& board, const std::string& playerId, const std::string& playerName,
                              std::int64_t score) {
    const std::pair<std::string, std::string> key{board, playerId};
    auto it = rows_.find(key);
    if (it == rows_.end()) rows_.emplace(key, std::pair(playerName, score));
    else it->second = {playerName, std::max(it->second.second, score)};
    unsaved_.insert(key);
    // Every row not yet in the file, in one transaction: a score refused for want of space is
    // written with the next one.
    bool written = false;
    try {
        written = file_.Commit(
            [&](storage::RowWriter& rows) {
                for (const auto& unsaved : unsaved_) Write(rows, unsaved);
            },
            [&](storage::RowWriter& rows) {
                for (const auto& [row, value] : rows_) Write(rows, row);
            });
    } catch (const storage::CommitError& e) {
        throw LeaderboardError(std::string("leaderboard ") + e.what());
    }
    // A file that cannot be written was said by the store file, once.
    if (!written && !file_.File().empty()) return false;
    unsaved_.clear();
    return true;
}

// The row as the store holds it: the best already compared as a number with the file's (a
// stored score that is not a number was left out at open, and this one replaces it).
void LeaderboardStore::Write(storage::RowWriter& rows, const std::pair<std::string, std::string>& key) const {
    const auto& [name, best] = rows_.at(key);
    rows.Put({storage::Value::Text(key.first), storage::Value::Text(key.second), storage::Value::Text(name), storage::Value::Integer(best)});
}

std::vector<LeaderboardEntry> LeaderboardStore::Entries(const std::string& board) const {
    std::vector<LeaderboardEntry> entries;
    for (const auto& [key, row] : rows_)
        if (key.first == board) entries.push_back({key.second, row.first, row.second});
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
    return entries;
}

std::vector<std::string> LeaderboardStore::Boards() const {
    std::vector<std::string> boards;
    for (const auto& [key, row] : rows_)
        if (boards.empty() || boards.back() != key.first) boards.push_back(key.first);
    return boards;
}

namespace {
constexpr std::size_t kNameColumns = 16;
}  // namespace

// The name as it is shown: at most 16 columns, each character whole, control characters and
// bytes that are not UTF-8 as \xNN, so that a name can neither move the cursor nor break the line.
std::string ShownName(const std::string& name) {
    std::string shown;
    std::size_t columns = 0;
    for (std::size_t at = 0; at < name.size();) {
        const ShownPiece piece = NextShownPiece(name, at);
        if (columns + piece.columns > kNameColumns) break;
        shown += piece.text;
        columns += piece.columns;
        at += piece.bytes;
    }
    return shown + std::string(kNameColumns - columns, ' ');
}

std::vector<std::string> LeaderboardLines(const std::vector<LeaderboardEntry>& entries, const std::string& localPlayerId,
                                          bool markLocal) {
    std::vector<std::string> lines;
    int rank = 0;
    for (const LeaderboardEntry& entry : entries) {
        char score[64];
        std::snprintf(score, sizeof score, " %12lld", static_cast<long long>(entry.score));
        char number[16];
        std::snprintf(number, sizeof number, "%2d. ", ++rank);
        lines.push_back(number + ShownName(entry.playerName) + score + (markLocal && entry.playerId == localPlayerId ? " *" : ""));
    }
    return lines;
}
