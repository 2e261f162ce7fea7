#pragma once
// What the server's handlers ask of a leaderboard store. Two stores stand behind it: the
// embedded one (an SQLite file and an in-process rank index) and the shared one (PostgreSQL
// as the record, Redis sorted sets as the index). Handlers validate every input before it
// gets here (ids, names, boards, scores, limits), so a store trusts what it is given and
// answers only with the outcomes listed below.
//
// Every method may be called from many threads at once; a store does its own locking.
// A store that cannot reach its durable record throws StoreUnavailable; the handler answers
// 503 and nothing counts as accepted unless the method returned.
//
// Order, on every store alike: entries of one board, span and period are ranked by score
// descending, then by tie ascending. `tie` is the store's arrival count of the submit that set
// the entry: a 64-bit number that only grows, across restarts and across the processes that
// share a store, so of two equal scores the earlier submit ranks higher. Rank 1 is the top.
// A rank is 1 + the number of entries that come strictly before the entry in that order.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/Span.h"

namespace server {

// The durable record cannot be reached or refused the write: nothing was recorded.
class StoreUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Player {
    std::string id;         // the server's id for the player (see PlayerId.h)
    std::string publicKey;  // the raw 32 bytes of the device's Ed25519 public key
    std::string name;       // validated display name, stored as given
};

struct Registration {
    Player player;
    bool created = false;  // false: that key was registered before; `player` is the earlier one
};

// A game nonce, issued by POST /v1/games and spent by one submit. The seed is for a later
// check that replays the game from its record.
struct Nonce {
    std::string value;  // 32 lowercase hex digits
    std::string playerId;
    std::string board;
    std::uint32_t seed = 0;
    std::int64_t issuedAtMs = 0;  // server clock, milliseconds since the Unix epoch
};

// One position in the order: entries strictly after it are (score < S) or (score == S and
// tie > T).
struct Cursor {
    std::int64_t score = 0;
    std::uint64_t tie = 0;
};

struct Entry {
    std::uint64_t rank = 0;
    std::string playerId;
    std::string name;  // the player's current name
    std::int64_t score = 0;
    std::uint64_t tie = 0;
    // Told by the handler, not the store: whether the server dealt the entry's game, and
    // whether its record is kept.
    bool serverDealt = false;
    bool hasRecord = false;
};

// One leaderboard: a board in one span and one period of it ("all", "2026-W52",
// "2026-12-25"; see Span.h).
struct BoardKey {
    std::string board;
    Span span = Span::All;
    std::string period;
    bool operator==(const BoardKey&) const = default;
};

struct Submit {
    std::string playerId;
    std::string board;
    std::string submitId;  // the device's own id for this score: 1-64 of [A-Za-z0-9_-]
    // Empty for a game the device dealt itself (played offline): no nonce is checked or spent.
    std::string nonce;
    std::int64_t score = 0;  // >= 0 and under the plausibility ceiling
    std::int64_t receivedAtMs = 0;
    // The periods of the receive time, indexed by Span: {"all", week, day}.
    std::array<std::string, kSpanCount> periods;
};

enum class SubmitOutcome {
    Accepted,      // recorded now
    Replayed,      // (player, submit_id) was recorded before: nothing changed, whatever nonce
    NonceUsed,     // the nonce was spent by another submit
    NonceInvalid,  // never issued, issued to another player or board, or older than the lifetime
};

struct SubmitResult {
    SubmitOutcome outcome = SubmitOutcome::NonceInvalid;
    // Accepted or Replayed: the player's best and rank now in each span of `periods`,
    // indexed by Span. A replay answers for the periods of the first submit.
    std::array<std::int64_t, kSpanCount> best{};
    std::array<std::uint64_t, kSpanCount> rank{};
};

// The game that set a top entry, kept for playing it back.
struct KeptRecord {
    std::string playerId;
    std::int64_t score = 0;
    std::uint64_t tie = 0;  // the entry's when the record was kept
    std::string record;     // the game's record as submitted (bytes, not base64)
};

// How many entries from the top of each board, span and period keep their games' records.
inline constexpr std::size_t kKeptRecords = 10;

struct Page {
    std::uint64_t total = 0;     // entries in the board key
    std::vector<Entry> entries;  // in order
};

// A bulk load for benchmarks and tests: players and their scores written in one go, faster
// than one submit at a time. Each score counts in the periods given, with a fresh tie per
// score in the order given. Nonces are issued as by IssueNonce.
struct BulkLoad {
    struct Score {
        std::size_t player = 0;  // index into `players`
        std::int64_t score = 0;
        std::int64_t receivedAtMs = 0;
        std::array<std::string, kSpanCount> periods;
        std::string submitId;
    };
    std::string board;
    std::vector<Player> players;
    std::vector<Score> scores;
    std::vector<Nonce> nonces;
};

class ScoreStore {
public:
    virtual ~ScoreStore() = default;

    // Registers a device's key under `candidate` (a fresh id and the name to give). When that
    // key is registered already, nothing is written and the earlier player comes back with
    // created = false. Ids are unique; the handler makes them random enough not to collide.
    virtual Registration RegisterPlayer(const Player& candidate) = 0;
    virtual std::optional<Player> FindPlayer(const std::string& playerId) = 0;
    // False when there is no such player. The new name shows on every entry of the player.
    virtual bool RenamePlayer(const std::string& playerId, const std::string& name) = 0;

    // Records a nonce; its value is fresh (16 random bytes).
    virtual void IssueNonce(const Nonce& nonce) = 0;
    // The nonce as issued, spent or not; for checks that need its seed before a submit.
    virtual std::optional<Nonce> FindNonce(const std::string& value) = 0;

    // One score, atomically and durably before it returns:
    // 1. (playerId, submitId) recorded before -> Replayed, whatever the nonce.
    // 2. Unless the nonce is empty, it must have been issued to this player for this board no
    //    more than `nonceLifetimeMs` before receivedAtMs (else NonceInvalid) and not spent
    //    (else NonceUsed).
    // 3. Spend the nonce (if any), give the submit the next tie, and in each span keep the best per
    //    player and period: a higher score replaces the entry (with this submit's tie), an
    //    equal or lower one changes nothing. Record (playerId, submitId) with its periods.
    virtual SubmitResult SubmitScore(const Submit& submit, std::int64_t nonceLifetimeMs) = 0;

    // Up to `limit` entries from the top, or strictly after `after` when given.
    virtual Page Top(const BoardKey& key, std::size_t limit, const std::optional<Cursor>& after) = 0;
    // The player's entry with its rank, or nothing when the player has none in that key.
    virtual std::optional<Entry> RankOf(const BoardKey& key, const std::string& playerId) = 0;
    // Up to `radius` entries before the player's, the player's own, up to `radius` after, in
    // order; empty when the player has no entry in that key.
    virtual std::vector<Entry> Around(const BoardKey& key, const std::string& playerId, std::size_t radius) = 0;
    virtual std::uint64_t Total(const BoardKey& key) = 0;
    // Each player's score in that key, in the order asked, nothing for a player without one.
    virtual std::vector<std::optional<std::int64_t>> ScoresOf(const BoardKey& key,
                                                              const std::vector<std::string>& playerIds) = 0;

    // Keeps the record of the player's entry in that key (a higher score's replaces a lower
    // one's), then lets go of all but the kKeptRecords best kept there (score descending, tie
    // ascending), durably before it returns.
    virtual void KeepRecord(const BoardKey& key, const KeptRecord& record) = 0;
    // The player's kept record in that key, if any.
    virtual std::optional<KeptRecord> FindRecord(const BoardKey& key, const std::string& playerId) = 0;
    // Whose records are kept in that key and for which scores (KeptRecord without its bytes).
    virtual std::vector<KeptRecord> KeptRecords(const BoardKey& key) = 0;

    // Writes everything in `load` (benchmarks, tests). Players whose key or id exists already
    // are an error (std::invalid_argument), and nothing is written.
    virtual void Load(const BulkLoad& load) = 0;
};

}  // namespace server
