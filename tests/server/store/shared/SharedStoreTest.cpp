/*
 * Checks how a score and its tie fold into one number and how a board's Redis keys are named, then
 * runs the whole store against real PostgreSQL and Redis. The fixture opens a store on a fresh
 * board for the single Redis and again for the cluster; tests register players, issue nonces,
 * submit, and read the ranking back through pages and ranks. Some open more stores on the same
 * options to act as further servers, or damage the index through a raw Redis link and expect the
 * record in PostgreSQL to restore it.
 */
#include "server/store/shared/SharedStore.h"

#include "server/store/shared/RankKeys.h"
#include "server/store/shared/RedisCluster.h"
#include "server/store/shared/SharedServices.h"

#include <gtest/gtest.h>

#include "server/support/KeptRecordsCheck.h"

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace server::shared {
namespace {

constexpr std::int64_t kLifetimeMs = 600'000;
constexpr std::int64_t kNow = 1'798'200'000'000;  // 2026-12-25 (a Friday), 20:00 UTC

TEST(FoldedRank, OrdersLikeTheRecordAndRoundTripsUpToItsCeilings) {
    // In the record's order: score descending, then tie ascending.
    const std::vector<Cursor> ordered = {
        {kMaxFoldedScore, 1}, {kMaxFoldedScore, kMaxFoldedTie}, {500, 1}, {500, 2},
        {500, kMaxFoldedTie}, {499, 1}, {1, 7}, {0, 1}, {0, kMaxFoldedTie},
    };
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        // The folded number grows as the place gets worse, so one integer carries the whole
        // ranking: {500, 2} folds above {500, 1}, and even {500, kMaxFoldedTie} stays below {499,
        // 1}.
        const std::uint64_t f = Fold(ordered[i].score, ordered[i].tie);
        // Redis keeps sorted-set scores as doubles. Past 2^53 two neighbouring ranks could round
        // to the same value.
        EXPECT_LE(f, (std::uint64_t{1} << 53) - 1) << "beyond a double's exact integers";
        EXPECT_EQ(ParseFolded(FoldedText(f)), f);
        const Cursor back = Unfold(f);
        EXPECT_EQ(back.score, ordered[i].score);
        EXPECT_EQ(back.tie, ordered[i].tie);
        if (i > 0) {
            EXPECT_LT(f, Fold(ordered[i - 1].score, ordered[i - 1].tie)) << i;
        }
    }
    // Redis may write a large score in exponent form; anything else is not a folded rank.
    EXPECT_EQ(ParseFolded("1.5e+15"), 1'500'000'000'000'000u);
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so it is refused
    // rather than rounded.
    for (const char* bad : {"", "abc", "-1", "1.5", "9007199254740993", "inf"}) EXPECT_FALSE(ParseFolded(bad)) << bad;
}

TEST(RankKeysOf, ABoardsKeysShareItsSlotAndPeriodsExpireADayAfterTheyEnd) {
    const RankKeys all = KeysOf("match3", {"main", Span::All, "all"});
    const RankKeys day = KeysOf("match3", {"main", Span::Day, "2026-12-25"});
    const RankKeys week = KeysOf("match3", {"main", Span::Week, "2026-W52"});
    // A cluster accepts a command, script or transaction on several keys only if they hash to one
    // slot, so the slot must depend on the board and not on the period.
    const auto slot = RedisCluster::keySlot(all.index);
    for (const auto* k : {&all, &day, &week})
        for (const auto& key : {k->index, k->mark, k->lock}) EXPECT_EQ(RedisCluster::keySlot(key), slot) << key;
    EXPECT_NE(day.index, week.index);
    EXPECT_NE(day.index, KeysOf("match3", {"main", Span::Day, "2026-12-26"}).index);
    // Another board, or another deployment's database, has keys of its own.
    EXPECT_NE(RedisCluster::keySlot(KeysOf("match3", {"other", Span::All, "all"}).index), slot);
    EXPECT_NE(KeysOf("staging", {"main", Span::All, "all"}).index, all.index);
    EXPECT_EQ(all.expireAt, 0);
    // Expiry is in seconds, while kNow is in milliseconds. The all-time board has no end and gets
    // 0.
    EXPECT_EQ(day.expireAt, 1'798'243'200 + 86'400);   // 2026-12-26 00:00 UTC, and a day
    EXPECT_EQ(week.expireAt, 1'798'416'000 + 86'400);  // Monday 2026-12-28 00:00 UTC, and a day
}

// The store on the services scripts/services started: the single Redis or the cluster.
class SharedStoreTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        MATCH3_NEEDS_SERVICE("MATCH3_PG");
        // The parameter is a const char*, so it is compared with a std::string: == between two
        // pointers would compare addresses, not text.
        const std::string where = GetParam() == std::string("cluster") ? "MATCH3_REDIS_CLUSTER" : "MATCH3_REDIS";
        if (shared_services::setting(where.c_str()).empty()) GTEST_SKIP() << where << " is not set (scripts/services)";
        options.postgres = shared_services::setting("MATCH3_PG");
        options.redis = parseEndpoints(shared_services::setting(where.c_str()));
        options.cluster = GetParam() == std::string("cluster");
        options.checkEverySeconds = 0;  // the tests check when they mean to
        options.settledMs = 0;
        board = shared_services::freshTag("b");
        options.boards = {board};
        store = Open();
        // The index keys carry the database's name, and tests need it to reach them by hand. The
        // text is copied into a std::string because the connection and its result are gone at the
        // end of this statement.
        database = std::string(PgConnection(options.postgres).exec("SELECT current_database()").text(0, 0));
    }

    // Acts as one more server on the same services. It reads options as they are at the call, so a
    // test that changes them has to open its store again.
    std::unique_ptr<SharedStore> Open() { return std::make_unique<SharedStore>(options); }

    // Redis itself, for doing to it what a restart would.
    std::unique_ptr<RedisLink> RawLink() const {
        if (options.cluster) return std::make_unique<RedisCluster>(options.redis);
        return std::make_unique<SingleRedis>(options.redis.front());
    }

    std::string NewPlayer(SharedStore& s, const std::string& name) {
        const std::string id = shared_services::freshTag("p");
        s.RegisterPlayer({id, shared_services::freshTag("key-of-" + name), name});
        return id;
    }

    std::string NewNonce(SharedStore& s, const std::string& player, std::int64_t at = kNow) {
        const std::string nonce = shared_services::freshTag("n");
        s.IssueNonce({nonce, player, board, 7, at});
        return nonce;
    }

    SubmitResult Send(SharedStore& s, const std::string& player, std::int64_t score, const std::string& submitId,
                      std::optional<std::string> nonce = std::nullopt, std::int64_t at = kNow) {
        // Without a nonce given, one is issued at the submit's own time, so it is not expired even
        // for a submit dated in the past. The periods follow `at` too, which lets a test score on
        // an earlier day.
        Submit submit{player, board, submitId, nonce ? *nonce : NewNonce(s, player, at), score, at, PeriodsOf(at)};
        return s.SubmitScore(submit, kLifetimeMs);
    }

    BoardKey Key(Span span, std::int64_t at = kNow) const { return {board, span, PeriodOf(span, at)}; }

    // The whole board as (player, score, rank), read in pages of `page`.
    std::vector<Entry> Pages(SharedStore& s, Span span, std::size_t page) {
        std::vector<Entry> all;
        std::optional<Cursor> after;
        while (true) {
            const Page p = s.Top(Key(span), page, after);
            all.insert(all.end(), p.entries.begin(), p.entries.end());
            // A short page ends the walk: 20 entries in sixes come as 6, 6, 6, 2. When the count
            // divides evenly, one more, empty page is read. `page` must be at least 1, or back()
            // below would be called on an empty page.
            if (p.entries.size() < page) return all;
            // The cursor is a place in the order, not a count of entries, so scores that arrive
            // above it do not shift the next page.
            after = Cursor{p.entries.back().score, p.entries.back().tie};
        }
    }

    SharedStoreOptions options;
    std::string board;
    std::string database;
    std::unique_ptr<SharedStore> store;
};

// Each TEST_P below runs once per name, and SetUp skips the runs whose service is not set.
INSTANTIATE_TEST_SUITE_P(OnRedisAndCluster, SharedStoreTest, ::testing::Values("redis", "cluster"));

TEST_P(SharedStoreTest, KeepsEachPlayersBestAndRanksEqualScoresByArrival) {
    const std::string ann = NewPlayer(*store, "Ann"), bob = NewPlayer(*store, "Bob"), cy = NewPlayer(*store, "Cy"),
                      dee = NewPlayer(*store, "Dee");
    EXPECT_EQ(Send(*store, bob, 500, "b1").outcome, SubmitOutcome::Accepted);
    EXPECT_EQ(Send(*store, ann, 500, "a1").outcome, SubmitOutcome::Accepted);  // same score, later: below Bob
    EXPECT_EQ(Send(*store, cy, 900, "c1").rank, (std::array<std::uint64_t, 3>{1, 1, 1}));
    const SubmitResult lower = Send(*store, cy, 100, "c2");  // lower: Cy keeps 900
    EXPECT_EQ(lower.best, (std::array<std::int64_t, 3>{900, 900, 900}));
    // Had the equal score taken a new tie, Bob would drop below Ann in the order checked further
    // down.
    Send(*store, bob, 500, "b2");  // equal: Bob keeps his earlier tie and his place above Ann
    // Yesterday's best counts in all-time and this week, not in today's board.
    Send(*store, dee, 700, "d1", std::nullopt, kNow - 86'400'000);

    const Page all = store->Top(Key(Span::All), 10, std::nullopt);
    ASSERT_EQ(all.total, 4u);
    std::vector<std::pair<std::string, std::uint64_t>> order;
    for (const auto& e : all.entries) order.push_back({e.name, e.rank});
    EXPECT_EQ(order, (std::vector<std::pair<std::string, std::uint64_t>>{{"Cy", 1}, {"Dee", 2}, {"Bob", 3}, {"Ann", 4}}));
    EXPECT_LT(all.entries[2].tie, all.entries[3].tie);

    const Page today = store->Top(Key(Span::Day), 10, std::nullopt);
    // Bob, Ann and Cy; Dee's 700 is dated the day before, so she has no rank today either.
    EXPECT_EQ(today.total, 3u);
    EXPECT_EQ(store->Total(Key(Span::Week)), 4u);
    EXPECT_FALSE(store->RankOf(Key(Span::Day), dee));

    const auto annAll = store->RankOf(Key(Span::All), ann);
    ASSERT_TRUE(annAll);
    EXPECT_EQ(annAll->rank, 4u);
    EXPECT_EQ(annAll->score, 500);
    EXPECT_EQ(annAll->name, "Ann");

    // A rename shows on every entry at once.
    ASSERT_TRUE(store->RenamePlayer(ann, "Annie"));
    EXPECT_EQ(store->RankOf(Key(Span::All), ann)->name, "Annie");
    EXPECT_FALSE(store->RenamePlayer("nobody", "X"));
}

TEST_P(SharedStoreTest, PagesNeitherRepeatNorSkipWhileOthersSubmitAndAroundCentresOnThePlayer) {
    std::vector<std::string> players;
    for (int i = 0; i < 30; ++i) {
        players.push_back(NewPlayer(*store, "P" + std::to_string(i)));
        // Scores run from 100 to 160 in tens, four or five players on each, so pages of 4 often
        // end among equal scores, where the tie alone tells the cursor's place.
        Send(*store, players.back(), 100 + (i % 7) * 10, "s");  // many equal scores
    }
    // Page through while new players submit above, between and below the cursor.
    std::vector<Entry> seen;
    std::optional<Cursor> after;
    for (int page = 0;; ++page) {
        const Page p = store->Top(Key(Span::All), 4, after);
        seen.insert(seen.end(), p.entries.begin(), p.entries.end());
        if (p.entries.size() < 4) break;
        after = Cursor{p.entries.back().score, p.entries.back().tie};
        // Late scores climb 95, 98, 101 and so on while the cursor comes down. The first six, up
        // to 110, land below it and are read in their turn; 113, 116 and 119 land above it and are
        // not met. Each page of 4 adds one player, so the walk ends.
        Send(*store, NewPlayer(*store, "Late" + std::to_string(page)), 95 + page * 3, "late");
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_TRUE(ids.insert(seen[i].playerId).second) << "repeated: " << seen[i].name;
        if (i > 0) {
            const auto& a = seen[i - 1];
            const auto& b = seen[i];
            EXPECT_TRUE(a.score > b.score || (a.score == b.score && a.tie < b.tie)) << a.name << " before " << b.name;
        }
    }
    for (const auto& p : players) EXPECT_TRUE(ids.count(p)) << "skipped one of the first thirty";

    // Ranks read from pages agree with each player's own rank.
    const auto board = Pages(*store, Span::All, 7);
    for (const auto& e : board) EXPECT_EQ(store->RankOf(Key(Span::All), e.playerId)->rank, e.rank) << e.name;

    const auto mid = board[10];
    const auto around = store->Around(Key(Span::All), mid.playerId, 3);
    // board[10] has rank 11, so three on each side gives ranks 8 to 14, with the player in the
    // middle at index 3.
    ASSERT_EQ(around.size(), 7u);
    EXPECT_EQ(around[3].playerId, mid.playerId);
    EXPECT_EQ(around.front().rank, mid.rank - 3);
    const auto top = store->Around(Key(Span::All), board[0].playerId, 3);
    // Nobody stands above the leader, so the window is cut to ranks 1 to 4 instead of being filled
    // up from below.
    EXPECT_EQ(top.size(), 4u);
    EXPECT_EQ(top.front().rank, 1u);
    EXPECT_TRUE(store->Around(Key(Span::All), "nobody", 3).empty());
}

TEST_P(SharedStoreTest, ASubmitCountsOnceAndEachNonceOnce) {
    const std::string ann = NewPlayer(*store, "Ann"), bob = NewPlayer(*store, "Bob");
    const std::string nonce = NewNonce(*store, ann);
    const SubmitResult first = Send(*store, ann, 300, "same", nonce);
    ASSERT_EQ(first.outcome, SubmitOutcome::Accepted);
    // The resend, with its old nonce or a fresh one: the first answer, nothing counted again.
    for (const std::string& n : {nonce, NewNonce(*store, ann)}) {
        // Player and submit id alone decide that this is a resend; the new score of 999 is
        // ignored, and the answer carries the first best and rank.
        const SubmitResult again = Send(*store, ann, 999, "same", n);
        EXPECT_EQ(again.outcome, SubmitOutcome::Replayed);
        EXPECT_EQ(again.best, first.best);
        EXPECT_EQ(again.rank, first.rank);
    }
    EXPECT_EQ(Send(*store, ann, 400, "other", nonce).outcome, SubmitOutcome::NonceUsed);
    // A nonce is good just for the player it was issued to: Bob may not spend Ann's, though it is
    // fresh.
    EXPECT_EQ(Send(*store, bob, 400, "b", NewNonce(*store, ann)).outcome, SubmitOutcome::NonceInvalid);
    EXPECT_EQ(Send(*store, ann, 400, "x", "never-issued").outcome, SubmitOutcome::NonceInvalid);
    // Its age at the submit is 600,001 ms, one past the lifetime.
    const std::string old = NewNonce(*store, ann, kNow - kLifetimeMs - 1);
    EXPECT_EQ(Send(*store, ann, 400, "late", old).outcome, SubmitOutcome::NonceInvalid);
    EXPECT_EQ(store->RankOf(Key(Span::All), ann)->score, 300);
    // A spent nonce can still be looked up, with its player and the seed it was issued with.
    const auto found = store->FindNonce(nonce);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->playerId, ann);
    EXPECT_EQ(found->seed, 7u);
}

TEST_P(SharedStoreTest, ServersSharingTheStoresGiveEveryScoreItsOwnTieAndCountResendsOnce) {
    // Four servers, four threads each; every score is sent twice at once (a resend racing
    // its first try) with nonces of its own.
    std::vector<std::unique_ptr<SharedStore>> servers;
    for (int i = 0; i < 4; ++i) servers.push_back(Open());
    std::vector<std::string> players;
    for (int i = 0; i < 16; ++i) players.push_back(NewPlayer(*store, "T" + std::to_string(i)));
    std::atomic<int> accepted{0}, replayed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&, t] {
            // Threads t and t^1 get different servers, as 0 and 1 or 6 and 7 (servers 2 and 3), so
            // no lock inside one store could settle their race.
            SharedStore& s = *servers[static_cast<std::size_t>(t % 4)];
            for (int k = 0; k < 10; ++k) {
                // Thread t and thread t^1 send the same (player, submit id).
                const std::string& player = players[static_cast<std::size_t>(t / 2 * 2)];
                // Threads 6 and 7 form pair 3: both play for players[6] and send 3, 13 and so on
                // up to 93, with ids s3-0 to s3-9. The last digit of a score thus names its pair,
                // which the check on the board relies on.
                const auto r = Send(s, player, 10 * k + t / 2, "s" + std::to_string(t / 2) + "-" + std::to_string(k));
                (r.outcome == SubmitOutcome::Accepted ? accepted : replayed)++;
            }
        });
    }
    for (auto& t : threads) t.join();
    // Eight pairs send ten scores each, which makes 80 different submits; of the two copies of
    // each, one is accepted and the other replayed.
    EXPECT_EQ(accepted.load(), 80);
    EXPECT_EQ(replayed.load(), 80);
    const auto board = Pages(*store, Span::All, 100);
    ASSERT_EQ(board.size(), 8u);
    std::set<std::uint64_t> ties;
    for (const auto& e : board) {
        EXPECT_TRUE(ties.insert(e.tie).second);
        EXPECT_EQ(e.score % 10, static_cast<std::int64_t>(std::find(players.begin(), players.end(), e.playerId) - players.begin()) / 2);
        EXPECT_EQ(e.score / 10, 9) << "the best of each player's ten";
    }
}

TEST_P(SharedStoreTest, AnIndexLostOrBehindIsRebuiltFromTheRecordWithTheSameAnswers) {
    std::vector<std::string> players;
    for (int i = 0; i < 20; ++i) {
        players.push_back(NewPlayer(*store, "R" + std::to_string(i)));
        // The scores repeat after eleven players, so players 0 and 11 both have 0. Nine such pairs
        // are ordered by tie alone, and a rebuild that dealt new ties could swap them.
        Send(*store, players.back(), (i * 37) % 11, "r");
    }
    const auto before = Pages(*store, Span::Day, 6);
    const std::unique_ptr<RedisLink> redis = RawLink();
    const RankKeys day = KeysOf(database, Key(Span::Day));

    // Gone, as after a restart with nothing saved: the next read rebuilds it, and the names
    // come from the record.
    redis->run(day.index, {{"DEL", day.index}, {"DEL", day.mark}, {"DEL", day.names}});
    EXPECT_EQ(Pages(*store, Span::Day, 6).size(), before.size());
    const auto rebuilt = Pages(*store, Span::Day, 6);
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(rebuilt[i].playerId, before[i].playerId);
        EXPECT_EQ(rebuilt[i].rank, before[i].rank);
        EXPECT_EQ(rebuilt[i].tie, before[i].tie);
        EXPECT_EQ(rebuilt[i].name, before[i].name);
    }
    EXPECT_EQ(redis->run(day.names, RedisCommand{"HLEN", day.names}).integer, static_cast<std::int64_t>(before.size()))
        << "and go back to Redis";

    // Gone again, and a submit comes first: its own rank is already the rebuilt index's.
    redis->run(day.index, {{"DEL", day.index}, {"DEL", day.mark}});
    const auto late = NewPlayer(*store, "Late");
    EXPECT_EQ(Send(*store, late, 1000, "l").rank[static_cast<std::size_t>(Span::Day)], 1u);
    // The rank of 1 above would also come from an index holding Late alone; the total of 21 shows
    // that the twenty others were brought back first.
    EXPECT_EQ(store->Total(Key(Span::Day)), before.size() + 1);

    // Behind, as after a restart from an older snapshot: entries missing, the mark old. A
    // server checks its boards' all-time index whatever the date.
    const RankKeys all = KeysOf(database, Key(Span::All));
    // The mark is set far back together with the two removals, since it is what gives away an
    // index that is behind. The key itself still exists, so a plain read sees no loss.
    redis->run(all.index, {{"ZREM", all.index, players[3], players[4]}, {"ZADD", all.mark, "1", "m"}});
    // Twenty players and Late make 21, less the two removed: 19, or before.size() - 1.
    EXPECT_EQ(store->Total(Key(Span::All)), before.size() - 1) << "not yet noticed";
    // A second server does the check, and the first one sees the repair because both read the same
    // index.
    Open()->CheckIndexes();
    EXPECT_EQ(store->Total(Key(Span::All)), before.size() + 1);
}

TEST_P(SharedStoreTest, ABulkLoadLandsInTheRecordAndTheIndexAndRefusesPlayersThatExist) {
    // On a new database, whose tie sequence has never been used.
    options.postgres = shared_services::freshDatabase();
    // The store from SetUp is still on the old database, so it is replaced. `database` keeps the
    // old name and must not be used for keys in this test.
    store = Open();
    BulkLoad load;
    load.board = board;
    for (int i = 0; i < 2500; ++i)
        load.players.push_back({shared_services::freshTag("bulk"), shared_services::freshTag("k"), "Bulk " + std::to_string(i)});
    // A score names its player by position in load.players. With i % 1000, the top value 999 goes
    // to players 999 and 1999.
    for (std::size_t i = 0; i < load.players.size(); ++i)
        load.scores.push_back({i, static_cast<std::int64_t>(i % 1000), kNow, PeriodsOf(kNow), "load"});
    load.scores.push_back({5, 5000, kNow, PeriodsOf(kNow), "load2"});  // a second, better score for one player
    store->Load(load);
    // Players are counted, not scores: 2501 scores were loaded for 2500 players.
    EXPECT_EQ(store->Total(Key(Span::All)), 2500u);
    const Page top = store->Top(Key(Span::All), 3, std::nullopt);
    EXPECT_EQ(top.entries[0].playerId, load.players[5].id);
    EXPECT_EQ(top.entries[0].score, 5000);
    EXPECT_EQ(top.entries[1].score, 999);
    EXPECT_EQ(top.entries[2].score, 999);
    // Players 999 and 1999 are equal on score, and the one given earlier in the load has the
    // smaller tie.
    EXPECT_LT(top.entries[1].tie, top.entries[2].tie);
    EXPECT_EQ(top.entries[1].name, "Bulk 999");

    BulkLoad again;
    again.board = board;
    // One known player and one new: the known one has to sink the whole load, including the new
    // player and the score that belongs to it.
    again.players = {load.players[0], {shared_services::freshTag("fresh"), shared_services::freshTag("k"), "Fresh"}};
    again.scores = {{1, 1, kNow, PeriodsOf(kNow), "x"}};
    EXPECT_THROW(store->Load(again), std::invalid_argument);
    EXPECT_FALSE(store->FindPlayer(again.players[1].id)) << "nothing of a refused load is written";
    EXPECT_EQ(store->Total(Key(Span::All)), 2500u);

    // The load's ties were the sequence's first, in the order given (player 0 scored first),
    // and the next submit's comes after all of them.
    const std::string next = NewPlayer(*store, "Next");
    // Players 0, 1000 and 2000 also have 0, so Next comes last purely by having the latest tie.
    Send(*store, next, 0, "n");
    const auto board = Pages(*store, Span::All, 1000);
    EXPECT_EQ(store->RankOf(Key(Span::All), load.players[0].id)->tie, 1u);
    // The load gave 2501 scores, and this one was the last, so its tie is 2501: a better score
    // takes its own tie and drops that of the score it replaces.
    EXPECT_EQ(store->RankOf(Key(Span::All), load.players[5].id)->tie, load.scores.size()) << "its second, better score";
    EXPECT_EQ(board.back().playerId, next);
    EXPECT_GT(board.back().tie, load.scores.size());
}

TEST_P(SharedStoreTest, TheTopKeepTheirRecordsAndADeviceDealtGameNeedsNoNonce) {
    std::vector<std::string> players;
    for (int i = 0; i < 12; ++i) players.push_back(NewPlayer(*store, "p" + std::to_string(i)));
    server::testing::ExpectRecordsOfTheTopKeptAndTheRestLetGo(*store, Key(Span::Day), players);

    // No nonce: nothing to check or spend, and a resend still counts once.
    const Submit offline{players[0], board, "offline", "", 300, kNow, PeriodsOf(kNow)};
    EXPECT_EQ(store->SubmitScore(offline, kLifetimeMs).outcome, SubmitOutcome::Accepted);
    EXPECT_EQ(store->SubmitScore(offline, kLifetimeMs).outcome, SubmitOutcome::Replayed);
    // Answers come in the order the players were asked for, with nullopt for one who has no score
    // on that board.
    const auto scores = store->ScoresOf(Key(Span::All), {players[0], players[1]});
    EXPECT_EQ(scores, (std::vector<std::optional<std::int64_t>>{300, std::nullopt}));
}

TEST_P(SharedStoreTest, RegistersAKeyOnceAndRefusesScoresBeyondWhatTheIndexRanksExactly) {
    // The key holds raw bytes, and \xff is not valid UTF-8, so it survives the round trip below
    // only if the store treats it as binary.
    const std::string key = shared_services::freshTag(std::string("\x01\x02\xff", 3));
    const Registration first = store->RegisterPlayer({shared_services::freshTag("id"), key, "One"});
    EXPECT_TRUE(first.created);
    // A known key wins over the new id and name: the caller gets the first player back and must go
    // on with that id, not the one it sent.
    const Registration again = store->RegisterPlayer({shared_services::freshTag("id"), key, "Two"});
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.player.id, first.player.id);
    EXPECT_EQ(again.player.name, "One");
    EXPECT_EQ(store->FindPlayer(first.player.id)->publicKey, key);
    // One past the ceiling no longer folds exactly, so the submit is refused with an exception
    // rather than ranked wrongly.
    EXPECT_THROW(Send(*store, first.player.id, kMaxFoldedScore + 1, "big"), StoreUnavailable);
}

} // namespace
} // namespace server::shared
