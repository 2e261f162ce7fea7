/*
 * Checks how the cluster client finds the node for a key, follows redirections and recovers a lost
 * connection, against a real cluster where one is configured. Commands go through the client under
 * test, while on() asks a single node directly to confirm where a key really is or to change the
 * cluster underneath the client. Slot hashing, endpoint parsing and the unreachable seed need no
 * cluster.
 */
#include "server/store/shared/RedisCluster.h"
#include "server/store/shared/StoreErrors.h"
#include "server/store/shared/SharedServices.h"

#include <gtest/gtest.h>

#include <map>

using namespace server::shared;

namespace {

// The tag runs from the first { to the first } after it, so foo{{bar}}zap hashes {bar, and
// foo{bar}{zap} hashes bar. If nothing lies between them the whole key is hashed, even when a
// later tag is not empty.
TEST(KeySlot, HashesTheKeyOrItsFirstNonEmptyTag) {
    // Slots the cluster itself gives these keys (CLUSTER KEYSLOT).
    const std::map<std::string, int> slots = {
        {"foo", 12182},
        {"123456789", 12739},  // CRC16-XMODEM's check value 0x31C3
        {"{user1000}.following", 3443}, {"user1000", 3443},
        {"foo{}{bar}", 8363},  // an empty first tag: the whole key
        {"foo{{bar}}zap", 4015}, {"{bar", 4015},
        {"foo{bar}{zap}", 5061}, {"bar", 5061},
        {"lb:{main}:day:2026-12-25", 12501}, {"main", 12501},
    };
    for (const auto& [key, slot] : slots) EXPECT_EQ(RedisCluster::keySlot(key), slot) << key;
}

// Admin commands straight to one node.
RedisReply on(const RedisEndpoint& node, const RedisCommand& command) {
    // A new connection for each call, so no connection state carries over to the next.
    // Redirections are not followed here: a node that does not serve the key cannot answer with
    // its value.
    RedisConnection c(node);
    return c.command(command);
}

class RedisClusterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Returns from SetUp when the setting is empty, before anything tries to parse it.
        MATCH3_NEEDS_SERVICE("MATCH3_REDIS_CLUSTER");
        seeds = parseEndpoints(shared_services::setting("MATCH3_REDIS_CLUSTER"));
        // A new client for each test, so its redirection counters and slot map carry nothing over
        // from another test.
        cluster = std::make_unique<RedisCluster>(seeds);
    }
    std::vector<RedisEndpoint> seeds;
    std::unique_ptr<RedisCluster> cluster;
};

TEST_F(RedisClusterTest, EachKeyGoesToTheNodeThatServesItsSlotAndAgreesWithTheCluster) {
    const std::string tag = shared_services::freshTag("route");
    std::map<std::string, int> nodesUsed;
    for (int i = 0; i < 60; ++i) {
        const std::string key = tag + ":" + std::to_string(i);
        ASSERT_EQ(cluster->run(key, RedisCommand{"SET", key, std::to_string(i)}).text, "OK");
        // The node only computes the slot from the key's text, so any node can be asked, whether
        // it holds the key or not.
        EXPECT_EQ(on(seeds[0], {"CLUSTER", "KEYSLOT", key}).integer, RedisCluster::keySlot(key)) << key;
        // The node the map names holds the key itself, asked without any redirection.
        EXPECT_EQ(on(cluster->ownerOf(RedisCluster::keySlot(key)), {"GET", key}).text, std::to_string(i));
        ++nodesUsed[cluster->ownerOf(RedisCluster::keySlot(key)).text()];
    }
    EXPECT_EQ(nodesUsed.size(), 3u) << "60 keys should spread over all three nodes";
    // The map was right from the first command: no key had to be found through a redirection.
    EXPECT_EQ(cluster->movedSeen() + cluster->askSeen(), 0u);

    // A batch of one board's keys shares a slot through its tag and goes in one round trip.
    const std::string board = "lb:{" + tag + "}:";
    auto replies = cluster->run(board + "all", {{"ZADD", board + "all", "5", "p1"}, {"ZADD", board + "day", "7", "p1"},
                                                {"ZCARD", board + "all"}, {"ZSCORE", board + "day", "p1"}});
    // Replies come back in the order of the commands, so index 2 is the ZCARD and index 3 the
    // ZSCORE. The fresh tag makes p1 the only member.
    EXPECT_EQ(replies[2].integer, 1);
    EXPECT_EQ(replies[3].text, "7");
}

TEST_F(RedisClusterTest, FollowsAskWhileASlotMigratesAndMovedOnceItHasMoved) {
    // The braces make the tag the hashed part, so the keys ending in a, b and c share the one slot
    // that is moved.
    const std::string tag = "{" + shared_services::freshTag("mig") + "}";
    const auto slot = RedisCluster::keySlot(tag);
    const RedisEndpoint from = cluster->ownerOf(slot);
    RedisEndpoint to;
    for (const auto& s : seeds)
        if (!(s == from)) to = s;
    // SETSLOT names nodes by their cluster ids, not by their addresses.
    const std::string fromId = on(from, {"CLUSTER", "MYID"}).text;
    const std::string toId = on(to, {"CLUSTER", "MYID"}).text;
    const std::string s = std::to_string(slot);

    ASSERT_EQ(cluster->run(tag + "a", RedisCommand{"SET", tag + "a", "moved early"}).text, "OK");
    ASSERT_EQ(cluster->run(tag + "b", RedisCommand{"SET", tag + "b", "moved late"}).text, "OK");

    // Half way: the slot is migrating, key a is already on the new node, b not yet.
    ASSERT_EQ(on(to, {"CLUSTER", "SETSLOT", s, "IMPORTING", fromId}).text, "OK");
    // The receiving node is set to import first. In the other order the old node could send a
    // client on with ASK to a node not yet ready to take the slot.
    ASSERT_EQ(on(from, {"CLUSTER", "SETSLOT", s, "MIGRATING", toId}).text, "OK");
    // With KEYS the single key argument is left empty; 0 is the database and 5000 the timeout in
    // milliseconds.
    ASSERT_EQ(on(from, {"MIGRATE", to.host, std::to_string(to.port), "", "0", "5000", "KEYS", tag + "a"}).text, "OK");

    EXPECT_EQ(cluster->run(tag + "a", RedisCommand{"GET", tag + "a"}).text, "moved early");
    // The old node still owns the slot but no longer has key a, so it answers ASK once. Key b is
    // still there and needs no redirection.
    EXPECT_EQ(cluster->askSeen(), 1u);
    EXPECT_EQ(cluster->run(tag + "b", RedisCommand{"GET", tag + "b"}).text, "moved late");
    // A batch split across the two nodes: each command answered where its key lives.
    auto both = cluster->run(tag, {{"GET", tag + "a"}, {"GET", tag + "b"}, {"SET", tag + "c", "new"}});
    EXPECT_EQ(both[0].text, "moved early");
    EXPECT_EQ(both[1].text, "moved late");
    // Key c exists on neither node, so the old one answers ASK and the SET lands on the new one.
    // That is why c needs no MIGRATE below.
    EXPECT_EQ(both[2].text, "OK");
    EXPECT_EQ(on(to, {"ASKING"}).text, "OK");
    EXPECT_EQ(cluster->ownerOf(slot), from) << "ASK leaves the map alone";

    // Done: b moves too and every node learns the new owner.
    ASSERT_EQ(on(from, {"MIGRATE", to.host, std::to_string(to.port), "", "0", "5000", "KEYS", tag + "b"}).text, "OK");
    // Key b has to be gone by now: a node refuses to hand a slot to another while it still holds
    // keys in it.
    for (const auto& n : seeds) ASSERT_EQ(on(n, {"CLUSTER", "SETSLOT", s, "NODE", toId}).text, "OK");

    // The client's map still names the old node, which now answers MOVED.
    EXPECT_EQ(cluster->run(tag + "b", RedisCommand{"GET", tag + "b"}).text, "moved late");
    EXPECT_GE(cluster->movedSeen(), 1u);
    EXPECT_EQ(cluster->ownerOf(slot), to) << "MOVED updates the map";
    const auto movedBefore = cluster->movedSeen();
    EXPECT_EQ(cluster->run(tag + "c", RedisCommand{"GET", tag + "c"}).text, "new");
    EXPECT_EQ(cluster->movedSeen(), movedBefore) << "the next command goes straight to the new owner";
}

TEST_F(RedisClusterTest, ReconnectsWhenANodeDropsItsConnection) {
    const std::string key = "{" + shared_services::freshTag("drop") + "}";
    ASSERT_EQ(cluster->run(key, RedisCommand{"SET", key, "kept"}).text, "OK");
    // Only this client's own connection: other tests share the cluster.
    const auto id = cluster->run(key, RedisCommand{"CLIENT", "ID"}).integer;
    // The kill comes in over a separate connection, and the reply of 1 confirms that exactly one
    // was closed.
    ASSERT_EQ(on(cluster->ownerOf(RedisCluster::keySlot(key)), {"CLIENT", "KILL", "ID", std::to_string(id)}).integer, 1);
    // The caller sees no error: the client reconnects and still returns the value.
    EXPECT_EQ(cluster->run(key, RedisCommand{"GET", key}).text, "kept");
    EXPECT_NE(cluster->run(key, RedisCommand{"CLIENT", "ID"}).integer, id) << "a new connection";
}

TEST(RedisClusterSeeds, NoSeedThatAnswersIsAClearError) {
    try {
        // The constructor itself has to throw, before any command is run. Port 1 is used as one
        // where no Redis is expected to listen.
        RedisCluster cluster({{"127.0.0.1", 1}});
        FAIL() << "a cluster with no reachable node was made";
    } catch (const StoreUnreachable& e) {
        // The message must name the endpoint that was tried.
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:1"), std::string::npos) << e.what();
    }
}

TEST(RedisEndpoints, ParsesAListAndNamesWhatIsWrong) {
    const auto list = parseEndpoints("127.0.0.1:7000,localhost:7001");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1], (RedisEndpoint{"localhost", 7001}));
    // In turn: no port, an empty port, an empty host, a port above 65535, a port with a letter
    // after the digit, and an empty list.
    for (const char* bad : {"127.0.0.1", "host:", ":7000", "host:70000", "host:7x", ""}) {
        EXPECT_THROW(parseEndpoints(bad), std::invalid_argument) << bad;
    }
}

} // namespace
