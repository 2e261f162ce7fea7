/*
 * Serves a game's players, nonces, scores and rankings from two places: PostgreSQL as the record
 * and a Redis rank index derived from it. A submit commits to the record first and then puts the
 * resulting bests into the index; if that second step fails, the affected keys wait in a shared
 * list for the checker thread. Ranked reads go to the index, with the record filling in names it
 * lacks. The index in turn reads the record back through HasBestsAfter and ForEachBest when it
 * checks or rebuilds itself. Bulk loads write the record on several connections, then rebuild the
 * indexes they touched.
 */
#include "server/store/shared/SharedStore.h"

#include "server/Clock.h"
#include "server/store/shared/RedisCluster.h"
#include "server/store/shared/SharedSchema.h"
#include "server/store/shared/StoreErrors.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>
#include <thread>

namespace server::shared {

namespace {

// Serves both as the LIMIT of a ForEachBest page and as its end test: a page with fewer rows is
// the last.
constexpr int kBestsSlice = 20000;

// Two lower-case digits per byte, high half first: byte 0xAB gives "ab". The loop variable is
// unsigned so that bytes from 0x80 up don't become negative indexes into the digits.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// Reverses Hex. It expects lower-case digits, which both Hex and PostgreSQL's encode(..., 'hex')
// produce; a last digit without a partner is dropped.
std::string Unhex(std::string_view hex) {
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(value(hex[i]) * 16 + value(hex[i + 1])));
    return out;
}

// A PostgreSQL array literal of texts, each quoted: a value is data whatever it holds.
std::string TextArray(const std::vector<std::string>& values) {
    std::string out = "{";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ',';
        out += '"';
        for (char c : values[i]) {
            // Inside the quotes only these two characters have a meaning, so a"b becomes "a\"b".
            // The quotes also keep an element spelled NULL a text rather than a null.
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// Elements stand in span order. PostgreSQL counts array elements from 1, so span 0 is element 1 on
// that side.
std::string TextArray(const std::array<std::string, kSpanCount>& values) {
    return TextArray(std::vector<std::string>(values.begin(), values.end()));
}

// A field of COPY's text format.
void CopyField(std::string& out, std::string_view value) {
    // Raw tabs and newlines would split the field or the row. Doubling the backslash keeps a value
    // such as \N from being read as COPY's null.
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

template <typename... Fields>
void CopyRow(std::string& out, const Fields&... fields) {
    // The fold runs left to right over the fields, so every field but the first gets a tab before
    // it: a, b, c becomes a, tab, b, tab, c, newline.
    bool first = true;
    ((out += first ? "" : "\t", first = false, CopyField(out, fields)), ...);
    out += '\n';
}

// Feeds COPY in slices of about a megabyte.
template <typename Row>
std::function<bool(std::string&)> CopySource(std::size_t count, Row row) {
    // The position lives on the heap because std::function may copy the lambda: all copies then
    // advance one counter, and no row is sent twice.
    auto next = std::make_shared<std::size_t>(0);
    return [count, row, next](std::string& buffer) {
        while (*next < count && buffer.size() < (1 << 20)) row(buffer, (*next)++);
        // False means that this slice was the last, and it may still carry rows. The size is
        // tested before each row, so a slice can pass the megabyte by one row.
        return *next < count;
    };
}

// The span columns hold the enum's number, the same number that indexes the per-span arrays here.
std::string SpanText(Span span) { return std::to_string(static_cast<int>(span)); }

} // namespace

// A refusal and a lost connection look alike to callers, so code that must tell them apart has to
// catch StoreRefused inside f, as SubmitScore does.
template <typename F>
decltype(auto) SharedStore::Record(F&& f) {
    try {
        return pg_.use(std::forward<F>(f));
    } catch (const StoreUnreachable& e) {
        throw StoreUnavailable(e.what());
    } catch (const StoreRefused& e) {
        throw StoreUnavailable(e.what());
    }
}

// Needs index_, which the constructor sets only after Redis has answered. Anything but
// StoreUnreachable passes through unchanged.
template <typename F>
decltype(auto) SharedStore::Index(F&& f) {
    try {
        return f(*index_);
    } catch (const StoreUnreachable& e) {
        throw StoreUnavailable(e.what());
    }
}

// The pool's factory keeps its own copy of the connection string. Reading options_ here relies on
// it being declared before pg_, since members are initialised in declaration order.
SharedStore::SharedStore(SharedStoreOptions options)
    : options_(std::move(options)), pg_([conninfo = options_.postgres] { return std::make_unique<PgConnection>(conninfo); }) {
    try {
        // The schema must exist before any other statement runs. The name is copied into a string
        // because the query result is a temporary.
        const std::string database = pg_.use([](PgConnection& db) {
            EnsureSchema(db);
            return std::string(db.exec("SELECT current_database()").text(0, 0));
        });
        // Without the cluster flag exactly one address is accepted; none or several throws
        // invalid_argument, which the handlers below leave as it is.
        std::unique_ptr<RedisLink> link;
        if (options_.cluster)
            link = std::make_unique<RedisCluster>(options_.redis);
        else if (options_.redis.size() == 1)
            link = std::make_unique<SingleRedis>(options_.redis.front());
        else
            throw std::invalid_argument("the shared store needs one Redis address, or a cluster's");
        // Fail at start, not at the first request, when Redis is not there.
        link->run("m3:{start}", RedisCommand{"PING"});
        // The index gets this store as its source of truth. It is declared after pg_, so it is
        // destroyed first and its source's connections outlive it.
        index_ = std::make_unique<RankIndex>(std::move(link), static_cast<RankSource&>(*this), database);
    } catch (const StoreUnreachable& e) {
        throw StoreUnavailable(e.what());
    } catch (const StoreRefused& e) {
        throw StoreUnavailable(e.what());
    }
    // Started last, because the loop uses index_ straight away. With zero or less there is no
    // thread, and dirty indexes wait for a direct call of CheckIndexes.
    if (options_.checkEverySeconds > 0) checker_ = std::thread([this] { CheckLoop(); });
}

SharedStore::~SharedStore() {
    {
        // The flag changes under the mutex so that CheckLoop can't test it, find it false and then
        // miss the notification before it sleeps.
        std::lock_guard lock(stopMutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    // Waits for a round in progress to finish, so the thread is gone before the members it uses
    // are destroyed. Without a checker thread there is nothing to join.
    if (checker_.joinable()) checker_.join();
}

// One public key means one player. Registering a known key returns the stored id and name with
// false, and the candidate's own id and name are dropped.
Registration SharedStore::RegisterPlayer(const Player& candidate) {
    return Record([&](PgConnection& db) {
        const auto inserted = db.run("register",
                                     "INSERT INTO match3_players (id, public_key, name) VALUES ($1, $2, $3) "
                                     "ON CONFLICT (public_key) DO NOTHING RETURNING id",
                                     {candidate.id, Hex(candidate.publicKey), candidate.name});
        // DO NOTHING returns no row on a conflict, so one row means that the candidate went in.
        // Otherwise the key was there already, and the second query fetches its owner.
        if (inserted.rows() == 1) return Registration{candidate, true};
        const auto earlier = db.run("player_by_key", "SELECT id, name FROM match3_players WHERE public_key = $1",
                                    {Hex(candidate.publicKey)});
        if (earlier.rows() != 1) throw StoreUnavailable("PostgreSQL: a registered key went missing");
        return Registration{{std::string(earlier.text(0, 0)), candidate.publicKey, std::string(earlier.text(0, 1))}, false};
    });
}

std::optional<Player> SharedStore::FindPlayer(const std::string& playerId) {
    return Record([&](PgConnection& db) -> std::optional<Player> {
        // The key column holds hex text, which Unhex turns back into the raw bytes that
        // RegisterPlayer was given.
        const auto r = db.run("player", "SELECT public_key, name FROM match3_players WHERE id = $1", {playerId});
        if (r.rows() == 0) return std::nullopt;
        return Player{playerId, Unhex(r.text(0, 0)), std::string(r.text(0, 1))};
    });
}

bool SharedStore::RenamePlayer(const std::string& playerId, const std::string& name) {
    const bool found = Record([&](PgConnection& db) {
        // PostgreSQL counts matched rows even when the name stays the same, so a repeated rename
        // still returns true and reaches Redis again. An unknown id matches nothing and leaves the
        // index alone.
        return db.run("rename", "UPDATE match3_players SET name = $2 WHERE id = $1", {playerId, name}).affected() == 1;
    });
    // Recorded; if Redis misses it the device is told 503 and renames again.
    if (found) Index([&](RankIndex& index) { index.SetName(options_.boards, playerId, name); });
    return found;
}

void SharedStore::IssueNonce(const Nonce& nonce) {
    Record([&](PgConnection& db) {
        db.run("issue_nonce",
               "INSERT INTO match3_nonces (value, player_id, board, seed, issued_at_ms) VALUES ($1, $2, $3, $4, $5)",
               {nonce.value, nonce.playerId, nonce.board, std::to_string(nonce.seed), std::to_string(nonce.issuedAtMs)});
    });
}

// Only looks the nonce up and doesn't spend it; SubmitScore hands the value to match3_submit for
// that decision.
std::optional<Nonce> SharedStore::FindNonce(const std::string& value) {
    return Record([&](PgConnection& db) -> std::optional<Nonce> {
        const auto r = db.run("nonce", "SELECT player_id, board, seed, issued_at_ms FROM match3_nonces WHERE value = $1",
                              {value});
        if (r.rows() == 0) return std::nullopt;
        // The seed is read as 64 bits and then narrowed, because its upper half doesn't fit a
        // signed 32-bit number: 4294967295 comes back whole.
        return Nonce{value, std::string(r.text(0, 0)), std::string(r.text(0, 1)), static_cast<std::uint32_t>(r.int64(0, 2)),
                     r.int64(0, 3)};
    });
}

SubmitResult SharedStore::SubmitScore(const Submit& submit, std::int64_t nonceLifetimeMs) {
    // Refused before anything is written, so a score that the index can't order exactly never
    // enters the record through a submit.
    if (submit.score < 0 || submit.score > kMaxFoldedScore)
        throw StoreUnavailable("the shared store ranks scores up to " + std::to_string(kMaxFoldedScore) + " only");
    // The order must match $1 to $8 of match3_submit; both calls below share this list.
    const std::vector<PgParam> params = {submit.playerId, submit.board, submit.submitId, submit.nonce,
                                         std::to_string(submit.score), std::to_string(submit.receivedAtMs),
                                         TextArray(submit.periods), std::to_string(nonceLifetimeMs)};
    // First the record, committed to disk (the connection's commits are synchronous).
    const PgResult r = Record([&](PgConnection& db) {
        // Caught inside the lambda, before Record would turn the refusal into StoreUnavailable. No
        // transaction is open here, so the failed statement has undone itself and the same
        // connection can run it again. A second refusal is not retried.
        try {
            return db.run("submit", "SELECT * FROM match3_submit($1, $2, $3, $4, $5, $6, $7, $8)", params);
        } catch (const StoreRefused& e) {
            // The same submit with another nonce, recorded a moment earlier by another
            // request: now it is a replay.
            if (!e.isUniqueViolation()) throw;
            return db.run("submit", "SELECT * FROM match3_submit($1, $2, $3, $4, $5, $6, $7, $8)", params);
        }
    });
    // Returned with its default values when the nonce is invalid or the function gives no row.
    SubmitResult result;
    const std::string_view outcome = r.rows() ? r.text(0, 0) : "nonce_invalid";
    if (outcome == "nonce_invalid") return result;
    if (outcome == "nonce_used") {
        result.outcome = SubmitOutcome::NonceUsed;
        return result;
    }
    result.outcome = outcome == "accepted" ? SubmitOutcome::Accepted : SubmitOutcome::Replayed;
    // From here the answer has one row per span. Outcome, board and the text in column 6 are read
    // from the first row, the other columns from each row.
    if (r.rows() != static_cast<int>(kSpanCount)) throw StoreUnavailable("PostgreSQL: a submit without its three bests");
    // Board and periods come from the record's answer rather than from the submit, so the index is
    // updated under the keys that the record reports.
    const std::string board(r.text(0, 1));
    std::array<std::string, kSpanCount> periods;
    std::array<Cursor, kSpanCount> bests;
    for (int row = 0; row < r.rows(); ++row) {
        // Rows are placed by their span number, so their order doesn't matter. A negative number
        // turns into a huge unsigned one and fails the same test as one that is too large.
        const auto s = static_cast<std::size_t>(r.int64(row, 2));
        if (s >= kSpanCount) throw StoreUnavailable("PostgreSQL: a best in no span");
        periods[s] = std::string(r.text(row, 3));
        bests[s] = {r.int64(row, 4), static_cast<std::uint64_t>(r.int64(row, 5))};
        // Checked for every span before Put, so a tie outside the exact range sends none of the
        // bests to the index.
        if (bests[s].tie < 1 || bests[s].tie > kMaxFoldedTie)
            throw StoreUnavailable("tie " + std::to_string(bests[s].tie) + " is beyond the 1 to " +
                                   std::to_string(kMaxFoldedTie) + " the rank index orders exactly");
        result.best[s] = bests[s].score;
    }
    // Then the index. A replay puts the same bests again, which also mends an index that
    // missed them the first time.
    try {
        // Called directly rather than through Index, because a failure must first mark the keys as
        // dirty.
        result.rank = index_->Put(board, periods, submit.playerId, std::string(r.text(0, 6)), bests);
    } catch (const StoreUnreachable& e) {
        // Request threads and the checker share this list. One key per span goes in, since it
        // isn't known which of them Redis took.
        std::lock_guard lock(dirtyMutex_);
        for (Span span : kSpans) dirty_.push_back({board, span, periods[static_cast<std::size_t>(span)]});
        // Recorded but not acknowledged: the device sends it again and gets the first answer.
        throw StoreUnavailable(e.what());
    }
    return result;
}

// Returns one entry per ranked best, in the same order; RankOf relies on that. A name that neither
// side knows stays empty.
std::vector<Entry> SharedStore::Named(const std::string& board, const std::vector<RankedBest>& ranked) {
    // Names come with the entries from Redis; the record fills in any Redis has lost.
    std::vector<std::string> missing;
    for (const auto& r : ranked)
        if (!r.best.name) missing.push_back(r.best.playerId);
    std::map<std::string, std::string, std::less<>> names;
    // When Redis has all the names, PostgreSQL isn't asked at all.
    if (!missing.empty()) {
        Record([&](PgConnection& db) {
            const auto r = db.run("names", "SELECT id, name FROM match3_players WHERE id = ANY($1::text[])", {TextArray(missing)});
            for (int row = 0; row < r.rows(); ++row) names.emplace(r.text(row, 0), r.text(row, 1));
        });
        // Writes the names found back to Redis, so that later reads needn't go to the record for
        // them.
        Index([&](RankIndex& index) {
            index.FillNames(board, std::vector<std::pair<std::string, std::string>>(names.begin(), names.end()));
        });
    }
    std::vector<Entry> out;
    for (const auto& r : ranked) {
        std::string name;
        if (r.best.name) {
            name = *r.best.name;
        } else if (const auto found = names.find(r.best.playerId); found != names.end()) {
            name = found->second;
        }
        out.push_back({r.rank, r.best.playerId, std::move(name), r.best.score, r.best.tie});
    }
    return out;
}

Page SharedStore::Top(const BoardKey& key, std::size_t limit, const std::optional<Cursor>& after) {
    auto [total, ranked] = Index([&](RankIndex& index) { return index.Top(key, limit, after); });
    return Page{total, Named(key.board, ranked)};
}

std::optional<Entry> SharedStore::RankOf(const BoardKey& key, const std::string& playerId) {
    const auto ranked = Index([&](RankIndex& index) { return index.RankOf(key, playerId); });
    if (!ranked) return std::nullopt;
    // front() is valid because Named returns exactly as many entries as it is given, here one.
    return Named(key.board, {*ranked}).front();
}

std::vector<Entry> SharedStore::Around(const BoardKey& key, const std::string& playerId, std::size_t radius) {
    return Named(key.board, Index([&](RankIndex& index) { return index.Around(key, playerId, radius); }));
}

std::uint64_t SharedStore::Total(const BoardKey& key) {
    return Index([&](RankIndex& index) { return index.Total(key); });
}

std::vector<std::optional<std::int64_t>> SharedStore::ScoresOf(const BoardKey& key,
                                                               const std::vector<std::string>& playerIds) {
    return Index([&](RankIndex& index) { return index.ScoresOf(key, playerIds); });
}

// The upsert and the pruning share a transaction, so a failure in the second also undoes the
// first.
void SharedStore::KeepRecord(const BoardKey& key, const KeptRecord& kept) {
    Record([&](PgConnection& db) {
        db.transaction([&] {
            // Only a strictly higher score replaces the row. With 500 stored, another 500 keeps
            // the earlier tie and record, while 501 replaces all three.
            db.run("keep_record",
                   "INSERT INTO match3_records AS r (board, span, period, player_id, score, tie, record) "
                   "VALUES ($1, $2, $3, $4, $5, $6, decode($7, 'hex')) ON CONFLICT (board, span, period, player_id) "
                   "DO UPDATE SET score = EXCLUDED.score, tie = EXCLUDED.tie, record = EXCLUDED.record "
                   "WHERE EXCLUDED.score > r.score",
                   {key.board, SpanText(key.span), key.period, kept.playerId, std::to_string(kept.score),
                    std::to_string(kept.tie), Hex(kept.record)});
            // Keeps the best kKeptRecords rows, the lower tie first among equal scores. The row
            // just written may itself be the one deleted when it ranks below them.
            db.run("prune_records",
                   "DELETE FROM match3_records WHERE board = $1 AND span = $2 AND period = $3 AND player_id NOT IN "
                   "(SELECT player_id FROM match3_records WHERE board = $1 AND span = $2 AND period = $3 "
                   "ORDER BY score DESC, tie ASC LIMIT $4)",
                   {key.board, SpanText(key.span), key.period, std::to_string(kKeptRecords)});
        });
    });
}

std::optional<KeptRecord> SharedStore::FindRecord(const BoardKey& key, const std::string& playerId) {
    return Record([&](PgConnection& db) -> std::optional<KeptRecord> {
        const auto r = db.run("find_record",
                              "SELECT score, tie, encode(record, 'hex') FROM match3_records "
                              "WHERE board = $1 AND span = $2 AND period = $3 AND player_id = $4",
                              {key.board, SpanText(key.span), key.period, playerId});
        if (r.rows() == 0) return std::nullopt;
        return KeptRecord{playerId, r.int64(0, 0), static_cast<std::uint64_t>(r.int64(0, 1)), Unhex(r.text(0, 2))};
    });
}

// Lists who has a kept record, without its bytes: the record field is left empty, and FindRecord
// fetches it for one player. The rows come in no set order.
std::vector<KeptRecord> SharedStore::KeptRecords(const BoardKey& key) {
    return Record([&](PgConnection& db) {
        const auto r = db.run("kept_records",
                              "SELECT player_id, score, tie FROM match3_records WHERE board = $1 AND span = $2 AND period = $3",
                              {key.board, SpanText(key.span), key.period});
        std::vector<KeptRecord> kept;
        for (int row = 0; row < r.rows(); ++row)
            kept.push_back({std::string(r.text(row, 0)), r.int64(row, 1), static_cast<std::uint64_t>(r.int64(row, 2)), {}});
        return kept;
    });
}

// Tells the index whether the record holds settled bests with a tie above the given one. It uses
// the pool directly, so failures keep their own types until the code that called the index handles
// them.
bool SharedStore::HasBestsAfter(const BoardKey& key, std::uint64_t tie, std::int64_t settledMs) {
    return pg_.use([&](PgConnection& db) {
        // Age is measured by PostgreSQL's clock, so the servers' clocks play no part. With
        // settledMs at 2000, a best recorded 1.5 seconds ago doesn't count yet. PostgreSQL writes
        // true as "t".
        return db.run("bests_after",
                      "SELECT EXISTS (SELECT 1 FROM match3_bests WHERE board = $1 AND span = $2 AND period = $3 "
                      "AND tie > $4 AND recorded_at <= now() - $5 * interval '1 millisecond')",
                      {key.board, SpanText(key.span), key.period, std::to_string(tie), std::to_string(settledMs)})
                   .text(0, 0) == "t";
    });
}

void SharedStore::ForEachBest(const BoardKey& key, bool withNames,
                              const std::function<void(const std::vector<IndexedBest>&)>& slice) {
    // Keyset pages along the primary key: each page is one quick index range.
    const std::string page =
        withNames ? "SELECT b.player_id, b.score, b.tie, p.name FROM match3_bests b JOIN match3_players p ON p.id = b.player_id "
                    "WHERE b.board = $1 AND b.span = $2 AND b.period = $3 AND b.player_id > $4 ORDER BY b.player_id LIMIT "
                  : "SELECT player_id, score, tie FROM match3_bests WHERE board = $1 AND span = $2 "
                    "AND period = $3 AND player_id > $4 ORDER BY player_id LIMIT ";
    std::string after;
    while (true) {
        std::vector<IndexedBest> bests;
        // The connection goes back before slice runs, so a slow consumer doesn't hold it. Each
        // page is a query of its own, so writes made between pages can show up in later ones.
        pg_.use([&](PgConnection& db) {
            const auto r = db.run(withNames ? "bests_page_named" : "bests_page", page + std::to_string(kBestsSlice),
                                  {key.board, SpanText(key.span), key.period, after});
            bests.reserve(static_cast<std::size_t>(r.rows()));
            // Column 3 exists only in the query with the join, so it is read only when names were
            // asked for.
            for (int row = 0; row < r.rows(); ++row)
                bests.push_back({std::string(r.text(row, 0)), r.int64(row, 1), static_cast<std::uint64_t>(r.int64(row, 2)),
                                 withNames ? std::optional<std::string>(r.text(row, 3)) : std::nullopt});
        });
        // Reached when the rows fill whole pages: 40000 rows give two full pages and then an empty
        // one, whereas 45000 end after the page of 5000. slice never gets an empty vector.
        if (bests.empty()) return;
        after = bests.back().playerId;
        slice(bests);
        if (bests.size() < static_cast<std::size_t>(kBestsSlice)) return;
    }
}

void SharedStore::Load(const BulkLoad& load) {
    // All scores are checked before PostgreSQL is touched. Later steps use s.player as an index
    // without testing it again.
    for (const auto& s : load.scores) {
        if (s.player >= load.players.size()) throw std::invalid_argument("a loaded score names no loaded player");
        if (s.score < 0 || s.score > kMaxFoldedScore)
            throw std::invalid_argument("the shared store ranks scores up to " + std::to_string(kMaxFoldedScore) + " only");
    }
    // Ties for the loaded scores, in order: a block of the sequence every server shares.
    // ALTER SEQUENCE (a change to nothing) holds off other servers' nextval until the block
    // is taken.
    const auto count = static_cast<std::int64_t>(load.scores.size());
    // With no scores no ties are taken, and the 0 is never used. This transaction commits before
    // the copies start, so a load that fails later leaves a gap in the ties.
    const std::int64_t firstTie = count == 0 ? 0 : Record([&](PgConnection& db) {
        return db.transaction([&] {
            db.exec("ALTER SEQUENCE match3_tie INCREMENT BY 1");
            const std::int64_t first = db.exec("SELECT nextval('match3_tie')").int64(0, 0);
            // Moves the sequence to the block's last tie: with first 101 and 3 scores it is set to
            // 103, the load uses 101 to 103, and the next nextval gives 104.
            db.run("take_ties", "SELECT setval('match3_tie', $1)", {std::to_string(first + count - 1)});
            return first;
        });
    });
    // A score's tie follows its position in load.scores, whatever order the rows are copied in.
    auto tieOf = [&](std::size_t score) { return std::to_string(firstTie + static_cast<std::int64_t>(score)); };

    // Keep-best within the load, per span and period: the index of each player's winning
    // score (the first of equal ones keeps its earlier tie). Loads hold few periods.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    // For each span, a list of periods, each with one slot per player that holds the index of the
    // winning score, or kNone.
    std::array<std::vector<std::pair<std::string, std::vector<std::size_t>>>, kSpanCount> winners;
    for (std::size_t i = 0; i < load.scores.size(); ++i) {
        const auto& s = load.scores[i];
        for (std::size_t span = 0; span < kSpanCount; ++span) {
            auto& periods = winners[span];
            // Searches from the period added last, which is found at once when neighbouring scores
            // share a period.
            auto at = std::find_if(periods.rbegin(), periods.rend(), [&](const auto& p) { return p.first == s.periods[span]; });
            if (at == periods.rend()) {
                periods.emplace_back(s.periods[span], std::vector<std::size_t>(load.players.size(), kNone));
                // emplace_back may move the elements and invalidates the iterator, so it is taken
                // again.
                at = periods.rbegin();
            }
            auto& w = at->second[s.player];
            // Scores are visited in tie order, so the strict comparison keeps the earlier of
            // equals: 300 at index 0, 500 at 4 and 500 at 7 leave 4.
            if (w == kNone || s.score > load.scores[w].score) w = i;
        }
    }

    // Rows go in in key order (player id first), so each primary key grows at its right edge
    // instead of splitting pages all over.
    std::vector<std::size_t> byId(load.players.size());
    // byId[n] becomes the position in load.players of the n-th player by id; the load itself is
    // not reordered.
    for (std::size_t i = 0; i < byId.size(); ++i) byId[i] = i;
    std::sort(byId.begin(), byId.end(), [&](std::size_t a, std::size_t b) { return load.players[a].id < load.players[b].id; });
    std::vector<std::size_t> scoresById;
    // The scores in their players' order, each player's in the order given.
    std::vector<std::size_t> firstOf(load.players.size() + 1, 0);
    {
        // The inverse of byId: from a player's position in the load to their place in id order.
        std::vector<std::size_t> place(load.players.size());
        for (std::size_t n = 0; n < byId.size(); ++n) place[byId[n]] = n;
        // A counting sort, which keeps each player's scores in order. Take players "b" and "a"
        // with scores by players 0, 1, 0: place is {1, 0}, the counts sum up to firstOf {0, 1, 3},
        // and scoresById becomes {1, 0, 2}.
        for (const auto& s : load.scores) ++firstOf[place[s.player] + 1];
        for (std::size_t n = 1; n < firstOf.size(); ++n) firstOf[n] += firstOf[n - 1];
        // The next free slot for each player; the last element of firstOf is the total and starts
        // no one's range.
        std::vector<std::size_t> next(firstOf.begin(), firstOf.end() - 1);
        scoresById.assign(load.scores.size(), 0);
        for (std::size_t i = 0; i < load.scores.size(); ++i) scoresById[next[place[load.scores[i].player]]++] = i;
    }

    // One COPY per table (per span for the bests) on connections of their own, at once; each
    // holds its transaction open until all are done, and all commit or none does.
    struct Part {
        std::string sql;
        // Can be read through only once, as its position moves on. The sources refer to Load's
        // local data, which must stay unchanged until the copies are joined.
        std::function<bool(std::string&)> rows;
    };
    std::vector<Part> parts;
    parts.push_back({"COPY match3_players (id, public_key, name) FROM STDIN",
                     CopySource(load.players.size(), [&](std::string& out, std::size_t n) {
                         const Player& p = load.players[byId[n]];
                         CopyRow(out, p.id, Hex(p.publicKey), p.name);
                     })});
    parts.push_back({"COPY match3_nonces (value, player_id, board, seed, issued_at_ms) FROM STDIN",
                     CopySource(load.nonces.size(), [&](std::string& out, std::size_t i) {
                         const Nonce& n = load.nonces[i];
                         CopyRow(out, n.value, n.playerId, n.board, std::to_string(n.seed), std::to_string(n.issuedAtMs));
                     })});
    parts.push_back({"COPY match3_submits (player_id, submit_id, board, score, tie, received_at_ms, periods) FROM STDIN",
                     CopySource(load.scores.size(), [&](std::string& out, std::size_t n) {
                         // n counts rows in player order, while i is the score's place in the
                         // load; the tie must come from i.
                         const std::size_t i = scoresById[n];
                         const auto& s = load.scores[i];
                         CopyRow(out, load.players[s.player].id, s.submitId, load.board, std::to_string(s.score), tieOf(i),
                                 std::to_string(s.receivedAtMs), TextArray(s.periods));
                     })});
    for (std::size_t span = 0; span < kSpanCount; ++span) {
        // Each pair of span and period has a COPY, and so a connection, of its own: four pairs
        // make seven parts along with players, nonces and submits.
        for (const auto& [period, winner] : winners[span]) {
            parts.push_back({"COPY match3_bests (board, span, period, player_id, score, tie) FROM STDIN",
                             CopySource(winner.size(), [&, span, &period = period, &winner = winner](std::string& out, std::size_t n) {
                                 const std::size_t p = byId[n];
                                 // A player without a score in this period adds no row; CopySource
                                 // simply moves on to the next.
                                 if (winner[p] == kNone) return;
                                 CopyRow(out, load.board, std::to_string(span), period, load.players[p].id,
                                         std::to_string(load.scores[winner[p]].score), tieOf(winner[p]));
                             })});
        }
    }
    // Held outside the threads, so the transactions stay open after the copies end. Both vectors
    // have their full size beforehand, so each thread writes only its own slot and needs no lock.
    std::vector<std::optional<Pool<PgConnection>::Lease>> leases(parts.size());
    std::vector<std::exception_ptr> failures(parts.size());
    {
        std::vector<std::thread> copies;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            copies.emplace_back([&, i] {
                // An exception that left the thread's function would end the process, so it is
                // stored and handled after the join.
                try {
                    leases[i].emplace(pg_.lease());
                    (*leases[i])->exec("BEGIN");
                    (*leases[i])->copyIn(parts[i].sql, parts[i].rows);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
        for (auto& t : copies) t.join();
    }
    std::exception_ptr failed;
    for (const auto& f : failures)
        if (f && !failed) failed = f;
    // Players first: a server lost between these commits leaves players without scores at
    // worst, never scores without players.
    for (auto& lease : leases) {
        // Empty when the part never got a connection, so there is no transaction to end.
        if (!lease) continue;
        try {
            (*lease)->exec(failed ? "ROLLBACK" : "COMMIT");
        } catch (...) {
            // The connection's state is unknown after a failed COMMIT or ROLLBACK. A failed COMMIT
            // also sets failed, which turns the remaining parts to ROLLBACK.
            lease->markBroken();
            if (!failed) failed = std::current_exception();
        }
    }
    // The copies used their leases directly, without Record, so its translation is done here.
    // Other exceptions leave unchanged.
    if (failed) {
        try {
            std::rethrow_exception(failed);
        } catch (const StoreRefused& e) {
            if (e.isUniqueViolation()) throw std::invalid_argument("a loaded player exists already: " + std::string(e.what()));
            throw StoreUnavailable(e.what());
        } catch (const StoreUnreachable& e) {
            throw StoreUnavailable(e.what());
        }
    }

    // The planner learns of the new rows now rather than at autovacuum's next round, so the
    // rebuild's pages are read along the primary key instead of by scanning the table.
    Record([](PgConnection& db) { db.exec("ANALYZE match3_players, match3_submits, match3_bests, match3_nonces"); });

    // Then the indexes, from the record, each on a thread of its own.
    std::vector<BoardKey> keys;
    // The same pairs of span and period that got a COPY of bests above.
    for (std::size_t span = 0; span < kSpanCount; ++span)
        for (const auto& entry : winners[span]) keys.push_back({load.board, static_cast<Span>(span), entry.first});
    std::vector<std::thread> rebuilds;
    std::vector<std::exception_ptr> rebuildFailures(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        rebuilds.emplace_back([&, i] {
            try {
                Index([&](RankIndex& index) { index.Rebuild(keys[i], true); });
            } catch (...) {
                rebuildFailures[i] = std::current_exception();
            }
        });
    }
    for (auto& t : rebuilds) t.join();
    // Rethrown only after all threads are joined, since destroying a joinable thread ends the
    // process. The record is already committed at this point, so the loaded rows stay.
    for (const auto& f : rebuildFailures)
        if (f) std::rethrow_exception(f);
}

void SharedStore::CheckIndexes() {
    std::vector<BoardKey> keys;
    {
        // Taking the whole list at once keeps the lock short, and submits can add new keys while
        // the rebuilds run.
        std::lock_guard lock(dirtyMutex_);
        keys.swap(dirty_);
    }
    // Marks where the dirty keys end. With 3 of them, 2 boards and 3 spans there are 9 keys: 0 to
    // 2 are rebuilt outright, 3 to 8 only checked. A dirty key may belong to a period that has
    // ended, which the current-period checks wouldn't reach.
    const std::size_t dirtyCount = keys.size();
    const auto periods = PeriodsOf(SystemClock().NowMs());
    for (const auto& board : options_.boards)
        for (Span span : kSpans) keys.push_back({board, span, periods[static_cast<std::size_t>(span)]});
    for (std::size_t i = 0; i < keys.size(); ++i) {
        try {
            if (i < dirtyCount)
                index_->Rebuild(keys[i], true);
            else
                index_->Check(keys[i], options_.settledMs);
        } catch (const std::exception& e) {
            // One failing key doesn't stop the others. A dirty key goes back for the next round; a
            // current one needs no note while its period lasts, as each round visits it anyway.
            if (i < dirtyCount) {
                std::lock_guard lock(dirtyMutex_);
                dirty_.push_back(keys[i]);
            }
            std::fprintf(stderr, "match3-server: the rank index of %s %s %s: %s\n", keys[i].board.c_str(),
                         std::string(SpanName(keys[i].span)).c_str(), keys[i].period.c_str(), e.what());
        }
    }
}

void SharedStore::CheckLoop() {
    std::unique_lock lock(stopMutex_);
    while (!stopping_) {
        // The mutex is released during the round, so the destructor can set stopping_ without
        // waiting for it. The first round runs as soon as the thread starts.
        lock.unlock();
        CheckIndexes();
        lock.lock();
        // The predicate is tested before sleeping, so a stop requested during the round ends the
        // loop at once, and a spurious wake-up doesn't start a round early.
        stopSignal_.wait_for(lock, std::chrono::seconds(options_.checkEverySeconds), [this] { return stopping_; });
    }
}

} // namespace server::shared
