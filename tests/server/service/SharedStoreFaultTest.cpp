// The service on the shared store when its servers fail: Redis restarted empty and
// PostgreSQL refusing connections, seen over HTTP as a game sees them. Runs where
// scripts/services has started PostgreSQL (MATCH3_PG); each test has a Redis of its own.
#include <gtest/gtest.h>

#include <cstdlib>

#include "server/store/shared/PgConnection.h"
#include "server/support/Leaderboard.h"
#include "server/support/OwnRedis.h"
#include "server/support/ServerProcess.h"
#include "server/support/SharedStoreDatabase.h"
#include "server/support/TempDir.h"

namespace server::testing {
namespace {

// Runs a real server process against a PostgreSQL database and a Redis belonging to one test, with
// both rate options at 0, and talks to it over HTTP through board_. The tests take one of the two
// stores away, check that what needs it answers 503, bring it back and send the refused submit
// again with the same nonce. Redis must be running before the server, whose command line carries
// its address. The members are declared in the order they depend on each other, so destruction
// runs backwards: the server goes before the Redis and the directory it was given.
class SharedStoreService : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here with the pointers still null, which does no harm because gtest
    // does not run the body of a test skipped in SetUp.
    void SetUp() override {
        const char* pg = std::getenv("MATCH3_PG");
        if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "MATCH3_PG is not set: run under scripts/services run -- ...";
        database_ = SharedStoreDatabaseFor(dir_.path());
        redis_ = std::make_unique<OwnRedis>();
        server_ = std::make_unique<ServerProcess>(
            dir_.path(), std::vector<std::string>{"--store", "postgres", "--pg", database_, "--redis", redis_->address(),
                                                  "--address-rate", "0", "--player-rate", "0"});
        board_ = std::make_unique<Leaderboard>(server_->port());
    }
    // The database's own name, for shutting its door.
    std::string DatabaseName() const { return database_.substr(database_.rfind('/') + 1); }

    TempDir dir_;
    std::string database_;
    std::unique_ptr<OwnRedis> redis_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<Leaderboard> board_;
};

TEST_F(SharedStoreService, RedisRestartedEmptyIsA503MeanwhileThenTheSameBoardRebuiltFromPostgres) {
    std::vector<Device> devices(8);
    for (std::size_t i = 0; i < devices.size(); ++i) {
        ASSERT_EQ(board_->Register(devices[i]).status, 201);
        // The scores repeat as 100, 110, 120, so devices 0, 3 and 6 tie on 100. The rebuild
        // therefore has to bring back the order among equals and not just the scores.
        ASSERT_EQ(board_->Play(devices[i], 100 + static_cast<long long>(i % 3) * 10, "g").status, 200);
    }
    const auto before = board_->Get("/v1/boards/main/top?span=all&limit=100").Json();
    ASSERT_EQ(before["total"], 8);

    redis_->Kill();
    const HttpAnswer down = board_->Get("/v1/boards/main/top?span=all");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.ErrorCode(), "unavailable");
    Device late;
    ASSERT_EQ(board_->Register(late).status, 201);
    // Registration and the nonce both succeed with Redis down, so the 503 below comes from the
    // submit itself.
    const std::string nonce = board_->Nonce(late);
    ASSERT_FALSE(nonce.empty()) << "nonces live in PostgreSQL";
    EXPECT_EQ(board_->Submit(late, nonce, 5, "late").status, 503) << "no rank to answer with: the game sends it again";
    redis_->Start();

    // The first read after the restart already has to see the whole board, since Redis came back
    // with nothing in it.
    const auto after = board_->Get("/v1/boards/main/top?span=all&limit=100").Json();
    ASSERT_EQ(after["total"], 9) << "the refused submit was recorded and is ranked once Redis is back";
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(after["entries"][i], before["entries"][i]) << i;
    // A score of 5 is below the 100 that the lowest of the others has, so the late device comes
    // ninth.
    EXPECT_EQ(after["entries"][8]["player_id"], late.playerId);
    // The same nonce and score sent again must now be answered with the rank, and the total
    // staying at 9 shows that it was not counted twice.
    const HttpAnswer resent = board_->Submit(late, nonce, 5, "late");
    ASSERT_EQ(resent.status, 200) << resent.body;
    EXPECT_EQ(resent.Json()["rank"]["all"], 9);
    EXPECT_EQ(board_->Get("/v1/boards/main/top?span=all").Json()["total"], 9);
}

TEST_F(SharedStoreService, PostgresRefusingConnectionsIsA503AndNothingIsAcceptedThatIsNotRecorded) {
    Device ann;
    ASSERT_EQ(board_->Register(ann).status, 201);
    ASSERT_EQ(board_->Play(ann, 40, "first").status, 200);
    // The nonce is fetched while PostgreSQL still answers, because that is where nonces are kept.
    const std::string nonce = board_->Nonce(ann);

    // This session has to be in another database than the test's: PostgreSQL does not let a
    // session disallow connections to its own current database.
    shared::PgConnection admin(std::getenv("MATCH3_PG"));
    admin.exec("ALTER DATABASE " + DatabaseName() + " ALLOW_CONNECTIONS false");
    // Disallowing connections leaves open sessions alone, so they are ended separately. The door
    // is shut first, or the server could reconnect between the two statements.
    admin.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" + DatabaseName() + "'");
    for (int attempt = 0; attempt < 2; ++attempt) {  // the dropped connections, then refused ones
        const HttpAnswer refused = board_->Submit(ann, nonce, 90, "second");
        EXPECT_EQ(refused.status, 503) << refused.body;
        EXPECT_EQ(refused.ErrorCode(), "unavailable");
    }
    EXPECT_EQ(board_->Signed(ann, "POST", "/v1/games", R"({"board":"main"})").status, 503);
    const HttpAnswer read = board_->Get("/v1/boards/main/rank?span=all&player=" + ann.playerId);
    ASSERT_EQ(read.status, 200) << "reads go on from Redis";
    // Still 40 and not 90: the refused submits did not reach the board in Redis either.
    EXPECT_EQ(read.Json()["entry"]["score"], 40);
    Device newcomer;
    EXPECT_EQ(board_->Register(newcomer).status, 503);

    admin.exec("ALTER DATABASE " + DatabaseName() + " ALLOW_CONNECTIONS true");
    // The nonce was not used up by the two refusals, so the same submit goes through once
    // PostgreSQL is back.
    const HttpAnswer sent = board_->Submit(ann, nonce, 90, "second");
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(sent.Json()["best"]["all"], 90);
    const auto top = board_->Get("/v1/boards/main/top?span=all").Json();
    // One entry only: neither the resent submit nor the refused newcomer added another.
    EXPECT_EQ(top["total"], 1);
    EXPECT_EQ(top["entries"][0]["score"], 90);
}

}  // namespace
}  // namespace server::testing
