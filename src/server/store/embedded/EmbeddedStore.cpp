/*
 * Keeps leaderboards in one SQLite file and answers ranks from memory. A change goes through Write
 * as a piece of work on the writer's connection; the work changes rows and may return a function
 * that brings players_ or the indexes into line. Rank reads use one index per board, span and
 * period, which IndexOf builds from the bests table when first asked for. Players, nonces and kept
 * records are read from the file over borrowed connections. Where two locks are held together, an
 * index's lock comes first and playersLock_ second. A background thread checkpoints the log until
 * the destructor stops it.
 */
#include "server/store/embedded/EmbeddedStore.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "server/PlayerId.h"

namespace server {
namespace {

// Run at each opening, so every statement has to be harmless on a file that already holds the
// tables. The upserts below depend on the primary keys of bests and records, one row per player in
// each board, span and period. span holds the number of the Span value, so renumbering that enum
// would misread existing files.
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
CREATE TABLE IF NOT EXISTS records(
  board TEXT NOT NULL, span INTEGER NOT NULL, period TEXT NOT NULL, player_num INTEGER NOT NULL,
  score INTEGER NOT NULL, tie INTEGER NOT NULL, record BLOB NOT NULL,
  PRIMARY KEY(board, span, period, player_num)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL) WITHOUT ROWID;
)";

// Keep-best: a higher score replaces the entry with its tie, an equal or lower one does nothing.
constexpr const char* kKeepBest =
    "INSERT INTO bests(board, span, period, player_num, score, tie) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
    "ON CONFLICT(board, span, period, player_num) DO UPDATE SET score=excluded.score, tie=excluded.tie "
    "WHERE excluded.score > bests.score";
constexpr const char* kRecordSubmit =
    "INSERT INTO submits(player_num, submit_id, board, score, tie, received_ms, week, day) "
    "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
// num is left out, so SQLite picks it; callers read it back with sqlite3_last_insert_rowid before
// the next insert.
constexpr const char* kInsertPlayer = "INSERT INTO players(id, public_key, name) VALUES(?1, ?2, ?3)";

// Public keys are kept as hex text: the file stays readable with the sqlite3 shell.
std::string Hex(const std::string& bytes) {
    // sodium_bin2hex also writes a closing zero byte, which pop_back drops again: 32 bytes of key
    // need 65 places and give 64 digits.
    std::string text(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    text.pop_back();
    return text;
}

std::string Unhex(const std::string& text) {
    std::string bytes(text.size() / 2, '\0');
    std::size_t length = 0;
    // With no end pointer given, text that isn't hex right to its end counts as a failure, and the
    // caller gets an empty string.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
                       nullptr, &length, nullptr) != 0) {
        return {};
    }
    bytes.resize(length);
    return bytes;
}

// IndexOf builds the same board and span prefix to find an index's other periods, so the two
// layouts must change together.
std::string IndexName(const BoardKey& key) {
    return key.board + '\n' + std::string(SpanName(key.span)) + '\n' + key.period;
}

// Turns SQLite errors into the exception that handlers expect from a store, with `what` telling
// which step failed. Other exceptions pass through unchanged, which Load needs for its
// std::invalid_argument.
template <typename Action>
auto Guarded(const char* what, Action&& action) -> decltype(action()) {
    try {
        return action();
    } catch (const sqlite::Error& e) {
        throw StoreUnavailable(std::string(what) + ": " + e.what());
    }
}

}  // namespace

// A pool of read connections, opened on demand. open_ counts those lent, idle or being opened, and
// lock_ guards it together with idle_. Don't call IndexOf while holding a Lease: it can wait for a
// connection with indexesLock_ held, while the lease's holder waits for that lock.
class EmbeddedStore::Readers {
public:
    struct Reader {
        explicit Reader(sqlite::Connection opened) : connection(std::move(opened)), statements(connection) {}
        sqlite::Connection connection;
        StatementCache statements;
    };
    // A connection for the length of one read; no more are opened than there are cores, so
    // their caches stay few.
    class Lease {
    public:
        Lease(Readers& readers, std::unique_ptr<Reader> reader) : readers_(readers), reader_(std::move(reader)) {}
        ~Lease() { readers_.Return(std::move(reader_)); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        StatementCache& statements() { return reader_->statements; }

    private:
        Readers& readers_;
        std::unique_ptr<Reader> reader_;
    };

    // hardware_concurrency may return 0 when it cannot tell; the floor of 2 still lets reads
    // through.
    explicit Readers(const EmbeddedStore& store)
        : store_(store), most_(std::max(2u, std::thread::hardware_concurrency())) {}

    Lease Borrow() {
        std::unique_lock<std::mutex> guard(lock_);
        available_.wait(guard, [&] { return !idle_.empty() || open_ < most_; });
        if (!idle_.empty()) {
            std::unique_ptr<Reader> reader = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(reader));
        }
        // Counted before the lock is let go, so threads arriving while this connection opens
        // cannot push the pool past most_. Opening happens unlocked so that others can borrow and
        // return meanwhile.
        ++open_;
        guard.unlock();
        try {
            return Lease(*this, std::make_unique<Reader>(store_.OpenConnection()));
        } catch (...) {
            // No Lease exists yet to give the place back, so it is done here, and one waiting
            // thread is woken to try for it.
            guard.lock();
            --open_;
            available_.notify_one();
            throw;
        }
    }

private:
    void Return(std::unique_ptr<Reader> reader) {
        std::lock_guard<std::mutex> guard(lock_);
        if (reader) {
            idle_.push_back(std::move(reader));
        } else {
            --open_;
        }
        available_.notify_one();
    }
    const EmbeddedStore& store_;
    const unsigned most_;
    std::mutex lock_;
    std::condition_variable available_;
    std::vector<std::unique_ptr<Reader>> idle_;
    unsigned open_ = 0;
};

sqlite::Connection EmbeddedStore::OpenConnection() const {
    sqlite::Connection connection = sqlite::Connection::Open(file_, sqlite::Connection::Mode::ReadWriteCreate);
    // Readers and the writer wait for each other's locks briefly rather than fail at once.
    connection.Exec("PRAGMA busy_timeout=5000");
    // A negative cache_size is in KiB, so this is about 2 MB for each connection; the constructor
    // raises it for the writer.
    connection.Exec("PRAGMA cache_size=-2000");
    return connection;
}

// The order matters: the tables must exist before the tie and the players are read, both are read
// before writer_ takes the connection over, and the checkpoint thread starts last, so an opening
// that throws leaves no thread running.
EmbeddedStore::EmbeddedStore(const std::filesystem::path& file) : file_(file) {
    Guarded("opening the leaderboard file", [&] {
        sqlite::Connection writer = OpenConnection();
        writer.Exec("PRAGMA journal_mode=WAL");
        // Every commit is flushed to disk before anyone hears "accepted".
        writer.Exec("PRAGMA synchronous=FULL");
        // The writer walks the score and nonce indexes at random: a cache of its own keeps
        // their upper levels in memory.
        writer.Exec("PRAGMA cache_size=-16000");
        // Checkpoints run beside the writer (see Checkpoints), not inside its commits.
        writer.Exec("PRAGMA wal_autocheckpoint=0");
        writer.Exec(kSchema);
        // Empty text means that no tie was saved yet, and the first submit gets tie 1. With 41
        // saved, the next is 42.
        const std::string tie = writer.Scalar("SELECT value FROM counters WHERE name='tie'");
        committedTie_ = tie.empty() ? 0 : std::stoull(tie);
        nextTie_ = committedTie_ + 1;
        ReadPlayers(writer);
        // Saves the last tie given out, or nothing when there was no new one. With 41 saved and
        // ties 42 and 43 handed out, nextTie_ is 44 and 43 is written. It must be committed
        // together with the submits it covers, or a restart could give the same ties again and
        // break the order of equal scores.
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
    checkpointer_ = std::thread([this] { Checkpoints(); });
}

void EmbeddedStore::Checkpoints() {
    // Copies what the log holds back into the file, once a second, without holding the
    // writer up (a passive checkpoint takes what it can); the log restarts from the top once
    // a checkpoint has caught up.
    std::optional<sqlite::Connection> connection;
    // The lock is let go only during the wait, so the destructor waits out a running checkpoint
    // before it can set closing_. When closing ends the wait, one more checkpoint runs before the
    // loop stops.
    std::unique_lock<std::mutex> guard(checkpointLock_);
    while (!closing_) {
        checkpointWake_.wait_for(guard, std::chrono::seconds(1), [&] { return closing_; });
        try {
            if (!connection) connection.emplace(OpenConnection());
            connection->Exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (const std::exception&) {
            connection.reset();  // tried again in a second; the log only grows meanwhile
        }
    }
}

EmbeddedStore::~EmbeddedStore() {
    {
        // Set under the lock, so the thread cannot test closing_ and then miss the wake-up. The
        // join comes before the members are destroyed, since the thread uses them.
        std::lock_guard<std::mutex> guard(checkpointLock_);
        closing_ = true;
    }
    checkpointWake_.notify_all();
    checkpointer_.join();
}

// Made on first use, because writer_ owns the connection from the constructor on. The cache stays
// bound to the first connection passed, so only work running on the writer may call this.
StatementCache& EmbeddedStore::WriterStatements(sqlite::Connection& db) {
    if (!writerStatements_) writerStatements_ = std::make_unique<StatementCache>(db);
    return *writerStatements_;
}

// The path for changes to rows once the store is open. Works capture locals by reference and
// callers read the results right after, so Run must not return before the work and the function it
// returned are done.
void EmbeddedStore::Write(GroupCommit::Work work) {
    Guarded("writing the leaderboard file", [&] { writer_->Run(std::move(work)); });
}

// Fills players_ anew from the file, at opening and after a bulk load. The exclusive lock is held
// while it fills, so other threads see the old table or the whole new one.
void EmbeddedStore::ReadPlayers(sqlite::Connection& connection) {
    const std::string count = connection.Scalar("SELECT count(*) FROM players");
    // The cast makes length count bytes, not characters. Over no rows sum gives NULL, hence the
    // test for empty text below.
    const std::string bytes = connection.Scalar("SELECT sum(length(CAST(name AS BLOB))) FROM players");
    std::unique_lock<std::shared_mutex> guard(playersLock_);
    players_.Clear();
    // A little room to grow before the arrays double.
    const std::size_t players = count.empty() ? 0 : std::stoull(count);
    // 1600 players reserve 1600 + 100 + 16 = 1716 places, and 16000 bytes of names reserve 17000 +
    // 1024 = 18024.
    players_.Reserve(players + players / 16 + 16, (bytes.empty() ? 0 : std::stoull(bytes)) * 17 / 16 + 1024);
    sqlite::Statement rows = connection.Prepare("SELECT num, id, name FROM players ORDER BY num");
    while (rows.Step()) {
        players_.Add(static_cast<std::uint32_t>(rows.Int(0)), PlayerIdBits(rows.Text(1)).value_or(0), rows.Text(2),
                     false);
    }
    players_.Fold();
}

// Turns a public id into the row number that the tables and indexes use, from memory alone. An id
// that doesn't parse gives nothing, the same as an unknown one.
std::optional<std::uint32_t> EmbeddedStore::NumberOf(const std::string& playerId) const {
    const std::optional<std::uint64_t> bits = PlayerIdBits(playerId);
    if (!bits) return std::nullopt;
    std::shared_lock<std::shared_mutex> guard(playersLock_);
    return players_.NumberOf(*bits);
}

// Lookup and insert are one piece of work. With works running one after another, the second of two
// registrations of the same key finds the first's row and returns that player.
Registration EmbeddedStore::RegisterPlayer(const Player& candidate) {
    Registration result;
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        StatementCache& sql = WriterStatements(db);
        auto known = sql("SELECT id, name FROM players WHERE public_key=?1");
        known->Bind(1, Hex(candidate.publicKey));
        if (known->Step()) {
            result = Registration{Player{known->Text(0), candidate.publicKey, known->Text(1)}, false};
            return nullptr;
        }
        auto insert = sql(kInsertPlayer);
        insert->Bind(1, candidate.id).Bind(2, Hex(candidate.publicKey)).Bind(3, candidate.name);
        insert->Step();
        const auto number = static_cast<std::uint32_t>(sqlite3_last_insert_rowid(db.handle()));
        result = Registration{candidate, true};
        // players_ changes only in this returned function, so an insert that throws leaves memory
        // untouched. The id and name are copied in because it runs after the work has returned.
        return [this, number, id = PlayerIdBits(candidate.id).value_or(0), name = candidate.name] {
            std::unique_lock<std::shared_mutex> guard(playersLock_);
            players_.Add(number, id, name);
        };
    });
    return result;
}

std::optional<Player> EmbeddedStore::FindPlayer(const std::string& playerId) {
    return Guarded("reading a player", [&]() -> std::optional<Player> {
        auto lease = readers_->Borrow();
        auto row = lease.statements()("SELECT id, public_key, name FROM players WHERE id=?1");
        row->Bind(1, playerId);
        if (!row->Step()) return std::nullopt;
        return Player{row->Text(0), Unhex(row->Text(1)), row->Text(2)};
    });
}

bool EmbeddedStore::RenamePlayer(const std::string& playerId, const std::string& name) {
    const std::optional<std::uint32_t> number = NumberOf(playerId);
    if (!number) return false;
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        StatementCache& sql = WriterStatements(db);
        auto update = sql("UPDATE players SET name=?1 WHERE num=?2");
        update->Bind(1, name).Bind(2, static_cast<std::int64_t>(*number));
        update->Step();
        // Index items carry the player's number and EntryOf looks the name up in players_, so this
        // one change shows on every board.
        return [this, number = *number, name] {
            std::unique_lock<std::shared_mutex> guard(playersLock_);
            players_.Rename(number, name);
        };
    });
    return true;
}

void EmbeddedStore::IssueNonce(const Nonce& nonce) {
    const std::optional<std::uint32_t> number = NumberOf(nonce.playerId);
    if (!number) throw std::invalid_argument("a nonce for an unknown player");
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        StatementCache& sql = WriterStatements(db);
        auto insert = sql("INSERT INTO nonces(value, player_num, board, seed, issued_ms) VALUES(?1, ?2, ?3, ?4, ?5)");
        insert->Bind(1, nonce.value)
            .Bind(2, static_cast<std::int64_t>(*number))
            .Bind(3, nonce.board)
            .Bind(4, static_cast<std::int64_t>(nonce.seed))
            .Bind(5, nonce.issuedAtMs);
        insert->Step();
        // Nonces far past their lifetime are of no more use to anyone.
        auto prune = sql("DELETE FROM nonces WHERE issued_ms < ?1");
        // issued_ms has no index, so the delete walks the whole table; it runs once in 1024
        // nonces. Rows issued more than 24 hours before this nonce go, spent or not, and a submit
        // that names one of them later gets NonceInvalid.
        if (++issuedSincePrune_ >= 1024) {
            prune->Bind(1, nonce.issuedAtMs - 24 * 3600 * 1000LL);
            prune->Step();
            issuedSincePrune_ = 0;
        }
        return nullptr;
    });
}

std::optional<Nonce> EmbeddedStore::FindNonce(const std::string& value) {
    return Guarded("reading a nonce", [&]() -> std::optional<Nonce> {
        auto lease = readers_->Borrow();
        // The table holds the player's row number; the join turns it back into the public id.
        auto row = lease.statements()(
            "SELECT n.value, p.id, n.board, n.seed, n.issued_ms FROM nonces n JOIN players p ON p.num = n.player_num "
            "WHERE n.value=?1");
        row->Bind(1, value);
        if (!row->Step()) return std::nullopt;
        return Nonce{row->Text(0), row->Text(1), row->Text(2), static_cast<std::uint32_t>(row->Int(3)), row->Int(4)};
    });
}

// Makes the checks and row changes in one work, then reads the player's best and rank from the
// indexes once Write has returned. On a replay, board and periods are swapped for the first
// submit's, because that final read uses them.
SubmitResult EmbeddedStore::SubmitScore(const Submit& submit, std::int64_t nonceLifetimeMs) {
    const std::optional<std::uint32_t> number = NumberOf(submit.playerId);
    // An unknown player is told NonceInvalid even for an offline game without a nonce, and nothing
    // is written.
    if (!number) return SubmitResult{SubmitOutcome::NonceInvalid, {}, {}};
    SubmitResult result;
    std::string board = submit.board;
    std::array<std::string, kSpanCount> periods = submit.periods;
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        StatementCache& sql = WriterStatements(db);
        const auto player = static_cast<std::int64_t>(*number);
        auto earlier = sql("SELECT board, week, day FROM submits WHERE player_num=?1 AND submit_id=?2");
        earlier->Bind(1, player).Bind(2, submit.submitId);
        if (earlier->Step()) {
            result.outcome = SubmitOutcome::Replayed;
            board = earlier->Text(0);
            periods = {"all", earlier->Text(1), earlier->Text(2)};
            return nullptr;
        }
        if (!submit.nonce.empty()) {
            auto nonce = sql("SELECT player_num, board, issued_ms, spent FROM nonces WHERE value=?1");
            nonce->Bind(1, submit.nonce);
            // Wrong player, wrong board and too old are tested before spent, so another player's
            // spent nonce reads as invalid. With a lifetime of 60000, a nonce issued at 100000
            // passes at 160000 and fails at 160001.
            if (!nonce->Step() || nonce->Int(0) != player || nonce->Text(1) != submit.board ||
                submit.receivedAtMs - nonce->Int(2) > nonceLifetimeMs) {
                result.outcome = SubmitOutcome::NonceInvalid;
                return nullptr;
            }
            if (nonce->Int(3) != 0) {
                result.outcome = SubmitOutcome::NonceUsed;
                return nullptr;
            }
            auto spend = sql("UPDATE nonces SET spent=1 WHERE value=?1");
            spend->Bind(1, submit.nonce);
            spend->Step();
        }
        // Taken after the checks, so refused and replayed submits use up no tie. nextTie_ has no
        // lock here; it counts on works running one at a time.
        const std::uint64_t tie = nextTie_++;
        auto record = sql(
            kRecordSubmit);
        record->Bind(1, player)
            .Bind(2, submit.submitId)
            .Bind(3, submit.board)
            .Bind(4, submit.score)
            .Bind(5, static_cast<std::int64_t>(tie))
            .Bind(6, submit.receivedAtMs)
            .Bind(7, submit.periods[1])
            .Bind(8, submit.periods[2]);
        record->Step();
        auto keepBest = sql(
            kKeepBest);
        for (Span span : kSpans) {
            // SQLite takes no new bindings on a stepped statement until it is reset.
            keepBest->Reset();
            keepBest->Bind(1, submit.board)
                .Bind(2, static_cast<std::int64_t>(span))
                .Bind(3, submit.periods[static_cast<std::size_t>(span)])
                .Bind(4, player)
                .Bind(5, submit.score)
                .Bind(6, static_cast<std::int64_t>(tie));
            keepBest->Step();
        }
        result.outcome = SubmitOutcome::Accepted;
        // Captures submit by reference, so it has to run before SubmitScore returns. Offer must
        // follow the same rule as kKeepBest, or the index would drift from the bests table. An
        // index that IndexOf builds only now may already hold this submit, and offering it again
        // must change nothing.
        return [this, &submit, number = *number, tie] {
            for (Span span : kSpans) {
                std::shared_ptr<Index> index =
                    IndexOf(BoardKey{submit.board, span, submit.periods[static_cast<std::size_t>(span)]});
                std::unique_lock<std::shared_mutex> guard(index->lock);
                index->ranks.Offer(number, submit.score, tie);
            }
        };
    });
    // Runs for refused submits too. A span without an entry keeps best 0 and rank 0. CountBefore
    // gives the entries ahead, so 4 of them make rank 5; other players' submits that landed
    // meanwhile are counted as well.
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

// Looks under a shared lock first, then again under the exclusive one. Building keeps indexesLock_
// held, so one thread reads the rows while the rest wait and then find the finished index. When
// reading throws, nothing is stored and the next call tries again.
std::shared_ptr<EmbeddedStore::Index> EmbeddedStore::IndexOf(const BoardKey& key) {
    const std::string name = IndexName(key);
    {
        std::shared_lock<std::shared_mutex> reading(indexesLock_);
        auto it = indexes_.find(name);
        if (it != indexes_.end()) return it->second;
    }
    std::unique_lock<std::shared_mutex> guard(indexesLock_);
    auto it = indexes_.find(name);
    if (it != indexes_.end()) return it->second;  // another thread built it meanwhile
    auto index = std::make_shared<Index>();
    Guarded("reading the ranks", [&] {
        auto lease = readers_->Borrow();
        auto rows = lease.statements()("SELECT player_num, score, tie FROM bests WHERE board=?1 AND span=?2 AND period=?3");
        rows->Bind(1, key.board).Bind(2, static_cast<std::int64_t>(key.span)).Bind(3, key.period);
        std::vector<RankIndex::Item> items;
        while (rows->Step()) {
            items.push_back(RankIndex::Item{rows->Int(1), static_cast<std::uint64_t>(rows->Int(2)),
                                            static_cast<std::uint32_t>(rows->Int(0))});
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
    // With 2026-12-24 and 2026-12-25 in memory, asking for 2026-12-26 drops the 24th. front() is
    // the earliest only if indexes_ iterates in name order, so its type must keep that. Threads
    // still using the dropped index hold a shared_ptr and finish on it.
    if (sameSpan.size() >= 2 && name > sameSpan.front()) indexes_.erase(sameSpan.front());
    indexes_.emplace(name, index);
    return index;
}

// position counts from 0, rank from 1. Callers hold an index's lock here, so code that holds
// playersLock_ must not go for an index's lock, or the two could wait on each other.
Entry EmbeddedStore::EntryOf(const RankIndex::Item& item, std::size_t position) const {
    std::shared_lock<std::shared_mutex> guard(playersLock_);
    return Entry{position + 1, PlayerIdFromBits(players_.IdOf(item.member)), players_.NameOf(item.member), item.score,
                 item.tie};
}

Page EmbeddedStore::Top(const BoardKey& key, std::size_t limit, const std::optional<Cursor>& after) {
    std::shared_ptr<Index> index = IndexOf(key);
    // Held for the whole page, so that the total, the ranks and the entries belong to one state of
    // the board.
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
    std::size_t position = start;
    for (const RankIndex::Item& item : ranks.Slice(start, limit)) page.entries.push_back(EntryOf(item, position++));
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
    // Clamped at both ends: at position 1 with radius 3 on a board of 3, first is 0 and last is 2,
    // so Slice is asked for 3 entries. Size() - 1 cannot wrap, as the player's own entry is in the
    // index.
    const std::size_t first = *position > radius ? *position - radius : 0;
    const std::size_t last = std::min(index->ranks.Size() - 1, *position + radius);
    std::size_t at = first;
    for (const RankIndex::Item& item : index->ranks.Slice(first, last - first + 1)) entries.push_back(EntryOf(item, at++));
    return entries;
}

std::uint64_t EmbeddedStore::Total(const BoardKey& key) {
    std::shared_ptr<Index> index = IndexOf(key);
    std::shared_lock<std::shared_mutex> guard(index->lock);
    return index->ranks.Size();
}

std::vector<std::optional<std::int64_t>> EmbeddedStore::ScoresOf(const BoardKey& key,
                                                                 const std::vector<std::string>& playerIds) {
    std::vector<std::optional<std::int64_t>> scores(playerIds.size());
    std::shared_ptr<Index> index = IndexOf(key);
    std::shared_lock<std::shared_mutex> guard(index->lock);
    for (std::size_t i = 0; i < playerIds.size(); ++i) {
        // An unknown player, or one without an entry, leaves an empty place, so the answers line
        // up with playerIds.
        if (const std::optional<std::uint32_t> number = NumberOf(playerIds[i])) {
            if (const std::optional<RankIndex::Item> item = index->ranks.ItemOf(*number)) scores[i] = item->score;
        }
    }
    return scores;
}

void EmbeddedStore::KeepRecord(const BoardKey& key, const KeptRecord& kept) {
    const std::optional<std::uint32_t> number = NumberOf(kept.playerId);
    if (!number) throw std::invalid_argument("a record for an unknown player");
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        StatementCache& sql = WriterStatements(db);
        auto keep = sql(
            "INSERT INTO records(board, span, period, player_num, score, tie, record) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7) "
            "ON CONFLICT(board, span, period, player_num) DO UPDATE SET score=excluded.score, tie=excluded.tie, "
            "record=excluded.record WHERE excluded.score > records.score");
        keep->Bind(1, key.board)
            .Bind(2, static_cast<std::int64_t>(key.span))
            .Bind(3, key.period)
            .Bind(4, static_cast<std::int64_t>(*number))
            .Bind(5, kept.score)
            .Bind(6, static_cast<std::int64_t>(kept.tie))
            .Bind(7, sqlite::Value{SQLITE_BLOB, 0, 0, kept.record});
        keep->Step();
        // Runs in the same work as the insert and may remove the record just written: with ten
        // kept and 500 the lowest, a new player's 400 goes in as the eleventh and out again here.
        auto prune = sql(
            "DELETE FROM records WHERE board=?1 AND span=?2 AND period=?3 AND player_num NOT IN "
            "(SELECT player_num FROM records WHERE board=?1 AND span=?2 AND period=?3 "
            "ORDER BY score DESC, tie ASC LIMIT ?4)");
        prune->Bind(1, key.board)
            .Bind(2, static_cast<std::int64_t>(key.span))
            .Bind(3, key.period)
            .Bind(4, static_cast<std::int64_t>(kKeptRecords));
        prune->Step();
        return nullptr;
    });
}

// With a playerId this reads that player's record and its bytes. With null it lists the whole key
// and selects an empty fourth column, so the same loop serves both without loading the records.
// The list comes in no set order.
std::vector<KeptRecord> EmbeddedStore::ReadRecords(const BoardKey& key, const std::string* playerId) {
    return Guarded("reading kept records", [&] {
        auto lease = readers_->Borrow();
        auto rows = lease.statements()(
            playerId ? "SELECT p.id, r.score, r.tie, r.record FROM records r JOIN players p ON p.num = r.player_num "
                       "WHERE r.board=?1 AND r.span=?2 AND r.period=?3 AND p.id=?4"
                     : "SELECT p.id, r.score, r.tie, '' FROM records r JOIN players p ON p.num = r.player_num "
                       "WHERE r.board=?1 AND r.span=?2 AND r.period=?3");
        rows->Bind(1, key.board).Bind(2, static_cast<std::int64_t>(key.span)).Bind(3, key.period);
        if (playerId) rows->Bind(4, *playerId);
        std::vector<KeptRecord> kept;
        while (rows->Step()) {
            kept.push_back(KeptRecord{rows->Text(0), rows->Int(1), static_cast<std::uint64_t>(rows->Int(2)),
                                      rows->At(3).bytes});
        }
        return kept;
    });
}

std::optional<KeptRecord> EmbeddedStore::FindRecord(const BoardKey& key, const std::string& playerId) {
    std::vector<KeptRecord> kept = ReadRecords(key, &playerId);
    if (kept.empty()) return std::nullopt;
    // The primary key allows one row per player in a key, so the first is the only one.
    return std::move(kept.front());
}

std::vector<KeptRecord> EmbeddedStore::KeptRecords(const BoardKey& key) { return ReadRecords(key, nullptr); }

// One work does all the inserts. Instead of updating memory row by row, it drops the indexes and
// reads the players anew afterwards.
void EmbeddedStore::Load(const BulkLoad& load) {
    Write([&](sqlite::Connection& db) -> std::function<void()> {
        StatementCache& sql = WriterStatements(db);
        // A million random keys go into the key indexes: with them in memory the load takes
        // seconds, not minutes.
        db.Exec("PRAGMA cache_size=-512000");
        // Puts back the size set in the constructor, however the work ends, so the two numbers
        // must stay the same. Errors are swallowed because an exception leaving a destructor would
        // end the process.
        struct SmallCacheAgain {
            sqlite::Connection& db;
            ~SmallCacheAgain() {
                try {
                    db.Exec("PRAGMA cache_size=-16000");
                } catch (...) {
                    // A cache left large costs memory only.
                }
            }
        } restore{db};
        auto insertPlayer = sql(kInsertPlayer);
        std::vector<std::int64_t> numbers;
        numbers.reserve(load.players.size());
        for (const Player& player : load.players) {
            insertPlayer->Reset();
            insertPlayer->Bind(1, player.id).Bind(2, Hex(player.publicKey)).Bind(3, player.name);
            try {
                insertPlayer->Step();
            } catch (const sqlite::Error& e) {
                // Guarded lets this type through, so the caller hears of bad input and not of an
                // unreachable store.
                throw std::invalid_argument("bulk load: player " + player.id + ": " + e.what());
            }
            // numbers[i] is the row of players[i]. Scores name their player by that index, and
            // at() below throws for one out of range.
            numbers.push_back(sqlite3_last_insert_rowid(db.handle()));
        }
        auto keepBest = sql(
            kKeepBest);
        auto record = sql(
            kRecordSubmit);
        for (const BulkLoad::Score& score : load.scores) {
            const std::uint64_t tie = nextTie_++;
            const std::int64_t player = numbers.at(score.player);
            // A score without a submitId leaves no submits row, yet it takes a tie and counts in
            // bests.
            if (!score.submitId.empty()) {
                record->Reset();
                record->Bind(1, player)
                    .Bind(2, score.submitId)
                    .Bind(3, load.board)
                    .Bind(4, score.score)
                    .Bind(5, static_cast<std::int64_t>(tie))
                    .Bind(6, score.receivedAtMs)
                    .Bind(7, score.periods[1])
                    .Bind(8, score.periods[2]);
                record->Step();
            }
            for (Span span : kSpans) {
                keepBest->Reset();
                keepBest->Bind(1, load.board)
                    .Bind(2, static_cast<std::int64_t>(span))
                    .Bind(3, score.periods[static_cast<std::size_t>(span)])
                    .Bind(4, player)
                    .Bind(5, score.score)
                    .Bind(6, static_cast<std::int64_t>(tie));
                keepBest->Step();
            }
        }
        // Selecting from players finds the row number by id, so a nonce may also belong to a
        // player registered earlier. For an unknown id no row is inserted and no error is raised.
        auto insertNonce = sql(
            "INSERT INTO nonces(value, player_num, board, seed, issued_ms) "
            "SELECT ?1, num, ?3, ?4, ?5 FROM players WHERE id=?2");
        for (const Nonce& nonce : load.nonces) {
            insertNonce->Reset();
            insertNonce->Bind(1, nonce.value)
                .Bind(2, nonce.playerId)
                .Bind(3, nonce.board)
                .Bind(4, static_cast<std::int64_t>(nonce.seed))
                .Bind(5, nonce.issuedAtMs);
            insertNonce->Step();
        }
        return [this] {
            std::unique_lock<std::shared_mutex> guard(indexesLock_);
            indexes_.clear();  // rebuilt from the record when next asked for
        };
    });
    // Comes after Write so that the new connection sees the loaded rows; the work itself added
    // nobody to players_.
    Guarded("reading the players", [&] {
        sqlite::Connection connection = OpenConnection();
        ReadPlayers(connection);
    });
}

}  // namespace server
