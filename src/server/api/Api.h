#pragma once
// The leaderboard's calls (/v1/...), from a request to its answer, apart from the network:
// the HTTP server hands each request here, and tests and the fuzzer call it directly.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/Clock.h"
#include "server/api/DailyDeal.h"
#include "server/api/RateLimiter.h"
#include "server/replay/ReplayPool.h"
#include "server/store/ScoreStore.h"

namespace server {

struct ApiRequest {
    std::string method;  // "GET", "POST", ...
    std::string target;  // the path with its query, as sent
    std::string body;
    std::string player;     // X-Player
    std::string signature;  // X-Signature
    std::string origin;     // Origin, for CORS
    std::string address;    // the peer's address, for its rate limit
};

struct ApiResponse {
    int status = 200;
    std::string body;  // JSON, or empty
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiSettings {
    std::vector<std::string> boards{"main", "daily"};
    // The daily deal's secret (see DailyDeal.h); when empty, one of random bytes for this
    // process alone (tests: a server that restarts deals another day).
    std::string dailySecret;
    std::int64_t nonceLifetimeMs = 600'000;
    // The highest score one game may submit (see docs/leaderboard-server.md).
    std::int64_t maxScore = 250'000;
    double addressRate = 50;
    double playerRate = 5;
    // When set, a score counts only once its game's record has been replayed to it; refused
    // records are kept in refusedDir (the newest kKeptRefusals) for a person to look at.
    ReplayPool* replays = nullptr;
    std::string refusedDir;
};

// How many refused records are kept for inspection.
inline constexpr std::size_t kKeptRefusals = 100;

// The longest game record a submit may carry (a 60-second game's is a few KB to 13 KB).
inline constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// The plausibility ceiling when none is given.
inline constexpr std::int64_t kDefaultMaxScore = 250'000;

class Api {
public:
    Api(ScoreStore& store, const Clock& clock, ApiSettings settings);
    ApiResponse Handle(const ApiRequest& request);

private:
    struct Call;
    ApiResponse Route(const ApiRequest& request);
    ApiResponse RegisterPlayer(const ApiRequest& request);
    ApiResponse RenamePlayer(const ApiRequest& request, const std::string& playerId);
    ApiResponse StartGame(const ApiRequest& request);
    ApiResponse SubmitScore(const ApiRequest& request);
    ApiResponse Top(const Call& call);
    ApiResponse RankOf(const Call& call);
    ApiResponse Around(const Call& call);
    ApiResponse Daily();
    ApiResponse KeptRecordOf(const Call& call);
    // Whether each entry's game was server-dealt and its record is kept.
    void Describe(const Call& call, std::vector<Entry>& entries);
    // The key's kept records (whose, at which score), from a copy refreshed every few seconds
    // (and at once after this server kept one).
    std::vector<KeptRecord> KeptRecordsOf(const BoardKey& key);
    // After an accepted submit: the record of each entry it set within the top, kept.
    void KeepTopRecords(const Submit& submit, const SubmitResult& result, const std::string& record);
    // The signed player, or throws the refusal.
    Player SignedPlayer(const ApiRequest& request);
    void CheckBoard(const std::string& board) const;
    // Throws the refusal unless the submit's record replays to its score, then answers the
    // record's bytes and the replay's verdict.
    ReplayVerdict CheckReplay(const std::string& record, const Player& player, std::int64_t score);
    // Throws the refusal unless the game was dealt as the submit says: from the nonce's seed,
    // or on the device without a nonce (main board only).
    void CheckDeal(const Submit& submit, const std::optional<Nonce>& nonce, const ReplayVerdict& verdict,
                   const std::string& record, const Player& player);
    void KeepRefused(const std::string& record, const Player& player, const std::string& reason);

    ScoreStore& store_;
    const Clock& clock_;
    ApiSettings settings_;
    RateLimiter addressLimit_;
    RateLimiter playerLimit_;
    DailyDeal daily_;

    struct KeptCopy {
        std::int64_t readAtMs = 0;
        std::vector<KeptRecord> kept;
    };
    std::mutex keptLock_;
    std::map<std::string, KeptCopy> keptCopies_;
};

}  // namespace server
