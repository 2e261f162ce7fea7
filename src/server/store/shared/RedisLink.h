#pragma once

#include "server/store/shared/Pool.h"
#include "server/store/shared/RedisConnection.h"

#include <string_view>
#include <vector>

namespace server::shared {

// Where the rank index's commands go: one Redis, or a cluster routed by key slot. A batch
// goes in one round trip to the node that serves `key`; the keys of its commands share
// `key`'s hash tag, so they live on that node too.
class RedisLink {
public:
    virtual ~RedisLink() = default;
    virtual std::vector<RedisReply> run(std::string_view key, const std::vector<RedisCommand>& commands) = 0;
    RedisReply run(std::string_view key, const RedisCommand& command) { return run(key, std::vector<RedisCommand>{command}).front(); }
};

class SingleRedis final : public RedisLink {
public:
    explicit SingleRedis(RedisEndpoint where)
        : pool_([where] { return std::make_unique<RedisConnection>(where); }) {}
    using RedisLink::run;
    std::vector<RedisReply> run(std::string_view, const std::vector<RedisCommand>& commands) override {
        try {
            return pool_.use([&](RedisConnection& c) { return c.pipeline(commands); });
        } catch (const StoreUnreachable&) {
            // A kept connection may be one the server dropped (a restart, an idle timeout):
            // every idle one is as stale, so once more on a new one. The index's commands
            // may run twice: each is idempotent.
            pool_.clear();
            return pool_.use([&](RedisConnection& c) { return c.pipeline(commands); });
        }
    }

private:
    Pool<RedisConnection> pool_;
};

} // namespace server::shared
