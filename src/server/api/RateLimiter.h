#pragma once
// Token buckets by key (an address, a player): `rate` requests a second on average, up to
// `burst` at once. Thread-safe; buckets that have filled up again are forgotten.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "server/Clock.h"

namespace server {

class RateLimiter {
public:
    // rate 0: no limit.
    RateLimiter(const Clock& clock, double rate, double burst);
    // 0 when the request may go ahead (and is counted); otherwise the whole seconds to wait.
    int Take(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::int64_t atMs;
    };
    static constexpr std::size_t kShards = 16;
    struct Shard {
        std::mutex lock;
        std::unordered_map<std::string, Bucket> buckets;
        std::size_t pruneAt = 4096;
    };
    double Refilled(const Bucket& bucket, std::int64_t nowMs) const;

    const Clock& clock_;
    double rate_;
    double burst_;
    Shard shards_[kShards];
};

}  // namespace server
