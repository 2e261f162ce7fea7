#pragma once

#include "server/store/ScoreStore.h"
#include "server/store/shared/PgConnection.h"
#include "server/store/shared/Pool.h"
#include "server/store/shared/RankIndex.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace server::shared {

struct SharedStoreOptions {
    std::string postgres;                // a libpq connection string
    std::vector<RedisEndpoint> redis;    // one Redis, or (with `cluster`) the cluster's seeds
    bool cluster = false;
    // The boards served: their current indexes are checked against the record, and a rename
    // reaches their names.
    std::vector<std::string> boards;
    int checkEverySeconds = 5;
    // Bests younger than this may still be on their way to the index: a check leaves them be.
    std::int64_t settledMs = 2000;
};

// The store several servers share. PostgreSQL holds the record and is written first, with
// synchronous commit, so a score is acknowledged only once it is on PostgreSQL's disk. Redis
// sorted sets (one Redis or a cluster) are the rank index, rebuilt from the record when they
// are missing or behind. Ties come from one PostgreSQL sequence; nonces and submit ids are
// unique in PostgreSQL, so any number of servers can submit at once.
class SharedStore final : public ScoreStore, private RankSource {
public:
    // Throws StoreUnavailable when PostgreSQL or Redis cannot be reached.
    explicit SharedStore(SharedStoreOptions options);
    ~SharedStore() override;

    Registration RegisterPlayer(const Player& candidate) override;
    std::optional<Player> FindPlayer(const std::string& playerId) override;
    bool RenamePlayer(const std::string& playerId, const std::string& name) override;
    void IssueNonce(const Nonce& nonce) override;
    std::optional<Nonce> FindNonce(const std::string& value) override;
    SubmitResult SubmitScore(const Submit& submit, std::int64_t nonceLifetimeMs) override;
    Page Top(const BoardKey& key, std::size_t limit, const std::optional<Cursor>& after) override;
    std::optional<Entry> RankOf(const BoardKey& key, const std::string& playerId) override;
    std::vector<Entry> Around(const BoardKey& key, const std::string& playerId, std::size_t radius) override;
    std::uint64_t Total(const BoardKey& key) override;
    std::vector<std::optional<std::int64_t>> ScoresOf(const BoardKey& key,
                                                      const std::vector<std::string>& playerIds) override;
    void KeepRecord(const BoardKey& key, const KeptRecord& record) override;
    std::optional<KeptRecord> FindRecord(const BoardKey& key, const std::string& playerId) override;
    std::vector<KeptRecord> KeptRecords(const BoardKey& key) override;
    void Load(const BulkLoad& load) override;

    // Checks every board's current indexes now (and rebuilds what needs it); tests call it
    // rather than wait for the next round.
    void CheckIndexes();

private:
    bool HasBestsAfter(const BoardKey& key, std::uint64_t tie, std::int64_t settledMs) override;
    void ForEachBest(const BoardKey& key, bool withNames,
                     const std::function<void(const std::vector<IndexedBest>&)>& slice) override;

    // Runs f on a pooled PostgreSQL connection; any failure of the record is StoreUnavailable.
    template <typename F>
    decltype(auto) Record(F&& f);
    // Redis failures are StoreUnavailable too.
    template <typename F>
    decltype(auto) Index(F&& f);

    std::vector<Entry> Named(const std::string& board, const std::vector<RankedBest>& ranked);
    void CheckLoop();

    SharedStoreOptions options_;
    Pool<PgConnection> pg_;
    std::unique_ptr<RankIndex> index_;

    // Indexes a write could not reach: rebuilt by the next check.
    std::mutex dirtyMutex_;
    std::vector<BoardKey> dirty_;

    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
    std::thread checker_;
};

} // namespace server::shared
