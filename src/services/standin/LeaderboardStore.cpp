#include "services/standin/LeaderboardStore.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "engine/Log.h"
#include "engine/Utf8.h"

namespace {
const sqlite::Layout kLayout{
    "leaderboard",
    "CREATE TABLE IF NOT EXISTS leaderboard ("
    " board TEXT NOT NULL, player TEXT NOT NULL, name TEXT NOT NULL, score INTEGER NOT NULL,"
    " PRIMARY KEY (board, player))",
    "board, player, name, score",
    // The upsert keeps one row per board and player only with a key on exactly those two.
    "board,player",
    "board and player do not form its key",
};

constexpr const char* kUpsert =
    "INSERT INTO leaderboard (board, player, name, score) VALUES (?1, ?2, ?3, ?4)"
    " ON CONFLICT (board, player) DO UPDATE SET name = excluded.name, score = max(score, excluded.score)";

LeaderboardError Refusal(const std::filesystem::path& file, const sqlite::Opened& opened) {
    using Outcome = sqlite::Opened::Outcome;
    const char* what = opened.outcome == Outcome::Damaged ? " is damaged"
                       : opened.outcome == Outcome::NotOurs ? " is not a leaderboard"
                                                            : " cannot be used";
    return LeaderboardError(file.string() + what + " (" + opened.reason + ")");
}
}  // namespace

LeaderboardStore::LeaderboardStore(sqlite::Connection db, std::optional<std::filesystem::path> file)
    : db_(std::move(db)), file_(std::move(file)), identity_(file_ ? sqlite::IdentityOf(*file_) : std::nullopt) {
    ReadEverything();
}

void LeaderboardStore::ReadEverything() {
    try {
        if (db_.Scalar("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'leaderboard'") != "1") return;
        sqlite::Statement q = db_.Prepare("SELECT board, player, name, score FROM leaderboard");
        while (q.Step()) rows_[{q.Text(0), q.Text(1)}] = {q.Text(2), q.Int(3)};
    } catch (const sqlite::Error& e) {
        throw LeaderboardError(std::string("leaderboard ") + e.what());
    }
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::InMemory() {
    sqlite::Connection db = sqlite::Connection::InMemory();
    db.Exec(kLayout.create);
    return std::unique_ptr<LeaderboardStore>(new LeaderboardStore(std::move(db), std::nullopt));
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::OpenFolder(const std::filesystem::path& dataDir) {
    using Outcome = sqlite::Opened::Outcome;
    const std::filesystem::path file = dataDir / kFileName;
    sqlite::Opened opened = sqlite::OpenStoreFile(file, kLayout, false);
    if (opened.outcome == Outcome::Ready)
        return std::unique_ptr<LeaderboardStore>(new LeaderboardStore(std::move(opened.connection), file));
    if (opened.outcome != Outcome::Damaged && opened.outcome != Outcome::NotOurs) throw Refusal(file, opened);
    const std::filesystem::path aside = sqlite::KeepAside(file, opened.outcome == Outcome::Damaged ? "damaged" : "not-ours");
    if (aside.empty()) throw LeaderboardError(Refusal(file, opened).what() + std::string(" and could not be moved aside"));
    sqlite::Opened fresh = sqlite::OpenStoreFile(file, kLayout, false);
    if (fresh.outcome != Outcome::Ready)
        throw LeaderboardError(Refusal(file, opened).what() + std::string("; kept it as ") + aside.string() + " but could not start a new one (" +
                               fresh.reason + ")");
    Log::Error(std::string("Local leaderboard: ") + Refusal(file, opened).what() + "; kept it as " + aside.string() + " and started a new one");
    return std::unique_ptr<LeaderboardStore>(new LeaderboardStore(std::move(fresh.connection), file));
}

std::unique_ptr<LeaderboardStore> LeaderboardStore::OpenFolderForReading(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / kFileName;
    sqlite::Opened opened = sqlite::OpenStoreFile(file, kLayout, true);
    if (opened.outcome == sqlite::Opened::Outcome::Absent) return nullptr;
    if (opened.outcome != sqlite::Opened::Outcome::Ready) throw Refusal(file, opened);
    return std::unique_ptr<LeaderboardStore>(new LeaderboardStore(std::move(opened.connection), file));
}

void LeaderboardStore::Submit(const std::string& board, const std::string& playerId, const std::string& playerName,
                              std::int64_t score) {
    const std::pair<std::string, std::string> key{board, playerId};
    auto it = rows_.find(key);
    if (it == rows_.end()) rows_.emplace(key, std::pair(playerName, score));
    else it->second = {playerName, std::max(it->second.second, score)};
    unsaved_.insert(key);
    // SQLite would go on writing into a file removed under it (the folder deleted while the game
    // runs), and every score would be gone at exit.
    if (file_ && identity_ && sqlite::IdentityOf(*file_) != identity_) MakeFileAgain();
    try {
        WriteUnsaved();
    } catch (const sqlite::Error& e) {
        if (!e.Damage() || !file_) throw LeaderboardError(std::string("leaderboard ") + e.what());
        StartAfresh(e.what());
    }
}

// Every row not yet in the file, in one transaction: a score refused for want of space is
// written with the next one.
void LeaderboardStore::WriteUnsaved() {
    db_.Exec("BEGIN IMMEDIATE");
    try {
        for (const auto& key : unsaved_) {
            const auto& [name, best] = rows_.at(key);
            db_.Prepare(kUpsert).Bind(1, key.first).Bind(2, key.second).Bind(3, name).Bind(4, best).Step();
        }
        db_.Exec("COMMIT");
    } catch (...) {
        try {
            db_.Exec("ROLLBACK");
        } catch (const sqlite::Error&) {
            // Nothing was begun, or SQLite rolled back already.
        }
        throw;
    }
    unsaved_.clear();
}

// A new file at the store's place: every row goes into it.
void LeaderboardStore::Adopt(sqlite::Connection fresh) {
    db_ = std::move(fresh);
    identity_ = sqlite::IdentityOf(*file_);
    for (const auto& [key, row] : rows_) unsaved_.insert(key);
    try {
        WriteUnsaved();
    } catch (const sqlite::Error& e) {
        throw LeaderboardError(std::string("leaderboard ") + e.what());
    }
}

// Damage met by a write: the file is kept aside unchanged and a new one holds every row.
void LeaderboardStore::StartAfresh(const std::string& problem) {
    db_.Close();
    const std::filesystem::path aside = sqlite::KeepAside(*file_, "damaged");
    sqlite::Opened fresh = aside.empty() ? sqlite::Opened{} : sqlite::OpenStoreFile(*file_, kLayout, false);
    if (fresh.outcome != sqlite::Opened::Outcome::Ready)
        throw LeaderboardError(file_->string() + " was found damaged (" + problem + ")" +
                               (aside.empty() ? " and could not be moved aside" : "; kept it as " + aside.string() + " but could not start a new one"));
    Adopt(std::move(fresh.connection));
    Log::Error("Local leaderboard: " + file_->string() + " was found damaged while the game ran (" + problem + "); kept it as " +
               aside.string() + " and started a new one with every score read so far");
}

void LeaderboardStore::MakeFileAgain() {
    std::error_code ec;
    std::filesystem::create_directories(file_->parent_path(), ec);
    sqlite::Opened fresh = sqlite::OpenStoreFile(*file_, kLayout, false);
    if (fresh.outcome != sqlite::Opened::Outcome::Ready) throw Refusal(*file_, fresh);
    Adopt(std::move(fresh.connection));
    Log::Info("Local leaderboard: " + file_->string() + " was removed while the game ran; made it again with every score so far");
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

std::string ShownName(const std::string& name) {
    std::string shown;
    std::size_t columns = 0;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = DecodeUtf8(name, at).length;
        const auto byte = static_cast<unsigned char>(name[at]);
        std::string piece;
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            piece = escaped;
        } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(name[at + 1]) < 0xA0) {
            char escaped[16];  // a C1 control character
            std::snprintf(escaped, sizeof escaped, "\\xC2\\x%02X", static_cast<unsigned char>(name[at + 1]));
            piece = escaped;
        } else {
            piece = name.substr(at, length);
        }
        const std::size_t width = length == 0 || piece.size() > length ? piece.size() : 1;
        if (columns + width > kNameColumns) break;
        shown += piece;
        columns += width;
        at += length == 0 ? 1 : length;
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
