/*
 * Checks the rank index against an order that is simple enough to trust by reading: a map of best
 * scores, sorted afresh when asked. The same offers go to both, and ExpectSameOrder then compares
 * them through the index's different ways of reading. Ties are unique within each test, so score
 * and tie together leave only one correct order.
 */
#include "server/store/embedded/RankIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace server {
namespace {

using Item = RankIndex::Item;

// The order written out plainly: a sorted copy of every member's best.
struct Model {
    std::map<std::uint32_t, Item> best;
    // Only a strictly higher score replaces the entry, so an equal score offered later keeps the
    // earlier tie and with it the better place.
    void Offer(std::uint32_t member, std::int64_t score, std::uint64_t tie) {
        auto it = best.find(member);
        if (it == best.end() || score > it->second.score) best[member] = Item{score, tie, member};
    }
    std::vector<Item> Sorted() const {
        std::vector<Item> items;
        for (const auto& [member, item] : best) items.push_back(item);
        // Higher scores come first, and among equal scores the lower tie.
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.score != b.score ? a.score > b.score : a.tie < b.tie;
        });
        return items;
    }
};

// A failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSameOrder(const RankIndex& index, const Model& model) {
    const std::vector<Item> sorted = model.Sorted();
    ASSERT_EQ(index.Size(), sorted.size());
    // Asks for five more than there are, so the slice has to stop at the end of the order.
    const std::vector<Item> all = index.Slice(0, sorted.size() + 5);
    ASSERT_EQ(all.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const Item at = index.At(i);
        ASSERT_EQ(all[i].member, at.member);
        if (i % 97 == 0) {
            // A slice from anywhere is the same run of the order.
            const std::vector<Item> slice = index.Slice(i, 11);
            // Near the end fewer than 11 remain: with 100 items, a slice from position 97 holds 3.
            ASSERT_EQ(slice.size(), std::min<std::size_t>(11, sorted.size() - i));
            for (std::size_t k = 0; k < slice.size(); ++k) ASSERT_EQ(slice[k].member, sorted[i + k].member);
        }
        ASSERT_EQ(at.member, sorted[i].member) << "position " << i;
        ASSERT_EQ(at.score, sorted[i].score);
        ASSERT_EQ(index.PositionOf(at.member), i);
        // The item itself is not strictly before its own score and tie, so the count equals its
        // position.
        ASSERT_EQ(index.CountBefore(at.score, at.tie), i);
    }
}

TEST(RankIndex, EqualScoresRankTheEarlierTieFirstAndKeepTheBest) {
    RankIndex index;
    EXPECT_TRUE(index.Offer(1, 500, 10));
    EXPECT_TRUE(index.Offer(2, 500, 7));   // same score, earlier submit: ahead of 1
    EXPECT_TRUE(index.Offer(3, 900, 12));
    EXPECT_FALSE(index.Offer(3, 900, 13));  // equal score later: nothing changes
    EXPECT_FALSE(index.Offer(2, 100, 14));  // lower: nothing changes
    EXPECT_EQ(index.PositionOf(3), 0u);
    EXPECT_EQ(index.PositionOf(2), 1u);
    EXPECT_EQ(index.PositionOf(1), 2u);
    EXPECT_EQ(index.ItemOf(3)->tie, 12u);
    EXPECT_TRUE(index.Offer(1, 901, 15));  // a better score moves the member with its new tie
    // The order is now 1 with (901, 15), 3 with (900, 12) and 2 with (500, 7).
    EXPECT_EQ(index.PositionOf(1), 0u);
    EXPECT_EQ(index.ItemOf(1)->tie, 15u);
    EXPECT_FALSE(index.PositionOf(4));
    EXPECT_FALSE(index.ItemOf(99));
    // A cursor between entries: what lies strictly before (500, 8) is 1, 3 and 2.
    EXPECT_EQ(index.CountBefore(500, 8), 3u);
    // Here the cursor is exactly member 2's own entry, which is not counted, leaving 1 and 3.
    EXPECT_EQ(index.CountBefore(500, 7), 2u);
    EXPECT_EQ(index.CountBefore(2000, 0), 0u);
    EXPECT_EQ(index.CountBefore(-1, 0), 3u);
    // With three members the last position is 2. At throws beyond it, while a slice starting there
    // is just empty.
    EXPECT_THROW(index.At(3), std::out_of_range);
    EXPECT_TRUE(index.Slice(3, 5).empty());
    EXPECT_TRUE(index.Slice(0, 0).empty());
}

TEST(RankIndex, RandomOffersMatchASortedModel) {
    // A fixed seed repeats the same offers on each run.
    std::mt19937_64 random(19);
    RankIndex index;
    Model model;
    std::uint64_t tie = 1;
    for (int step = 0; step < 20000; ++step) {
        // 20000 offers over 3000 members come to between six and seven a member on average, so
        // many offers meet an existing best.
        const auto member = static_cast<std::uint32_t>(random() % 3000);
        const auto score = static_cast<std::int64_t>(random() % 200);  // many equal scores
        index.Offer(member, score, tie);
        model.Offer(member, score, tie);
        ++tie;
    }
    ExpectSameOrder(index, model);
}

TEST(RankIndex, ABuildFromTheRecordEqualsTheSameOffersOneByOne) {
    std::mt19937_64 random(7);
    Model model;
    for (std::uint64_t tie = 1; tie <= 5000; ++tie) {
        model.Offer(static_cast<std::uint32_t>(random() % 4000), static_cast<std::int64_t>(random() % 50), tie);
    }
    std::vector<Item> shuffled = model.Sorted();
    // Build is handed the items out of order, so it has to do the sorting itself.
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    RankIndex built;
    built.Build(shuffled);
    ExpectSameOrder(built, model);
    // It stays a working index after the build.
    built.Offer(4001, 1000, 9000);
    model.Offer(4001, 1000, 9000);
    // Random scores stay below 50 and members below 4000, so 4001 enters as a new member in first
    // place and this existing one moves up to second.
    built.Offer(shuffled[0].member, 999, 9001);
    model.Offer(shuffled[0].member, 999, 9001);
    ExpectSameOrder(built, model);

    RankIndex empty;
    empty.Build({});
    EXPECT_EQ(empty.Size(), 0u);
    // Member 5 appears twice, which Build rejects instead of choosing one of the two scores.
    EXPECT_THROW(empty.Build({Item{1, 1, 5}, Item{2, 2, 5}}), std::invalid_argument);
}

}  // namespace
}  // namespace server
