#pragma once

#include "server/store/shared/RedisLink.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string_view>
#include <vector>

namespace server::shared {

// Redis Cluster routing for a client that knows none. A key's slot is the CRC16 of the key
// (or of its hash tag `{...}`) modulo 16384, and the slot map is learnt from CLUSTER SLOTS.
// While slots move, a node answers with a redirection. MOVED: the slot has a new owner;
// update the map and go there. ASK: this one key is being imported elsewhere; send ASKING and
// the command there, once, leaving the map alone.
class RedisCluster final : public RedisLink {
public:
    static constexpr int kSlots = 16384;

    // Learns the map from the first seed that answers; throws StoreUnreachable if none does.
    explicit RedisCluster(std::vector<RedisEndpoint> seeds);

    static std::uint16_t keySlot(std::string_view key);

    using RedisLink::run;
    std::vector<RedisReply> run(std::string_view key, const std::vector<RedisCommand>& commands) override;

    // The node the map names for a slot (tests follow a migration with it).
    RedisEndpoint ownerOf(std::uint16_t slot) const;
    // How many redirections have been followed (tests see MOVED and ASK happen).
    std::uint64_t movedSeen() const { return moved_.load(); }
    std::uint64_t askSeen() const { return asked_.load(); }

private:
    struct Node {
        RedisEndpoint where;
        Pool<RedisConnection> pool;
        explicit Node(RedisEndpoint w);
    };

    void refreshMap();
    Node& node(const RedisEndpoint& where);
    Node& nodeForSlot(std::uint16_t slot);
    void setOwner(std::uint16_t slot, const RedisEndpoint& where);

    mutable std::shared_mutex mutex_;
    std::vector<RedisEndpoint> seeds_;
    std::vector<std::unique_ptr<Node>> nodes_;  // only ever grows: references stay valid
    std::array<int, kSlots> owner_{};           // index into nodes_, -1 while unknown
    std::atomic<std::uint64_t> moved_{0};
    std::atomic<std::uint64_t> asked_{0};
};

} // namespace server::shared
