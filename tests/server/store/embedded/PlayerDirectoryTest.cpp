/*
 * Checks the lookups between player numbers, ids and names while ids are added, folded into the
 * sorted array and cleared.
 */
#include "server/store/embedded/PlayerDirectory.h"

#include <gtest/gtest.h>

namespace server {
namespace {

TEST(PlayerDirectory, IdsFindTheirNumbersBeforeAndAfterBeingFoldedIn) {
    PlayerDirectory players;
    // Enough to fold the recent ids into the sorted array more than once.
    const std::uint32_t count = 150'000;
    // The multiplier is odd, so multiplying modulo 2^64 never gives two numbers the same id, and
    // the ids do not arrive in sorted order.
    for (std::uint32_t n = 1; n <= count; ++n) players.Add(n, 0x9e3779b97f4a7c15ull * n, "P" + std::to_string(n));
    for (std::uint32_t n = 1; n <= count; n += 997) {
        ASSERT_EQ(players.NumberOf(0x9e3779b97f4a7c15ull * n), n);
        ASSERT_EQ(players.IdOf(n), 0x9e3779b97f4a7c15ull * n);
        ASSERT_EQ(players.NameOf(n), "P" + std::to_string(n));
    }
    // A player's number is not an id, so looking it up as one finds nothing.
    EXPECT_EQ(players.NumberOf(count), std::nullopt);
    players.Rename(7, "Seven Again");
    EXPECT_EQ(players.NameOf(7), "Seven Again");
    EXPECT_EQ(players.NameOf(8), "P8");
    players.Fold();
    EXPECT_EQ(players.NumberOf(0x9e3779b97f4a7c15ull * count), count);
    players.Clear();
    EXPECT_EQ(players.NumberOf(0x9e3779b97f4a7c15ull), std::nullopt);
}

}  // namespace
}  // namespace server
