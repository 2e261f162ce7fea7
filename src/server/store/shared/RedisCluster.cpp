/*
 * Sends a batch of commands to the cluster node that serves a key's slot, and keeps trying while
 * slots move or nodes drop out. run hashes the key to a slot, takes the node from the owner table
 * and works in rounds: what was redirected or failed goes into the next round, and each final
 * reply lands at its command's position. Threads share the owner table and node list under one
 * mutex, which is not held during a network call. The constructor fills the table; MOVED replies
 * and lost connections correct it later.
 */
#include "server/store/shared/RedisCluster.h"

#include "server/store/shared/StoreErrors.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace server::shared {

namespace {

// A batch follows at most this many redirections or lost nodes before giving up.
constexpr int kAttempts = 6;

// CRC16-CCITT (XMODEM: polynomial 0x1021, start 0), the hash the cluster assigns slots by.
std::uint16_t crc16(std::string_view bytes) {
    std::uint16_t crc = 0;
    for (unsigned char b : bytes) {
        // The byte enters at the top of the 16-bit register, and eight shifts then run it through
        // the polynomial.
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

// "MOVED 3999 127.0.0.1:6381" / "ASK 3999 127.0.0.1:6381": the node named last.
RedisEndpoint redirectTarget(const std::string& error) {
    return parseEndpoint(std::string_view(error).substr(error.rfind(' ') + 1));
}

// Searching backwards from position 0 can only match at the very start.
bool startsWith(const std::string& s, std::string_view prefix) { return s.rfind(prefix, 0) == 0; }

// A command still without a final reply, and where its next try goes. With asking set, an ASKING
// is sent just ahead of it.
struct Pending {
    std::size_t index;  // into the caller's commands
    RedisEndpoint target;
    bool asking;
};

} // namespace

RedisCluster::Node::Node(RedisEndpoint w)
    : where(w), pool([w] { return std::make_unique<RedisConnection>(w); }) {}

RedisCluster::RedisCluster(std::vector<RedisEndpoint> seeds) : seeds_(std::move(seeds)) {
    owner_.fill(-1);
    refreshMap();
}

std::uint16_t RedisCluster::keySlot(std::string_view key) {
    // Only the first `{` counts, and only when a `}` follows it with something between.
    const auto open = key.find('{');
    if (open != std::string_view::npos) {
        // Of "m3:{db/b}:names" only "db/b" is hashed. "{}x" has nothing between its braces, so the
        // whole key is.
        const auto close = key.find('}', open + 1);
        if (close != std::string_view::npos && close > open + 1) key = key.substr(open + 1, close - open - 1);
    }
    return crc16(key) % kSlots;
}

RedisCluster::Node& RedisCluster::node(const RedisEndpoint& where) {
    {
        std::shared_lock lock(mutex_);
        for (auto& n : nodes_)
            if (n->where == where) return *n;
    }
    // Searched again because another thread may have added the same endpoint between the two
    // locks; a second Node for it would split its connections over two pools.
    std::unique_lock lock(mutex_);
    for (auto& n : nodes_)
        if (n->where == where) return *n;
    nodes_.push_back(std::make_unique<Node>(where));
    return *nodes_.back();
}

RedisCluster::Node& RedisCluster::nodeForSlot(std::uint16_t slot) {
    {
        std::shared_lock lock(mutex_);
        if (owner_[slot] >= 0) return *nodes_[static_cast<std::size_t>(owner_[slot])];
    }
    // The shared lock is released by now: refreshMap takes the same mutex exclusively and would
    // deadlock otherwise.
    refreshMap();
    std::shared_lock lock(mutex_);
    if (owner_[slot] < 0) throw StoreUnreachable("Redis Cluster: no node serves slot " + std::to_string(slot));
    return *nodes_[static_cast<std::size_t>(owner_[slot])];
}

void RedisCluster::setOwner(std::uint16_t slot, const RedisEndpoint& where) {
    // Called before the lock is taken, since node() locks the same mutex. The node's index is then
    // found by its address.
    Node& n = node(where);
    std::unique_lock lock(mutex_);
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (nodes_[i].get() == &n) owner_[slot] = static_cast<int>(i);
}

RedisEndpoint RedisCluster::ownerOf(std::uint16_t slot) const {
    std::shared_lock lock(mutex_);
    // Port 0 means unknown; run tests for it and falls back to the target it already had.
    if (owner_[slot] < 0) return {};
    return nodes_[static_cast<std::size_t>(owner_[slot])]->where;
}

void RedisCluster::refreshMap() {
    // Endpoints are copied out so that no lock is held while asking. Known nodes come first, and
    // the seeds remain a way back in when none of those answers.
    std::vector<RedisEndpoint> askable;
    {
        std::shared_lock lock(mutex_);
        for (auto& n : nodes_) askable.push_back(n->where);
    }
    askable.insert(askable.end(), seeds_.begin(), seeds_.end());
    std::string lastError = "no node given";
    for (const auto& where : askable) {
        RedisReply slots;
        try {
            slots = node(where).pool.use([](RedisConnection& c) { return c.command({"CLUSTER", "SLOTS"}); });
        } catch (const StoreUnreachable& e) {
            lastError = e.what();
            continue;
        }
        if (slots.kind != RedisReply::Kind::Array) {
            lastError = "Redis " + where.text() + ": CLUSTER SLOTS: " + slots.text;
            continue;
        }
        // Each range: [first, last, [host, port, id], replicas...]; an empty host means the
        // node we asked.
        std::vector<std::pair<std::pair<int, int>, RedisEndpoint>> ranges;
        for (const auto& range : slots.items) {
            if (range.items.size() < 3 || range.items[2].items.size() < 2) continue;
            RedisEndpoint owner{range.items[2].items[0].text, static_cast<int>(range.items[2].items[1].integer)};
            if (owner.host.empty() || owner.host == "?") owner.host = where.host;
            ranges.push_back({{static_cast<int>(range.items[0].integer), static_cast<int>(range.items[1].integer)}, owner});
        }
        std::vector<int> indexOf;
        // Owners become indexes before the exclusive lock below, because node() locks the mutex
        // itself. Each range adds one index, so indexOf and ranges line up.
        for (const auto& r : ranges) {
            Node& n = node(r.second);
            std::shared_lock lock(mutex_);
            for (std::size_t i = 0; i < nodes_.size(); ++i)
                if (nodes_[i].get() == &n) indexOf.push_back(static_cast<int>(i));
        }
        std::unique_lock lock(mutex_);
        // Cleared first so that a slot no range covers reads as unknown instead of keeping its old
        // owner. Readers see the old table or the new one, not a mix.
        owner_.fill(-1);
        for (std::size_t r = 0; r < ranges.size(); ++r)
            for (int s = ranges[r].first.first; s <= ranges[r].first.second && s < kSlots; ++s) owner_[static_cast<std::size_t>(s)] = indexOf[r];
        return;
    }
    throw StoreUnreachable("Redis Cluster: could not read the slot map: " + lastError);
}

std::vector<RedisReply> RedisCluster::run(std::string_view key, const std::vector<RedisCommand>& commands) {
    const auto slot = keySlot(key);
    std::vector<RedisReply> results(commands.size());
    std::vector<Pending> pending;
    {
        const RedisEndpoint first = nodeForSlot(slot).where;
        for (std::size_t i = 0; i < commands.size(); ++i) pending.push_back({i, first, false});
    }
    std::string lastProblem;
    for (int attempt = 0; attempt < kAttempts && !pending.empty(); ++attempt) {
        // Commands bound for one node (and one way of asking) go in one round trip.
        std::map<std::pair<std::string, bool>, std::vector<Pending>> groups;
        // Commands keep their order within a group, which is also the order their replies are
        // matched in.
        for (auto& p : pending) groups[{p.target.text(), p.asking}].push_back(p);
        std::vector<Pending> next;
        bool wait = false;
        for (auto& [how, group] : groups) {
            std::vector<RedisCommand> batch;
            for (const auto& p : group) {
                // ASKING lets exactly the one command after it into a slot being imported.
                if (p.asking) batch.push_back({"ASKING"});
                batch.push_back(commands[p.index]);
            }
            std::vector<RedisReply> replies;
            try {
                replies = node(group.front().target).pool.use([&](RedisConnection& c) { return c.pipeline(batch); });
            } catch (const StoreUnreachable& e) {
                // The node may have failed over or left: learn the map anew and go where it says.
                lastProblem = e.what();
                // A failed refresh does not end the batch: the old owner, or failing that the same
                // target, gets the next try. The whole group is sent again, including commands the
                // node may have run before the connection broke, so they must bear repeating.
                try {
                    refreshMap();
                } catch (const StoreUnreachable&) {
                }
                const RedisEndpoint owner = ownerOf(slot);
                for (auto p : group) next.push_back({p.index, owner.port ? owner : p.target, false});
                wait = true;
                continue;
            }
            // An asked command has two replies: for two of them the batch returns OK, a, OK, b,
            // and r picks positions 1 and 3.
            std::size_t r = 0;
            for (const auto& p : group) {
                if (p.asking) ++r;  // ASKING's own OK
                RedisReply& reply = replies[r++];
                if (reply.isError() && startsWith(reply.text, "MOVED ")) {
                    ++moved_;
                    const RedisEndpoint to = redirectTarget(reply.text);
                    // The whole slot has moved, so later batches go straight to the new owner.
                    setOwner(slot, to);
                    next.push_back({p.index, to, false});
                } else if (reply.isError() && startsWith(reply.text, "ASK ")) {
                    ++asked_;
                    next.push_back({p.index, redirectTarget(reply.text), true});
                } else if (reply.isError() && (startsWith(reply.text, "TRYAGAIN") || startsWith(reply.text, "CLUSTERDOWN"))) {
                    // The slot is half moved or the cluster has no working owner for it at the
                    // moment. No better node is named, so waiting is what helps; MOVED and ASK
                    // name one and need no pause.
                    lastProblem = reply.text;
                    next.push_back({p.index, ownerOf(slot).port ? ownerOf(slot) : p.target, false});
                    wait = true;
                } else {
                    // Other errors, such as a wrong type, are final and go to the caller as
                    // replies.
                    results[p.index] = std::move(reply);
                }
            }
        }
        pending = std::move(next);
        // Waits 20 ms after the first round, 40 after the second and up to 640 after the sixth, so
        // at most 1,260 ms of sleep per call.
        if (wait && !pending.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
    }
    if (!pending.empty())
        throw StoreUnreachable("Redis Cluster: slot " + std::to_string(slot) + " still unreachable after " +
                               std::to_string(kAttempts) + " tries" + (lastProblem.empty() ? "" : ": " + lastProblem));
    return results;
}

} // namespace server::shared
