#pragma once
// The store for a server with no database to run: an SQLite file (WAL, synchronous commits
// gathered by one writer) is the record, and rank indexes in memory, rebuilt from the record
// when first asked for, answer the reads. One process owns the file.
#include <atomic>
#include <condition_variable>
#include <thread>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "engine/sqlite/Database.h"
#include "server/store/ScoreStore.h"
#include "server/store/embedded/GroupCommit.h"
#include "server/store/embedded/PlayerDirectory.h"
#include "server/store/embedded/RankIndex.h"
#include "server/store/embedded/StatementCache.h"

namespace server {

class EmbeddedStore final : public ScoreStore {
public:
    // Opens (or creates) the file and reads the players; throws StoreUnavailable when it
    // cannot.
    explicit EmbeddedStore(const std::filesystem::path& file);
    ~EmbeddedStore() override;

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

private:
    struct Index {
        std::shared_mutex lock;
        RankIndex ranks;
    };

    sqlite::Connection OpenConnection() const;
    void Write(GroupCommit::Work work);
    // The writer's statements, for the writer thread only.
    StatementCache& WriterStatements(sqlite::Connection& db);
    std::shared_ptr<Index> IndexOf(const BoardKey& key);
    std::optional<std::uint32_t> NumberOf(const std::string& playerId) const;
    Entry EntryOf(const RankIndex::Item& item, std::size_t position) const;
    void ReadPlayers(sqlite::Connection& connection);
    // The key's kept records: the player's only when given, and without their bytes when not.
    std::vector<KeptRecord> ReadRecords(const BoardKey& key, const std::string* playerId);
    void Checkpoints();

    // Read connections for the threads that ask; WAL lets them read beside the writer.
    class Readers;

    std::filesystem::path file_;
    std::unique_ptr<Readers> readers_;

    mutable std::shared_mutex playersLock_;
    PlayerDirectory players_;

    std::shared_mutex indexesLock_;
    std::map<std::string, std::shared_ptr<Index>> indexes_;

    std::uint64_t nextTie_ = 1;  // the writer's only
    std::uint64_t committedTie_ = 0;
    std::uint32_t issuedSincePrune_ = 0;  // the writer's only
    std::unique_ptr<GroupCommit> writer_;
    // After the writer: its statements are finalised before the connection closes.
    std::unique_ptr<StatementCache> writerStatements_;

    std::mutex checkpointLock_;
    std::condition_variable checkpointWake_;
    bool closing_ = false;
    std::thread checkpointer_;
};

}  // namespace server
