/*
 * Folds a score and its tie into the one number a sorted set orders by, unfolds it again, and
 * builds the Redis key names of one leaderboard.
 */
#include "server/store/shared/RankKeys.h"

#include <cmath>
#include <cstdlib>

namespace server::shared {

namespace {
constexpr std::int64_t kGraceMs = 86'400'000;
}

std::uint64_t Fold(std::int64_t score, std::uint64_t tie) {
    // Score 5 with tie 3 gives 5 * 2^32 + 4,294,967,292; tie 4 gives one less and so sorts below
    // it.
    return (static_cast<std::uint64_t>(score) << kTieBits) + (kMaxFoldedTie - tie);
}

Cursor Unfold(std::uint64_t folded) {
    return {static_cast<std::int64_t>(folded >> kTieBits), kMaxFoldedTie - (folded & kMaxFoldedTie)};
}

std::string FoldedText(std::uint64_t folded) { return std::to_string(folded); }

std::optional<std::uint64_t> ParseFolded(const std::string& text) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The negated comparison also turns away NaN, and 2^53 - 1 is the largest value Fold makes
    // within the ceilings.
    if (end == text.c_str() || *end != '\0' || !(v >= 0) || v > 9007199254740991.0 || std::floor(v) != v)
        return std::nullopt;
    return static_cast<std::uint64_t>(v);
}

RankKeys KeysOf(const std::string& database, const BoardKey& key) {
    const std::string tag = "m3:{" + database + "/" + key.board + "}:";
    const std::string span(SpanName(key.span));
    const std::string which = key.span == Span::All ? span : span + ":" + key.period;
    RankKeys keys{tag + "rank:" + which, tag + "mark:" + which, tag + "rebuild:" + which, tag + "names", 0};
    if (const auto end = PeriodEndMs(key.span, key.period)) keys.expireAt = (*end + kGraceMs) / 1000;
    return keys;
}

} // namespace server::shared
