#pragma once

#include "server/store/ScoreStore.h"
#include "server/store/shared/RankKeys.h"
#include "server/store/shared/RedisLink.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server::shared {

struct IndexedBest {
    std::string playerId;
    std::int64_t score = 0;
    std::uint64_t tie = 0;
    std::optional<std::string> name;  // absent when not asked for, or Redis has none
};

struct RankedBest {
    std::uint64_t rank = 0;
    IndexedBest best;
};

// What the index is rebuilt from: the durable record's bests.
class RankSource {
public:
    virtual ~RankSource() = default;
    // Whether the key has a best with a tie above `tie` recorded at least `settledMs` ago.
    virtual bool HasBestsAfter(const BoardKey& key, std::uint64_t tie, std::int64_t settledMs) = 0;
    // Every best of the key, handed over in slices, with the players' names when asked.
    virtual void ForEachBest(const BoardKey& key, bool withNames,
                             const std::function<void(const std::vector<IndexedBest>&)>& slice) = 0;
};

// The rank index in Redis: one sorted set per board, span and period, rebuilt from the record
// when it is missing (Redis restarted empty, the keys expired) or behind it (Redis came back
// from an older snapshot, a write was lost). Each index has a mark, the highest tie it holds;
// an index without its mark is incomplete and is rebuilt before it answers. A rebuild merges
// the record into the live set (ZADD GT), so submits made meanwhile are never lost.
class RankIndex {
public:
    // `database`: the record's, which every key names (see RankKeys).
    RankIndex(std::unique_ptr<RedisLink> link, RankSource& source, std::string database);

    // After the record holds them: the player's bests in each span's index (and the name, if
    // the board has none for the player yet). Answers the ranks.
    std::array<std::uint64_t, kSpanCount> Put(const std::string& board, const std::array<std::string, kSpanCount>& periods,
                                              const std::string& playerId, const std::string& name,
                                              const std::array<Cursor, kSpanCount>& bests);
    // After the record renamed the player: the name on each of these boards.
    void SetName(const std::vector<std::string>& boards, const std::string& playerId, const std::string& name);
    // Names read from the record for entries Redis had none for (after a restart, say).
    void FillNames(const std::string& board, const std::vector<std::pair<std::string, std::string>>& names);

    std::uint64_t Total(const BoardKey& key);
    std::pair<std::uint64_t, std::vector<RankedBest>> Top(const BoardKey& key, std::size_t limit,
                                                          const std::optional<Cursor>& after);
    std::optional<RankedBest> RankOf(const BoardKey& key, const std::string& playerId);
    std::vector<RankedBest> Around(const BoardKey& key, const std::string& playerId, std::size_t radius);
    // Each player's score in the index, in one round trip.
    std::vector<std::optional<std::int64_t>> ScoresOf(const BoardKey& key, const std::vector<std::string>& playerIds);

    // Merges the record into the index and sets its mark. Without `force`, an index that has
    // its mark (rebuilt by another server meanwhile) is left alone.
    void Rebuild(const BoardKey& key, bool force);
    // Rebuilds the index if its mark is missing or behind the record's bests older than
    // `settledMs` (younger ones may still be on their way).
    void Check(const BoardKey& key, std::int64_t settledMs);

    RedisLink& link() { return *link_; }

private:
    // Runs a read whose first command asks for the mark; an index without one is rebuilt and
    // the read runs again.
    std::vector<RedisReply> ReadReady(const BoardKey& key, const RankKeys& keys, std::vector<RedisCommand> commands);
    std::mutex& RebuildMutex(const std::string& index);
    // Each entry's name from the board's names, in one round trip.
    void AddNames(const RankKeys& keys, std::vector<RankedBest>& ranked);

    RankKeys KeysOf(const BoardKey& key) const { return shared::KeysOf(database_, key); }

    std::unique_ptr<RedisLink> link_;
    RankSource& source_;
    std::string database_;
    std::mutex mutexesGuard_;
    std::map<std::string, std::unique_ptr<std::mutex>> rebuildMutexes_;
};

} // namespace server::shared
