#include "server/store/shared/RankIndex.h"

#include "server/store/shared/StoreErrors.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <random>
#include <thread>

namespace server::shared {

namespace {

constexpr const char* kMarkMember = "m";
// A rebuild holds its lock at most this long (a server that died mid-rebuild frees it then).
constexpr const char* kLockMs = "120000";
// How long a reader waits for another server's rebuild before giving up with a 503.
constexpr auto kRebuildWait = std::chrono::seconds(60);
constexpr std::size_t kSlice = 5000;

// Lets go of a lock only if it is still ours (it may have timed out and passed to another).
constexpr const char* kUnlockScript =
    "if redis.call('get', KEYS[1]) == ARGV[1] then return redis.call('del', KEYS[1]) else return 0 end";

[[noreturn]] void refused(const RedisReply& reply, const char* what) {
    throw StoreUnreachable(std::string("Redis: ") + what + ": " + reply.text);
}

void expectOk(const std::vector<RedisReply>& replies, const char* what) {
    for (const auto& r : replies)
        if (r.isError()) refused(r, what);
}

std::vector<RankedBest> rankedFrom(const RedisReply& withScores, std::uint64_t firstRank) {
    if (withScores.isError()) refused(withScores, "range");
    std::vector<RankedBest> out;
    for (std::size_t i = 0; i + 1 < withScores.items.size(); i += 2) {
        const auto folded = ParseFolded(withScores.items[i + 1].text);
        if (!folded) throw StoreUnreachable("Redis: a score that is not a folded rank: " + withScores.items[i + 1].text);
        const Cursor c = Unfold(*folded);
        out.push_back({firstRank + out.size(), {withScores.items[i].text, c.score, c.tie, std::nullopt}});
    }
    return out;
}

void addExpiry(std::vector<RedisCommand>& commands, const RankKeys& keys) {
    if (keys.expireAt == 0) return;
    commands.push_back({"EXPIREAT", keys.index, std::to_string(keys.expireAt)});
    commands.push_back({"EXPIREAT", keys.mark, std::to_string(keys.expireAt)});
}

} // namespace

RankIndex::RankIndex(std::unique_ptr<RedisLink> link, RankSource& source, std::string database)
    : link_(std::move(link)), source_(source), database_(std::move(database)) {}

std::mutex& RankIndex::RebuildMutex(const std::string& index) {
    std::lock_guard lock(mutexesGuard_);
    auto& m = rebuildMutexes_[index];
    if (!m) m = std::make_unique<std::mutex>();
    return *m;
}

std::array<std::uint64_t, kSpanCount> RankIndex::Put(const std::string& board,
                                                     const std::array<std::string, kSpanCount>& periods,
                                                     const std::string& playerId, const std::string& name,
                                                     const std::array<Cursor, kSpanCount>& bests) {
    std::vector<RedisCommand> commands;
    std::array<std::size_t, kSpanCount> markAt{}, rankAt{};
    std::array<RankKeys, kSpanCount> keys;
    for (Span span : kSpans) {
        const auto s = static_cast<std::size_t>(span);
        keys[s] = KeysOf({board, span, periods[s]});
        commands.push_back({"ZADD", keys[s].index, "GT", FoldedText(Fold(bests[s].score, bests[s].tie)), playerId});
        // XX: only an index that has its mark (is complete) gets it raised; a missing one
        // stays missing until a rebuild sets it.
        commands.push_back({"ZADD", keys[s].mark, "XX", "GT", std::to_string(bests[s].tie), kMarkMember});
        addExpiry(commands, keys[s]);
        markAt[s] = commands.size();
        commands.push_back({"ZSCORE", keys[s].mark, kMarkMember});
        rankAt[s] = commands.size();
        commands.push_back({"ZREVRANK", keys[s].index, playerId});
    }
    // Only where missing: a rename (which always sets it) is never undone by a submit that
    // read the old name a moment before.
    commands.push_back({"HSETNX", keys[0].names, playerId, name});
    auto replies = link_->run(keys[0].index, commands);
    expectOk(replies, "put");
    std::array<std::uint64_t, kSpanCount> ranks{};
    for (Span span : kSpans) {
        const auto s = static_cast<std::size_t>(span);
        if (replies[markAt[s]].isNil()) {
            Rebuild({board, span, periods[s]}, false);
            replies[rankAt[s]] = link_->run(keys[s].index, RedisCommand{"ZREVRANK", keys[s].index, playerId});
        }
        ranks[s] = static_cast<std::uint64_t>(replies[rankAt[s]].integer) + 1;
    }
    return ranks;
}

std::vector<RedisReply> RankIndex::ReadReady(const BoardKey& key, const RankKeys& keys, std::vector<RedisCommand> commands) {
    commands.insert(commands.begin(), RedisCommand{"ZSCORE", keys.mark, kMarkMember});
    for (int attempt = 0;; ++attempt) {
        auto replies = link_->run(keys.index, commands);
        expectOk(replies, "read");
        if (!replies.front().isNil()) {
            replies.erase(replies.begin());
            return replies;
        }
        if (attempt > 0) throw StoreUnreachable("Redis: the rank index " + keys.index + " lost its mark again");
        Rebuild(key, false);
    }
}

std::uint64_t RankIndex::Total(const BoardKey& key) {
    const RankKeys keys = KeysOf(key);
    return static_cast<std::uint64_t>(ReadReady(key, keys, {{"ZCARD", keys.index}})[0].integer);
}

std::pair<std::uint64_t, std::vector<RankedBest>> RankIndex::Top(const BoardKey& key, std::size_t limit,
                                                                 const std::optional<Cursor>& after) {
    const RankKeys keys = KeysOf(key);
    // Strictly after the cursor: below its folded value, which is exact, so "(" excludes just it.
    const std::string from = after ? "(" + FoldedText(Fold(after->score, after->tie)) : "+inf";
    std::vector<RedisCommand> commands = {
        {"ZCARD", keys.index},
        {"ZRANGE", keys.index, from, "-inf", "BYSCORE", "REV", "LIMIT", "0", std::to_string(limit), "WITHSCORES"},
    };
    if (after) commands.push_back({"ZCOUNT", keys.index, "(" + from.substr(1), "+inf"});
    auto replies = ReadReady(key, keys, commands);
    // Ranks carry on from the entries before the cursor.
    const std::uint64_t before = after ? static_cast<std::uint64_t>(replies[2].integer) + 1 : 0;
    auto ranked = rankedFrom(replies[1], before + 1);
    AddNames(keys, ranked);
    return {static_cast<std::uint64_t>(replies[0].integer), std::move(ranked)};
}

std::vector<std::optional<std::int64_t>> RankIndex::ScoresOf(const BoardKey& key,
                                                             const std::vector<std::string>& playerIds) {
    std::vector<std::optional<std::int64_t>> scores(playerIds.size());
    if (playerIds.empty()) return scores;
    const RankKeys keys = KeysOf(key);
    RedisCommand command = {"ZMSCORE", keys.index};
    command.insert(command.end(), playerIds.begin(), playerIds.end());
    const auto replies = ReadReady(key, keys, {command});
    const RedisReply& found = replies[0];
    for (std::size_t i = 0; i < scores.size() && i < found.items.size(); ++i) {
        if (found.items[i].isNil()) continue;
        const auto folded = ParseFolded(found.items[i].text);
        if (!folded) throw StoreUnreachable("Redis: a score that is not a folded rank: " + found.items[i].text);
        scores[i] = Unfold(*folded).score;
    }
    return scores;
}

std::optional<RankedBest> RankIndex::RankOf(const BoardKey& key, const std::string& playerId) {
    const RankKeys keys = KeysOf(key);
    auto replies = ReadReady(key, keys, {{"ZREVRANK", keys.index, playerId}, {"ZSCORE", keys.index, playerId},
                                         {"HGET", keys.names, playerId}});
    if (replies[0].isNil() || replies[1].isNil()) return std::nullopt;
    const auto folded = ParseFolded(replies[1].text);
    if (!folded) throw StoreUnreachable("Redis: a score that is not a folded rank: " + replies[1].text);
    const Cursor c = Unfold(*folded);
    RankedBest ranked{static_cast<std::uint64_t>(replies[0].integer) + 1, {playerId, c.score, c.tie, std::nullopt}};
    if (replies[2].kind == RedisReply::Kind::Text) ranked.best.name = replies[2].text;
    return ranked;
}

std::vector<RankedBest> RankIndex::Around(const BoardKey& key, const std::string& playerId, std::size_t radius) {
    const RankKeys keys = KeysOf(key);
    auto replies = ReadReady(key, keys, {{"ZREVRANK", keys.index, playerId}});
    if (replies[0].isNil()) return {};
    const auto at = static_cast<std::uint64_t>(replies[0].integer);
    const std::uint64_t first = at > radius ? at - radius : 0;
    const auto range = link_->run(keys.index, RedisCommand{"ZRANGE", keys.index, std::to_string(first),
                                                           std::to_string(at + radius), "REV", "WITHSCORES"});
    auto ranked = rankedFrom(range, first + 1);
    AddNames(keys, ranked);
    return ranked;
}

void RankIndex::AddNames(const RankKeys& keys, std::vector<RankedBest>& ranked) {
    if (ranked.empty()) return;
    RedisCommand hmget{"HMGET", keys.names};
    for (const auto& r : ranked) hmget.push_back(r.best.playerId);
    const RedisReply names = link_->run(keys.index, hmget);
    if (names.isError()) refused(names, "names");
    for (std::size_t i = 0; i < ranked.size() && i < names.items.size(); ++i)
        if (names.items[i].kind == RedisReply::Kind::Text) ranked[i].best.name = names.items[i].text;
}

void RankIndex::SetName(const std::vector<std::string>& boards, const std::string& playerId, const std::string& name) {
    for (const auto& board : boards) {
        const RankKeys keys = KeysOf({board, Span::All, "all"});
        expectOk({link_->run(keys.index, RedisCommand{"HSET", keys.names, playerId, name})}, "rename");
    }
}

void RankIndex::FillNames(const std::string& board, const std::vector<std::pair<std::string, std::string>>& names) {
    if (names.empty()) return;
    const RankKeys keys = KeysOf({board, Span::All, "all"});
    std::vector<RedisCommand> commands;
    for (const auto& [id, name] : names) commands.push_back({"HSETNX", keys.names, id, name});
    expectOk(link_->run(keys.index, commands), "names");
}

void RankIndex::Rebuild(const BoardKey& key, bool force) {
    const RankKeys keys = KeysOf(key);
    // One rebuild of an index at a time in this process; the others wait for it and find the mark.
    std::lock_guard local(RebuildMutex(keys.index));
    if (!force && !link_->run(keys.index, RedisCommand{"ZSCORE", keys.mark, kMarkMember}).isNil()) return;

    std::random_device rd;
    const std::string token = std::to_string(rd()) + "-" + std::to_string(rd());
    const auto deadline = std::chrono::steady_clock::now() + kRebuildWait;
    // Another server may be rebuilding it: wait for its mark rather than do it twice.
    while (link_->run(keys.index, RedisCommand{"SET", keys.lock, token, "NX", "PX", kLockMs}).isNil()) {
        if (!force && !link_->run(keys.index, RedisCommand{"ZSCORE", keys.mark, kMarkMember}).isNil()) return;
        if (std::chrono::steady_clock::now() > deadline)
            throw StoreUnreachable("the rank index " + keys.index + " is being rebuilt by another server; try again");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    try {
        // The mark becomes the highest tie merged. A best committed behind the pages already
        // read (a submit in flight) is put by its own submit, or the submit is refused and
        // its board checked again.
        std::uint64_t high = 0;
        // Slices go to Redis a pipeline at a time while the record is read on: the next
        // page of bests is fetched as the last one's ZADDs are answered.
        std::future<void> sending;
        auto send = [&](std::vector<RedisCommand> commands) {
            if (sending.valid()) sending.get();
            sending = std::async(std::launch::async, [this, &keys, commands = std::move(commands)] {
                expectOk(link_->run(keys.index, commands), "rebuild");
            });
        };
        // A board whose names Redis lost gets them back with its all-time index (which holds
        // every player of the board). Only then: a rename made meanwhile is never undone.
        const bool withNames = key.span == Span::All &&
                               link_->run(keys.index, RedisCommand{"EXISTS", keys.names}).integer == 0;
        source_.ForEachBest(key, withNames, [&](const std::vector<IndexedBest>& bests) {
            std::vector<RedisCommand> commands;
            if (withNames) {
                RedisCommand hset{"HSET", keys.names};
                for (const auto& b : bests) {
                    hset.push_back(b.playerId);
                    hset.push_back(b.name.value_or(""));
                }
                if (!bests.empty()) commands.push_back(std::move(hset));
            }
            for (const auto& b : bests) high = std::max(high, b.tie);
            for (std::size_t from = 0; from < bests.size(); from += kSlice) {
                RedisCommand zadd{"ZADD", keys.index, "GT"};
                zadd.reserve(2 * kSlice + 3);
                for (std::size_t i = from; i < std::min(bests.size(), from + kSlice); ++i) {
                    zadd.push_back(FoldedText(Fold(bests[i].score, bests[i].tie)));
                    zadd.push_back(bests[i].playerId);
                }
                commands.push_back(std::move(zadd));
            }
            send(std::move(commands));
        });
        if (sending.valid()) sending.get();
        std::vector<RedisCommand> finish = {{"ZADD", keys.mark, "GT", std::to_string(high), kMarkMember}};
        addExpiry(finish, keys);
        finish.push_back({"EVAL", kUnlockScript, "1", keys.lock, token});
        expectOk(link_->run(keys.index, finish), "rebuild");
    } catch (...) {
        try {
            link_->run(keys.index, RedisCommand{"EVAL", kUnlockScript, "1", keys.lock, token});
        } catch (const StoreUnreachable&) {
            // It times out by itself.
        }
        throw;
    }
}

void RankIndex::Check(const BoardKey& key, std::int64_t settledMs) {
    const RankKeys keys = KeysOf(key);
    const RedisReply mark = link_->run(keys.index, RedisCommand{"ZSCORE", keys.mark, kMarkMember});
    if (mark.isNil()) {
        Rebuild(key, false);
        return;
    }
    const auto held = ParseFolded(mark.text);
    if (!held || source_.HasBestsAfter(key, *held, settledMs)) Rebuild(key, true);
}

} // namespace server::shared
