#pragma once

#include "server/store/ScoreStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server::shared {

// Redis sorted sets order by one double, so the tie-break is folded into it:
//     folded = score * 2^32 + (2^32 - 1 - tie)
// A higher score always wins, and of equal scores the earlier submit (lower tie) gets the
// higher folded value: the same order as the record's (score desc, tie asc). It is exact only
// within a double's 53-bit mantissa, which sets the ceilings below; the store refuses beyond.
inline constexpr int kTieBits = 32;
inline constexpr std::int64_t kMaxFoldedScore = (std::int64_t{1} << (53 - kTieBits)) - 1;  // 2,097,151
inline constexpr std::uint64_t kMaxFoldedTie = (std::uint64_t{1} << kTieBits) - 1;         // 4,294,967,295

std::uint64_t Fold(std::int64_t score, std::uint64_t tie);
Cursor Unfold(std::uint64_t folded);
// The text Redis takes for a folded value, and back (Redis may answer "1.5e+15" for it).
std::string FoldedText(std::uint64_t folded);
std::optional<std::uint64_t> ParseFolded(const std::string& text);

// The Redis keys of one leaderboard. Every key of a board carries the board in braces, its
// hash tag, so a board's spans, periods and marks live in one cluster slot and a batch of
// them goes to one node in one round trip. The tag also names the record's database, so
// deployments (or test runs) with databases of their own can share one Redis.
struct RankKeys {
    std::string index;  // the sorted set: member player id, score folded
    std::string mark;   // sorted set of one member: the highest tie the index holds
    std::string lock;   // held while one server rebuilds the index
    std::string names;  // the board's hash of player id -> name, so reads need no PostgreSQL
    // Unix seconds after which the week's or day's keys go (the period's end and a day's
    // grace, for requests that computed the period a moment before it ended); 0 for all-time.
    std::int64_t expireAt = 0;
};

RankKeys KeysOf(const std::string& database, const BoardKey& key);

} // namespace server::shared
