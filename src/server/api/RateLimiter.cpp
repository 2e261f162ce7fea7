#include "server/api/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace server {

RateLimiter::RateLimiter(const Clock& clock, double rate, double burst) : clock_(clock), rate_(rate), burst_(burst) {}

double RateLimiter::Refilled(const Bucket& bucket, std::int64_t nowMs) const {
    const double elapsed = static_cast<double>(std::max<std::int64_t>(0, nowMs - bucket.atMs)) / 1000.0;
    return std::min(burst_, bucket.tokens + elapsed * rate_);
}

int RateLimiter::Take(const std::string& key) {
    if (rate_ <= 0) return 0;
    const std::int64_t now = clock_.NowMs();
    Shard& shard = shards_[std::hash<std::string>{}(key) % kShards];
    std::lock_guard<std::mutex> guard(shard.lock);
    // A shard that has grown drops the buckets that are full again. Under a flood of new keys
    // the next pruning waits until the shard has doubled, so each request stays O(1) on average.
    if (shard.buckets.size() >= shard.pruneAt) {
        std::erase_if(shard.buckets, [&](const auto& item) { return Refilled(item.second, now) >= burst_; });
        shard.pruneAt = std::max<std::size_t>(4096, 2 * shard.buckets.size());
    }
    auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{burst_, now});
    Bucket& bucket = it->second;
    bucket.tokens = Refilled(bucket, now);
    bucket.atMs = now;
    if (bucket.tokens >= 1.0) {
        bucket.tokens -= 1.0;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1.0 - bucket.tokens) / rate_)));
}

}  // namespace server
