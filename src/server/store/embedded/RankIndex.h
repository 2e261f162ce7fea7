#pragma once
// The embedded store's rank index for one board, span and period: each member (a player's
// number) holds one position, ordered by score descending, then tie ascending. An
// order-statistic treap in flat arrays, so a rank, a position's entry and a move are
// O(log n), and a million members cost about 36 bytes each. Not thread-safe: its owner
// locks it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace server {

class RankIndex {
public:
    struct Item {
        std::int64_t score = 0;
        std::uint64_t tie = 0;
        std::uint32_t member = 0;
    };

    // Replaces everything with `items` (any order; one item per member). O(n log n).
    void Build(std::vector<Item> items);

    // Keep-best: the member takes (score, tie) if it has no position yet or if `score` beats
    // its current one; an equal or lower score changes nothing. True when it moved.
    bool Offer(std::uint32_t member, std::int64_t score, std::uint64_t tie);

    std::size_t Size() const { return root_ == kNone ? 0 : nodes_[root_].size; }
    std::optional<Item> ItemOf(std::uint32_t member) const;
    // 0-based position of the member, or nothing.
    std::optional<std::size_t> PositionOf(std::uint32_t member) const;
    // How many positions come strictly before (score, tie) in the order.
    std::size_t CountBefore(std::int64_t score, std::uint64_t tie) const;
    // The item at a 0-based position < Size().
    Item At(std::size_t position) const;
    // Up to `count` items in order from `first` (one walk down, then in-order steps).
    std::vector<Item> Slice(std::size_t first, std::size_t count) const;

private:
    static constexpr std::uint32_t kNone = 0xffffffffu;
    struct Node {
        std::int64_t score;
        std::uint64_t tie;
        std::uint32_t left;
        std::uint32_t right;
        std::uint32_t size;
        std::uint32_t member;
    };

    static bool Before(const Node& a, std::int64_t score, std::uint64_t tie) {
        return a.score != score ? a.score > score : a.tie < tie;
    }
    static std::uint32_t Priority(std::uint32_t node);
    std::uint32_t SizeOf(std::uint32_t node) const { return node == kNone ? 0 : nodes_[node].size; }
    void Resize(std::uint32_t node) { nodes_[node].size = 1 + SizeOf(nodes_[node].left) + SizeOf(nodes_[node].right); }
    // Splits `tree` into the nodes before the node `key` and the rest.
    void Split(std::uint32_t tree, const Node& key, std::uint32_t& before, std::uint32_t& rest);
    std::uint32_t Merge(std::uint32_t before, std::uint32_t after);
    void Insert(std::uint32_t node);
    std::uint32_t Erase(std::uint32_t tree, std::uint32_t node);
    std::uint32_t SizeAll(std::uint32_t tree);

    std::vector<Node> nodes_;
    std::vector<std::uint32_t> nodeOfMember_;  // kNone where the member has no position
    std::uint32_t root_ = kNone;
};

}  // namespace server
