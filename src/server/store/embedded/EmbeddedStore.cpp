#include "server/store/embedded/EmbeddedStore.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>

#include "server/PlayerId.h"

namespace server {
namespace {

constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS players(
  num INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, public_key TEXT NOT NULL UNIQUE, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS nonces(
  value TEXT PRIMARY KEY, player_num INTEGER NOT NULL, board TEXT NOT NULL, seed INTEGER NOT NULL,
  issued_ms INTEGER NOT NULL, spent INTEGER NOT NULL DEFAULT 0) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS submits(
  player_num INTEGER NOT NULL, submit_id TEXT NOT NULL, board TEXT NOT NULL, score INTEGER NOT NULL,
  tie INTEGER NOT NULL, received_ms INTEGER NOT NULL, week TEXT NOT NULL, day TEXT NOT NULL,
  PRIMARY KEY(player_num, submit_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS bests(
  board TEXT NOT NULL, span INTEGER NOT NULL, period TEXT NOT NULL, player_num INTEGER NOT NULL,
  score INTEGER NOT NULL, tie INTEGER NOT NULL, PRIMARY KEY(board, span, period, player_num)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
)";

// Public keys are kept as hex text: the file stays readable with the sqlite3 shell.
std::string Hex(const std::string& bytes) {
    std::string text(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    text.pop_back();
    return text;
}

std::string Unhex(const std::string& text) {
    std::string bytes(text.size() / 2, '\0');
    std::size_t length = 0;
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                       nullptr, &length, nullptr) != 0) {
        return {};
    }
    bytes.resize(length);
    return bytes;
}

std::string IndexName(const BoardKey& key) {
    return key.board + '\n' + std::string(SpanName(key.span)) + '\n' + key.period;
}

template <typename Action>
auto Guarded(const char* what, Action&& action) -> decltype(action()) {
    try {
        return action();
    } catch (const sqlite::Error& e) {
        throw StoreUnavailable(std::string(what) + ": " + e.what());
    }
}

}  // namespace

class EmbeddedStore::Readers {
public:
    explicit Readers(const EmbeddedStore& store) : store_(store) {}
    // A connection for the length of one read.
    class Lease {
    public:
        Lease(Readers& readers, sqlite::Connection connection)
            : readers_(readers), connection_(std::move(connection)) {}
        ~Lease() { readers_.Return(std::move(connection_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        sqlite::Connection& operator*() { return connection_; }

    private:
        Readers& readers_;
        sqlite::Connection connection_;
    };
    Lease Borrow() {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!idle_.empty()) {
                sqlite::Connection connection = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(connection));
            }
        }
        return Lease(*this, store_.OpenConnection());
    }

private:
    void Return(sqlite::Connection connection) {
        if (!connection) return;
        std::lock_guard<std::mutex> guard(lock_);
        idle_.push_back(std::move(connection));
    }
    const EmbeddedStore& store_;
    std::mutex lock_;
    std::vector<sqlite::Connection> idle_;
};

sqlite::Connection EmbeddedStore::OpenConnection() const {
    sqlite::Connection connection = sqlite::Connection::Open(file_, sqlite::Connection::Mode::ReadWriteCreate);
    // Readers and the writer wait for each other's locks briefly rather than fail at once.
    connection.Exec("PRAGMA busy_timeout=5000");
    connection.Exec("PRAGMA cache_size=-8000");
    return connection;
}

EmbeddedStore::EmbeddedStore(const std::filesystem::path& file) : file_(file) {
    Guarded("opening the leaderboard file", [&] {
        sqlite::Connection writer = OpenConnection();
        writer.Exec("PRAGMA journal_mode=WAL");
        // Every commit is flushed to disk before anyone hears "accepted".
        writer.Exec("PRAGMA synchronous=FULL");
        writer.Exec(kSchema);
        const std::string tie = writer.Scalar("SELECT value FROM counters WHERE name='tie'");
        committedTie_ = tie.empty() ? 0 : std::stoull(tie);
        nextTie_ = committedTie_ + 1;
        ReadPlayers(writer);
        writer_ = std::make_unique<GroupCommit>(std::move(writer), [this](sqlite::Connection& connection) {
            if (nextTie_ - 1 == committedTie_) return;
            sqlite::Statement save =
                connection.Prepare("INSERT INTO counters(name, value) VALUES('tie', ?1) "
                                   "ON CONFLICT(name) DO UPDATE SET value=excluded.value");
            save.Bind(1, static_cast<std::int64_t>(nextTie_ - 1));
            save.Step();
            committedTie_ = nextTie_ - 1;
        });
    });
    readers_ = std::make_unique<Readers>(*this);
}

EmbeddedStore::~EmbeddedStore() = default;

void EmbeddedStore::Write(GroupCommit::Work work) {
    Guarded("writing the leaderboard file", [&] { writer_->Run(std::move(work)); });
}

void EmbeddedStore::ReadPlayers(sqlite::Connection& connection) {
    const std::string count = connection.Scalar("SELECT count(*) FROM players");
    const std::string last = connection.Scalar("SELECT max(num) FROM players");
    std::unique_lock<std::shared_mutex> guard(playersLock_);
    players_.clear();
    numberOfId_.clear();
    players_.resize(last.empty() ? 1 : std::stoull(last) + 1);
    numberOfId_.reserve(count.empty() ? 0 : std::stoull(count));
    sqlite::Statement rows = connection.Prepare("SELECT num, id, name FROM players");
    while (rows.Step()) {
        const auto number = static_cast<std::uint32_t>(rows.Int(0));
        const std::uint64_t id = PlayerIdBits(rows.Text(1)).value_or(0);
        players_[number] = PlayerSlot{id, rows.Text(2)};
        numberOfId_.emplace(id, number);
    }
}

std::optional<std::uint32_t> EmbeddedStore::NumberOf(const std::string& playerId) const {
    const std::optional<std::uint64_t> bits = PlayerIdBits(playerId);
    if (!bits) return std::nullopt;
    std::shared_lock<std::shared_mutex> guard(playersLock_);
    auto it = numberOfId_.find(*bits);
    if (it == numberOfId_.end()) return std::nullopt;
    return it->second;
}

Registration EmbeddedStore::RegisterPlayer(const Player& candidate) {
    Registration result;
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        sqlite::Statement known = db.Prepare("SELECT id, name FROM players WHERE public_key=?1");
        known.Bind(1, Hex(candidate.publicKey));
        if (known.Step()) {
            result = Registration{Player{known.Text(0), candidate.publicKey, known.Text(1)}, false};
            return nullptr;
        }
        sqlite::Statement insert = db.Prepare("INSERT INTO players(id, public_key, name) VALUES(?1, ?2, ?3)");
        insert.Bind(1, candidate.id).Bind(2, Hex(candidate.publicKey)).Bind(3, candidate.name);
        insert.Step();
        const auto number = static_cast<std::uint32_t>(sqlite3_last_insert_rowid(db.handle()));
        result = Registration{candidate, true};
        return [this, number, id = PlayerIdBits(candidate.id).value_or(0), name = candidate.name] {
            std::unique_lock<std::shared_mutex> guard(playersLock_);
            if (players_.size() <= number) players_.resize(std::size_t(number) + 1);
            players_[number] = PlayerSlot{id, name};
            numberOfId_.emplace(id, number);
        };
    });
    return result;
}

std::optional<Player> EmbeddedStore::FindPlayer(const std::string& playerId) {
    return Guarded("reading a player", [&]() -> std::optional<Player> {
        auto lease = readers_->Borrow();
        sqlite::Statement row = (*lease).Prepare("SELECT id, public_key, name FROM players WHERE id=?1");
        row.Bind(1, playerId);
        if (!row.Step()) return std::nullopt;
        return Player{row.Text(0), Unhex(row.Text(1)), row.Text(2)};
    });
}

bool EmbeddedStore::RenamePlayer(const std::string& playerId, const std::string& name) {
    const std::optional<std::uint32_t> number = NumberOf(playerId);
    if (!number) return false;
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        sqlite::Statement update = db.Prepare("UPDATE players SET name=?1 WHERE num=?2");
        update.Bind(1, name).Bind(2, static_cast<std::int64_t>(*number));
        update.Step();
        return [this, number = *number, name] {
            std::unique_lock<std::shared_mutex> guard(playersLock_);
            players_[number].name = name;
        };
    });
    return true;
}

void EmbeddedStore::IssueNonce(const Nonce& nonce) {
    const std::optional<std::uint32_t> number = NumberOf(nonce.playerId);
    if (!number) throw std::invalid_argument("a nonce for an unknown player");
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        sqlite::Statement insert =
            db.Prepare("INSERT INTO nonces(value, player_num, board, seed, issued_ms) VALUES(?1, ?2, ?3, ?4, ?5)");
        insert.Bind(1, nonce.value)
            .Bind(2, static_cast<std::int64_t>(*number))
            .Bind(3, nonce.board)
            .Bind(4, static_cast<std::int64_t>(nonce.seed))
            .Bind(5, nonce.issuedAtMs);
        insert.Step();
        // Nonces far past their lifetime are of no more use to anyone.
        sqlite::Statement prune = db.Prepare("DELETE FROM nonces WHERE issued_ms < ?1");
        if (++issuedSincePrune_ >= 1024) {
            prune.Bind(1, nonce.issuedAtMs - 24 * 3600 * 1000LL);
            prune.Step();
            issuedSincePrune_ = 0;
        }
        return nullptr;
    });
}

std::optional<Nonce> EmbeddedStore::FindNonce(const std::string& value) {
    return Guarded("reading a nonce", [&]() -> std::optional<Nonce> {
        auto lease = readers_->Borrow();
        sqlite::Statement row = (*lease).Prepare(
            "SELECT n.value, p.id, n.board, n.seed, n.issued_ms FROM nonces n JOIN players p ON p.num = n.player_num "
            "WHERE n.value=?1");
        row.Bind(1, value);
        if (!row.Step()) return std::nullopt;
        return Nonce{row.Text(0), row.Text(1), row.Text(2), static_cast<std::uint32_t>(row.Int(3)), row.Int(4)};
    });
}

SubmitResult EmbeddedStore::SubmitScore(const Submit& submit, std::int64_t nonceLifetimeMs) {
    const std::optional<std::uint32_t> number = NumberOf(submit.playerId);
    if (!number) return SubmitResult{SubmitOutcome::NonceInvalid, {}, {}};
    SubmitResult result;
    std::string board = submit.board;
    std::array<std::string, kSpanCount> periods = submit.periods;
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        const auto player = static_cast<std::int64_t>(*number);
        sqlite::Statement earlier = db.Prepare("SELECT board, week, day FROM submits WHERE player_num=?1 AND submit_id=?2");
        earlier.Bind(1, player).Bind(2, submit.submitId);
        if (earlier.Step()) {
            result.outcome = SubmitOutcome::Replayed;
            board = earlier.Text(0);
            periods = {"all", earlier.Text(1), earlier.Text(2)};
            return nullptr;
        }
        sqlite::Statement nonce = db.Prepare("SELECT player_num, board, issued_ms, spent FROM nonces WHERE value=?1");
        nonce.Bind(1, submit.nonce);
        if (!nonce.Step() || nonce.Int(0) != player || nonce.Text(1) != submit.board ||
            submit.receivedAtMs - nonce.Int(2) > nonceLifetimeMs) {
            result.outcome = SubmitOutcome::NonceInvalid;
            return nullptr;
        }
        if (nonce.Int(3) != 0) {
            result.outcome = SubmitOutcome::NonceUsed;
            return nullptr;
        }
        sqlite::Statement spend = db.Prepare("UPDATE nonces SET spent=1 WHERE value=?1");
        spend.Bind(1, submit.nonce);
        spend.Step();
        const std::uint64_t tie = nextTie_++;
        sqlite::Statement record = db.Prepare(
            "INSERT INTO submits(player_num, submit_id, board, score, tie, received_ms, week, day) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        record.Bind(1, player)
            .Bind(2, submit.submitId)
            .Bind(3, submit.board)
            .Bind(4, submit.score)
            .Bind(5, static_cast<std::int64_t>(tie))
            .Bind(6, submit.receivedAtMs)
            .Bind(7, submit.periods[1])
            .Bind(8, submit.periods[2]);
        record.Step();
        sqlite::Statement keepBest = db.Prepare(
            "INSERT INTO bests(board, span, period, player_num, score, tie) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT(board, span, period, player_num) DO UPDATE SET score=excluded.score, tie=excluded.tie "
            "WHERE excluded.score > bests.score");
        for (Span span : kSpans) {
            keepBest.Reset();
            keepBest.Bind(1, submit.board)
                .Bind(2, static_cast<std::int64_t>(span))
                .Bind(3, submit.periods[static_cast<std::size_t>(span)])
                .Bind(4, player)
                .Bind(5, submit.score)
                .Bind(6, static_cast<std::int64_t>(tie));
            keepBest.Step();
        }
        result.outcome = SubmitOutcome::Accepted;
        return [this, &submit, number = *number, tie] {
            for (Span span : kSpans) {
                std::shared_ptr<Index> index =
                    IndexOf(BoardKey{submit.board, span, submit.periods[static_cast<std::size_t>(span)]});
                std::unique_lock<std::shared_mutex> guard(index->lock);
                index->ranks.Offer(number, submit.score, tie);
            }
        };
    });
    for (Span span : kSpans) {
        std::shared_ptr<Index> index = IndexOf(BoardKey{board, span, periods[static_cast<std::size_t>(span)]});
        std::shared_lock<std::shared_mutex> guard(index->lock);
        if (const std::optional<RankIndex::Item> item = index->ranks.ItemOf(*number)) {
            result.best[static_cast<std::size_t>(span)] = item->score;
            result.rank[static_cast<std::size_t>(span)] = index->ranks.CountBefore(item->score, item->tie) + 1;
        }
    }
    return result;
}

std::shared_ptr<EmbeddedStore::Index> EmbeddedStore::IndexOf(const BoardKey& key) {
    const std::string name = IndexName(key);
    std::lock_guard<std::mutex> guard(indexesLock_);
    auto it = indexes_.find(name);
    if (it != indexes_.end()) return it->second;
    auto index = std::make_shared<Index>();
    Guarded("reading the ranks", [&] {
        auto lease = readers_->Borrow();
        sqlite::Statement rows =
            (*lease).Prepare("SELECT player_num, score, tie FROM bests WHERE board=?1 AND span=?2 AND period=?3");
        rows.Bind(1, key.board).Bind(2, static_cast<std::int64_t>(key.span)).Bind(3, key.period);
        std::vector<RankIndex::Item> items;
        while (rows.Step()) {
            items.push_back(RankIndex::Item{rows.Int(1), static_cast<std::uint64_t>(rows.Int(2)),
                                            static_cast<std::uint32_t>(rows.Int(0))});
        }
        index->ranks.Build(std::move(items));
    });
    // Periods go by: of a board's span only the two latest stay in memory (the current one,
    // and the last one for a moment around midnight). Period keys sort in time order.
    std::vector<std::string> sameSpan;
    const std::string prefix = key.board + '\n' + std::string(SpanName(key.span)) + '\n';
    for (const auto& [other, unused] : indexes_) {
        if (other.compare(0, prefix.size(), prefix) == 0) sameSpan.push_back(other);
    }
    if (sameSpan.size() >= 2 && name > sameSpan.front()) indexes_.erase(sameSpan.front());
    indexes_.emplace(name, index);
    return index;
}

Entry EmbeddedStore::EntryOf(const RankIndex::Item& item, std::size_t position) const {
    std::shared_lock<std::shared_mutex> guard(playersLock_);
    const PlayerSlot& player = players_[item.member];
    return Entry{position + 1, PlayerIdFromBits(player.id), player.name, item.score, item.tie};
}

Page EmbeddedStore::Top(const BoardKey& key, std::size_t limit, const std::optional<Cursor>& after) {
    std::shared_ptr<Index> index = IndexOf(key);
    std::shared_lock<std::shared_mutex> guard(index->lock);
    const RankIndex& ranks = index->ranks;
    Page page;
    page.total = ranks.Size();
    std::size_t start = 0;
    if (after) {
        // Strictly after (score, tie): past every entry up to and including that position.
        start = after->tie == UINT64_MAX ? ranks.CountBefore(after->score - 1, 0)
                                         : ranks.CountBefore(after->score, after->tie + 1);
    }
    for (std::size_t position = start; position < ranks.Size() && page.entries.size() < limit; ++position) {
        page.entries.push_back(EntryOf(ranks.At(position), position));
    }
    return page;
}

std::optional<Entry> EmbeddedStore::RankOf(const BoardKey& key, const std::string& playerId) {
    const std::optional<std::uint32_t> number = NumberOf(playerId);
    if (!number) return std::nullopt;
    std::shared_ptr<Index> index = IndexOf(key);
    std::shared_lock<std::shared_mutex> guard(index->lock);
    const std::optional<RankIndex::Item> item = index->ranks.ItemOf(*number);
    if (!item) return std::nullopt;
    return EntryOf(*item, index->ranks.CountBefore(item->score, item->tie));
}

std::vector<Entry> EmbeddedStore::Around(const BoardKey& key, const std::string& playerId, std::size_t radius) {
    std::vector<Entry> entries;
    const std::optional<std::uint32_t> number = NumberOf(playerId);
    if (!number) return entries;
    std::shared_ptr<Index> index = IndexOf(key);
    std::shared_lock<std::shared_mutex> guard(index->lock);
    const std::optional<std::size_t> position = index->ranks.PositionOf(*number);
    if (!position) return entries;
    const std::size_t first = *position > radius ? *position - radius : 0;
    const std::size_t last = std::min(index->ranks.Size() - 1, *position + radius);
    for (std::size_t at = first; at <= last; ++at) entries.push_back(EntryOf(index->ranks.At(at), at));
    return entries;
}

std::uint64_t EmbeddedStore::Total(const BoardKey& key) {
    std::shared_ptr<Index> index = IndexOf(key);
    std::shared_lock<std::shared_mutex> guard(index->lock);
    return index->ranks.Size();
}

void EmbeddedStore::Load(const BulkLoad& load) {
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        sqlite::Statement insertPlayer = db.Prepare("INSERT INTO players(id, public_key, name) VALUES(?1, ?2, ?3)");
        std::vector<std::int64_t> numbers;
        numbers.reserve(load.players.size());
        for (const Player& player : load.players) {
            insertPlayer.Reset();
            insertPlayer.Bind(1, player.id).Bind(2, Hex(player.publicKey)).Bind(3, player.name);
            try {
                insertPlayer.Step();
            } catch (const sqlite::Error& e) {
                throw std::invalid_argument("bulk load: player " + player.id + ": " + e.what());
            }
            numbers.push_back(sqlite3_last_insert_rowid(db.handle()));
        }
        sqlite::Statement keepBest = db.Prepare(
            "INSERT INTO bests(board, span, period, player_num, score, tie) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
            "ON CONFLICT(board, span, period, player_num) DO UPDATE SET score=excluded.score, tie=excluded.tie "
            "WHERE excluded.score > bests.score");
        sqlite::Statement record = db.Prepare(
            "INSERT INTO submits(player_num, submit_id, board, score, tie, received_ms, week, day) "
            "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        for (const BulkLoad::Score& score : load.scores) {
            const std::uint64_t tie = nextTie_++;
            const std::int64_t player = numbers.at(score.player);
            if (!score.submitId.empty()) {
                record.Reset();
                record.Bind(1, player)
                    .Bind(2, score.submitId)
                    .Bind(3, load.board)
                    .Bind(4, score.score)
                    .Bind(5, static_cast<std::int64_t>(tie))
                    .Bind(6, score.receivedAtMs)
                    .Bind(7, score.periods[1])
                    .Bind(8, score.periods[2]);
                record.Step();
            }
            for (Span span : kSpans) {
                keepBest.Reset();
                keepBest.Bind(1, load.board)
                    .Bind(2, static_cast<std::int64_t>(span))
                    .Bind(3, score.periods[static_cast<std::size_t>(span)])
                    .Bind(4, player)
                    .Bind(5, score.score)
                    .Bind(6, static_cast<std::int64_t>(tie));
                keepBest.Step();
            }
        }
        sqlite::Statement insertNonce = db.Prepare(
            "INSERT INTO nonces(value, player_num, board, seed, issued_ms) "
            "SELECT ?1, num, ?3, ?4, ?5 FROM players WHERE id=?2");
        for (const Nonce& nonce : load.nonces) {
            insertNonce.Reset();
            insertNonce.Bind(1, nonce.value)
                .Bind(2, nonce.playerId)
                .Bind(3, nonce.board)
                .Bind(4, static_cast<std::int64_t>(nonce.seed))
                .Bind(5, nonce.issuedAtMs);
            insertNonce.Step();
        }
        return [this] {
            std::lock_guard<std::mutex> guard(indexesLock_);
            indexes_.clear();  // rebuilt from the record when next asked for
        };
    });
    Guarded("reading the players", [&] {
        sqlite::Connection connection = OpenConnection();
        ReadPlayers(connection);
    });
}

}  // namespace server
