// The shared store when its servers fail: Redis restarted empty, PostgreSQL refusing
// connections, the server killed in the middle of submits.
#include "server/store/shared/SharedStore.h"

#include "server/store/shared/PgConnection.h"
#include "server/store/shared/SharedServices.h"
#include "server/support/OwnRedis.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace server::shared {
namespace {

constexpr std::int64_t kLifetimeMs = 600'000;
// Nonces are issued and scores submitted at this one time, so a nonce's age is 0 and the periods
// stay the same through a test.
constexpr std::int64_t kNow = 1'798'200'000'000;

using server::testing::OwnRedis;

// Gives each test a fresh board tag on services that all tests share, so a total counts that
// test's own scores. A test changes options before it opens a store from them.
class SharedStoreFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        MATCH3_NEEDS_SERVICE("MATCH3_PG");
        MATCH3_NEEDS_SERVICE("MATCH3_REDIS");
        options.postgres = shared_services::setting("MATCH3_PG");
        options.redis = parseEndpoints(shared_services::setting("MATCH3_REDIS"));
        options.checkEverySeconds = 0;
        board = shared_services::freshTag("f");
        options.boards = {board};
    }

    std::string NewPlayer(SharedStore& s) {
        const std::string id = shared_services::freshTag("p");
        s.RegisterPlayer({id, shared_services::freshTag("k"), "P"});
        return id;
    }
    std::string NewNonce(SharedStore& s, const std::string& player) {
        const std::string nonce = shared_services::freshTag("n");
        s.IssueNonce({nonce, player, board, 1, kNow});
        return nonce;
    }
    SubmitResult Send(SharedStore& s, const std::string& player, std::int64_t score, const std::string& submitId,
                      const std::string& nonce) {
        return s.SubmitScore({player, board, submitId, nonce, score, kNow, PeriodsOf(kNow)}, kLifetimeMs);
    }
    BoardKey All() const { return {board, Span::All, "all"}; }

    SharedStoreOptions options;
    std::string board;
};

TEST_F(SharedStoreFaultTest, RedisRestartedEmptyAnswersAsBeforeOnceRebuiltFromPostgres) {
    OwnRedis redis;
    // Set before the store opens: killing this Redis then leaves the one other tests share alone.
    options.redis = {redis.where()};
    SharedStore store(options);
    std::vector<std::string> players;
    for (int i = 0; i < 25; ++i) {
        players.push_back(NewPlayer(store));
        // Scores run 0, 2, 4, 1, 3 and repeat, so five players share each one and the rebuilt
        // index must bring back their order of arrival too.
        Send(store, players.back(), (i * 7) % 5, "s", NewNonce(store, players.back()));
    }
    const Page before = store.Top(All(), 100, std::nullopt);

    redis.Kill();
    EXPECT_THROW(store.Top(All(), 100, std::nullopt), StoreUnavailable) << "no Redis: a clear 503";
    // A submit meanwhile is recorded, then refused: the device sends it again later.
    const std::string late = NewPlayer(store);
    const std::string lateNonce = NewNonce(store, late);
    EXPECT_THROW(Send(store, late, 9, "late", lateNonce), StoreUnavailable);
    redis.Start();

    const Page after = store.Top(All(), 100, std::nullopt);
    ASSERT_EQ(after.total, before.total + 1) << "the refused submit was recorded, and so is ranked";
    EXPECT_EQ(after.entries[0].playerId, late);
    // Late's 9 beats the old best of 4, so everyone else moves down one: the player who was entry
    // 0 at rank 1 is now entry 1 at rank 2.
    for (std::size_t i = 0; i < before.entries.size(); ++i) {
        EXPECT_EQ(after.entries[i + 1].playerId, before.entries[i].playerId);
        EXPECT_EQ(after.entries[i + 1].rank, before.entries[i].rank + 1);
    }
    // The resend gets the first answer and counts once.
    EXPECT_EQ(Send(store, late, 9, "late", lateNonce).outcome, SubmitOutcome::Replayed);
    EXPECT_EQ(store.Total(All()), before.total + 1);
}

TEST_F(SharedStoreFaultTest, PostgresRefusingConnectionsIsAClear503AndNothingIsAcceptedUnrecorded) {
    // A database of this test's own, so shutting its door troubles no other test.
    const std::string db = shared_services::freshTag("m3fault");
    // Connected to the original database before options.postgres is changed, so it keeps working
    // while the new database refuses connections.
    PgConnection admin(options.postgres);
    admin.exec("CREATE DATABASE " + db);  // a name made here, of letters and digits
    options.postgres = shared_services::withDatabase(options.postgres, db);
    {
        SharedStore store(options);
        const std::string ann = NewPlayer(store);
        ASSERT_EQ(Send(store, ann, 5, "a1", NewNonce(store, ann)).outcome, SubmitOutcome::Accepted);
        const std::string nonce = NewNonce(store, ann);

        // New connections are barred before the open ones are ended; the other way round, the
        // store could reconnect in between. Barring alone would leave open connections working.
        admin.exec("ALTER DATABASE " + db + " ALLOW_CONNECTIONS false");
        admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + db + "'");
        for (int attempt = 0; attempt < 2; ++attempt) {  // the dropped connection, then a refused one
            try {
                Send(store, ann, 50, "a2", nonce);
                ADD_FAILURE() << "a submit was accepted with PostgreSQL away";
            } catch (const StoreUnavailable& e) {
                EXPECT_NE(std::string(e.what()).find("PostgreSQL"), std::string::npos) << e.what();
            }
        }
        // Reads go on from the index, which took nothing the record did not.
        EXPECT_EQ(store.RankOf(All(), ann)->score, 5);
        EXPECT_EQ(store.Total(All()), 1u);

        admin.exec("ALTER DATABASE " + db + " ALLOW_CONNECTIONS true");
        // The same submit id and nonce as the failed tries: Replayed or NonceUsed here would mean
        // one of them left something in the record. The store also has to reconnect by itself.
        EXPECT_EQ(Send(store, ann, 50, "a2", nonce).outcome, SubmitOutcome::Accepted) << "nothing of it was recorded before";
        EXPECT_EQ(store.RankOf(All(), ann)->score, 50);
    }
    // The block above has closed the store by now. FORCE ends any session still left, which would
    // otherwise make the drop fail.
    admin.exec("DROP DATABASE " + db + " WITH (FORCE)");
}

TEST_F(SharedStoreFaultTest, AServerKilledMidSubmitLosesNothingAcceptedAndCountsNothingTwice) {
    SharedStore store(options);
    constexpr int kScores = 400;
    std::vector<std::string> players, nonces;
    // Made before the fork, so both processes hold the same players and nonces and the parent can
    // repeat the child's submits exactly.
    for (int i = 0; i < kScores; ++i) {
        players.push_back(NewPlayer(store));
        nonces.push_back(NewNonce(store, players.back()));
    }
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The server: submits one after another, and says which it has acknowledged.
        close(acks[0]);
        // A store of its own: using the one inherited through fork would mix two processes'
        // traffic on the same sockets.
        SharedStore server(options);
        for (int i = 0; i < kScores; ++i) {
            Send(server, players[static_cast<std::size_t>(i)], i, "s", nonces[static_cast<std::size_t>(i)]);
            if (write(acks[1], &i, sizeof i) != sizeof i) _exit(1);
        }
        // _exit skips destructors, so the child does not shut down the connections of the
        // inherited store, nor go on to run the remaining tests.
        _exit(0);
    }
    // With the parent's write end still open, the read loops would wait forever after the child's
    // death instead of seeing end of file.
    close(acks[1]);
    std::vector<int> acknowledged;
    int i = 0;
    while (acknowledged.size() < 60 && read(acks[0], &i, sizeof i) == sizeof i) acknowledged.push_back(i);
    kill(child, SIGKILL);
    // Once the child is reaped nothing more can be written, and the next loop drains what the pipe
    // still holds.
    waitpid(child, nullptr, 0);
    while (read(acks[0], &i, sizeof i) == sizeof i) acknowledged.push_back(i);
    close(acks[0]);
    ASSERT_GE(acknowledged.size(), 60u);
    ASSERT_LT(acknowledged.size(), static_cast<std::size_t>(kScores)) << "killed too late to be mid-submit";

    // Every acknowledged score is there; the devices resend everything not acknowledged.
    for (int a : acknowledged) EXPECT_EQ(store.RankOf(All(), players[static_cast<std::size_t>(a)])->score, a);
    int accepted = 0;
    for (int k = 0; k < kScores; ++k) {
        const auto r = Send(store, players[static_cast<std::size_t>(k)], k, "s", nonces[static_cast<std::size_t>(k)]);
        // Acknowledgements come in order, so all up to the last must be replays. If the last is
        // 72, score 73 may have been recorded without its answer getting out, so either outcome is
        // allowed from there on, and at most 400 - 73 = 327 are accepted.
        if (k <= acknowledged.back()) {
            EXPECT_EQ(r.outcome, SubmitOutcome::Replayed) << k;
        }
        accepted += r.outcome == SubmitOutcome::Accepted;
        EXPECT_EQ(r.best[0], k);
    }
    EXPECT_LE(accepted, kScores - static_cast<int>(acknowledged.size()));
    EXPECT_EQ(store.Total(All()), static_cast<std::uint64_t>(kScores)) << "each score once";
    const Page top = store.Top(All(), 3, std::nullopt);
    EXPECT_EQ(top.entries[0].score, kScores - 1);
    EXPECT_EQ(top.entries[0].rank, 1u);
}

} // namespace
} // namespace server::shared
