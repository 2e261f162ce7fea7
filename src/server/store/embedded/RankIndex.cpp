/*
 * Ranks members by score, higher first and the lower tie first among equals, in a treap whose
 * nodes lie in one vector and link to each other by slot. Each node stores the size of its
 * subtree, so CountBefore and At can turn a key into a position and a position into an item in one
 * walk from the root. Build makes the tree in bulk; Offer changes it one member at a time through
 * Erase, Split and Merge, which restore the sizes on their way back up.
 */
#include "server/store/embedded/RankIndex.h"

#include <algorithm>
#include <stdexcept>

namespace server {

// A node's priority is a hash of its slot: independent of the keys, which is all a treap
// needs to stay balanced in expectation, and it costs no memory.
std::uint32_t RankIndex::Priority(std::uint32_t node) {
    // Each step here can be undone, so two slots never share a priority.
    std::uint32_t x = node + 0x9e3779b9u;
    x = (x ^ (x >> 16)) * 0x85ebca6bu;
    x = (x ^ (x >> 13)) * 0xc2b2ae35u;
    return x ^ (x >> 16);
}

void RankIndex::Build(std::vector<Item> items) {
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.score != b.score ? a.score > b.score : a.tie < b.tie;
    });
    nodes_.clear();
    nodes_.reserve(items.size());
    nodeOfMember_.clear();
    std::uint32_t maxMember = 0;
    for (const Item& item : items) maxMember = std::max(maxMember, item.member);
    nodeOfMember_.assign(items.empty() ? 0 : std::size_t(maxMember) + 1, kNone);
    // A treap from sorted keys in one pass: the right spine of the tree built so far is a
    // stack; a new node takes as its left child what it outranks there.
    std::vector<std::uint32_t> spine;
    for (const Item& item : items) {
        const auto node = static_cast<std::uint32_t>(nodes_.size());
        if (nodeOfMember_[item.member] != kNone) throw std::invalid_argument("rank index: a member twice");
        nodes_.push_back(Node{item.score, item.tie, kNone, kNone, 1, item.member});
        nodeOfMember_[item.member] = node;
        std::uint32_t last = kNone;
        // Popped nodes rank earlier but have lower priority, so they go under the new node; the
        // last one popped is the top of that subtree. With priorities 5, 3 and 9, the second node
        // becomes the first's right child, then the third pops both, takes the first as its left
        // child and becomes the root.
        while (!spine.empty() && Priority(spine.back()) < Priority(node)) {
            last = spine.back();
            spine.pop_back();
        }
        nodes_[node].left = last;
        if (!spine.empty()) nodes_[spine.back()].right = node;
        spine.push_back(node);
    }
    root_ = spine.empty() ? kNone : spine.front();
    // Sizes wait until now because a node's children can still change while the spine is built.
    SizeAll(root_);
}

std::uint32_t RankIndex::SizeAll(std::uint32_t tree) {
    if (tree == kNone) return 0;
    nodes_[tree].size = 1 + SizeAll(nodes_[tree].left) + SizeAll(nodes_[tree].right);
    return nodes_[tree].size;
}

// Cuts the tree into the nodes ranked before the key and the rest, where an equal key would land.
// The child link is passed by value as the tree to cut and by reference as the place for the half
// that stays attached.
void RankIndex::Split(std::uint32_t tree, const Node& key, std::uint32_t& before, std::uint32_t& rest) {
    if (tree == kNone) {
        before = rest = kNone;
        return;
    }
    if (Before(nodes_[tree], key.score, key.tie)) {
        Split(nodes_[tree].right, key, nodes_[tree].right, rest);
        before = tree;
    } else {
        Split(nodes_[tree].left, key, before, nodes_[tree].left);
        rest = tree;
    }
    Resize(tree);
}

// Every node of the first tree must rank before every node of the second, as only priorities are
// compared here.
std::uint32_t RankIndex::Merge(std::uint32_t before, std::uint32_t after) {
    if (before == kNone) return after;
    if (after == kNone) return before;
    if (Priority(before) > Priority(after)) {
        nodes_[before].right = Merge(nodes_[before].right, after);
        Resize(before);
        return before;
    }
    nodes_[after].left = Merge(before, nodes_[after].left);
    Resize(after);
    return after;
}

void RankIndex::Insert(std::uint32_t node) {
    nodes_[node].left = nodes_[node].right = kNone;
    nodes_[node].size = 1;
    std::uint32_t before = kNone;
    std::uint32_t rest = kNone;
    Split(root_, nodes_[node], before, rest);
    root_ = Merge(Merge(before, node), rest);
}

// The node must be in the tree. The walk is steered by its stored score and tie, so Offer calls
// this before overwriting them. Its slot stays in the vector for reuse.
std::uint32_t RankIndex::Erase(std::uint32_t tree, std::uint32_t node) {
    if (tree == node) return Merge(nodes_[tree].left, nodes_[tree].right);
    if (Before(nodes_[tree], nodes_[node].score, nodes_[node].tie)) {
        nodes_[tree].right = Erase(nodes_[tree].right, node);
    } else {
        nodes_[tree].left = Erase(nodes_[tree].left, node);
    }
    Resize(tree);
    return tree;
}

bool RankIndex::Offer(std::uint32_t member, std::int64_t score, std::uint64_t tie) {
    if (member >= nodeOfMember_.size()) nodeOfMember_.resize(std::size_t(member) + 1, kNone);
    std::uint32_t node = nodeOfMember_[member];
    if (node != kNone) {
        // An equal score changes nothing, so the member keeps its existing tie and its place.
        if (score <= nodes_[node].score) return false;
        root_ = Erase(root_, node);
    } else {
        if (nodes_.size() >= kNone) throw std::length_error("rank index full");
        node = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back(Node{score, tie, kNone, kNone, 1, member});
        nodeOfMember_[member] = node;
    }
    nodes_[node].score = score;
    nodes_[node].tie = tie;
    Insert(node);
    return true;
}

std::optional<RankIndex::Item> RankIndex::ItemOf(std::uint32_t member) const {
    if (member >= nodeOfMember_.size() || nodeOfMember_[member] == kNone) return std::nullopt;
    const Node& node = nodes_[nodeOfMember_[member]];
    return Item{node.score, node.tie, member};
}

std::optional<std::size_t> RankIndex::PositionOf(std::uint32_t member) const {
    const std::optional<Item> item = ItemOf(member);
    if (!item) return std::nullopt;
    return CountBefore(item->score, item->tie);
}

// Going right counts the node and its left subtree, all of which rank before the key. An item's
// own key isn't counted, so positions start at 0: with scores 70, 50 and 50 and ties 3, 1 and 2,
// the last is at 2.
std::size_t RankIndex::CountBefore(std::int64_t score, std::uint64_t tie) const {
    std::size_t count = 0;
    std::uint32_t tree = root_;
    while (tree != kNone) {
        const Node& node = nodes_[tree];
        if (Before(node, score, tie)) {
            count += SizeOf(node.left) + 1;
            tree = node.right;
        } else {
            tree = node.left;
        }
    }
    return count;
}

RankIndex::Item RankIndex::At(std::size_t position) const {
    if (position >= Size()) throw std::out_of_range("rank index: no such position");
    std::uint32_t tree = root_;
    for (;;) {
        const Node& node = nodes_[tree];
        const std::size_t left = SizeOf(node.left);
        if (position < left) {
            tree = node.left;
        } else if (position == left) {
            return Item{node.score, node.tie, node.member};
        } else {
            // Position 5 with 3 nodes on the left becomes position 1 in the right subtree.
            position -= left + 1;
            tree = node.right;
        }
    }
}

std::vector<RankIndex::Item> RankIndex::Slice(std::size_t first, std::size_t count) const {
    std::vector<Item> items;
    if (first >= Size() || count == 0) return items;
    items.reserve(std::min(count, Size() - first));
    // The path down to `first`, keeping the nodes still to come (those we went left of).
    std::vector<std::uint32_t> pending;
    std::uint32_t tree = root_;
    std::size_t position = first;
    while (tree != kNone) {
        const Node& node = nodes_[tree];
        const std::size_t left = SizeOf(node.left);
        if (position < left) {
            pending.push_back(tree);
            tree = node.left;
        } else if (position == left) {
            pending.push_back(tree);
            break;
        } else {
            position -= left + 1;
            tree = node.right;
        }
    }
    while (!pending.empty() && items.size() < count) {
        const std::uint32_t at = pending.back();
        pending.pop_back();
        const Node& node = nodes_[at];
        items.push_back(Item{node.score, node.tie, node.member});
        // The next item is the leftmost node of the right subtree; the nodes passed on the way
        // there follow it, and the stack gives them back in that order.
        for (std::uint32_t next = node.right; next != kNone; next = nodes_[next].left) pending.push_back(next);
    }
    return items;
}

}  // namespace server
