#include "server/api/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace server {

namespace {
// A shard with this many buckets drops the full ones before it grows further.
constexpr std::size_t kPruneAt = 4096;
}  // namespace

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
    if (shard.buckets.size() >= kPruneAt) {
        std::erase_if(shard.buckets, [&](const auto& item) { return Refilled(item.second, now) >= burst_; });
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
