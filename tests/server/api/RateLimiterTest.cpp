#include "server/api/RateLimiter.h"

#include <gtest/gtest.h>

#include "server/support/FakeClock.h"

namespace server::testing {
namespace {

TEST(RateLimiter, ABurstGoesThroughThenEachKeyWaitsForItsRefill) {
    FakeClock clock(1'000'000);
    RateLimiter limiter(clock, 2, 4);  // 2 a second, 4 at once
    for (int i = 0; i < 4; ++i) EXPECT_EQ(limiter.Take("a"), 0) << i;
    EXPECT_EQ(limiter.Take("a"), 1);
    EXPECT_EQ(limiter.Take("b"), 0);  // another key has its own bucket
    clock.Advance(499);
    EXPECT_EQ(limiter.Take("a"), 1);
    clock.Advance(1);
    EXPECT_EQ(limiter.Take("a"), 0);  // half a second at 2 a second: one more
    EXPECT_EQ(limiter.Take("a"), 1);
    clock.Advance(60'000);  // a long wait fills the bucket to its burst, no more
    for (int i = 0; i < 4; ++i) EXPECT_EQ(limiter.Take("a"), 0);
    EXPECT_GT(limiter.Take("a"), 0);

    RateLimiter slow(clock, 0.1, 1);
    EXPECT_EQ(slow.Take("a"), 0);
    EXPECT_EQ(slow.Take("a"), 10);  // whole seconds until the next token

    RateLimiter off(clock, 0, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(off.Take("a"), 0);
}

TEST(RateLimiter, ManyKeysAreForgottenOnceTheirBucketsRefill) {
    FakeClock clock;
    RateLimiter limiter(clock, 1, 2);
    for (int i = 0; i < 100'000; ++i) ASSERT_EQ(limiter.Take("address-" + std::to_string(i)), 0);
    clock.Advance(10'000);
    for (int i = 0; i < 100'000; ++i) ASSERT_EQ(limiter.Take("address-" + std::to_string(i)), 0);
    // A key that is still limited is remembered through the pruning.
    EXPECT_EQ(limiter.Take("x"), 0);
    EXPECT_EQ(limiter.Take("x"), 0);
    for (int i = 0; i < 50'000; ++i) limiter.Take("other-" + std::to_string(i));
    EXPECT_EQ(limiter.Take("x"), 1);
}

}  // namespace
}  // namespace server::testing
