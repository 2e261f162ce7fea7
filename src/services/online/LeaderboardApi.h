#pragma once
// The leaderboard service's calls as the game makes them (docs/leaderboard-api.md): the
// requests, the text a request is signed over, and what an answer says. Nothing here sends.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/net/Http.h"
#include "services/GamesService.h"

namespace api {

const char* SpanKey(games::Span span);

net::HttpRequest Register(const std::string& publicKey);
net::HttpRequest Rename(const std::string& playerId, const std::string& name);
net::HttpRequest NewGame(const std::string& board);
// record: the game that reached the score, as the service replays it ("" when none is kept);
// nonce: the one the game was dealt from, "" for a game dealt on the device (sent without).
net::HttpRequest Submit(const std::string& board, const std::string& nonce, std::int64_t score, const std::string& submitId,
                        const std::string& record);
// serverDealtOnly: only the games the service dealt, ranked among themselves.
net::HttpRequest Top(const std::string& board, games::Span span, int limit, bool serverDealtOnly = false);
net::HttpRequest Rank(const std::string& board, games::Span span, const std::string& playerId, bool serverDealtOnly = false);
net::HttpRequest Around(const std::string& board, games::Span span, const std::string& playerId, int radius,
                        bool serverDealtOnly = false);
net::HttpRequest Record(const std::string& board, games::Span span, const std::string& playerId);

// The bytes a signed request is signed over: METHOD "\n" PATH "\n" BODY.
std::string SigningText(const net::HttpRequest& request);
// Adds the player's headers to a request, the signature given as its 64 raw bytes.
void AddSignature(net::HttpRequest& request, const std::string& playerId, const std::string& signature);

// What an answer comes to.
struct Outcome {
    enum class Kind {
        Done,         // 2xx with a body that reads
        Unreachable,  // no answer, or the service says its store is down (503)
        Busy,         // 429: try again after retryAfter seconds
        Refused,      // any other refusal: code and message from the service
        Unreadable,   // an answer the game cannot read (message says how)
    };
    Kind kind = Kind::Unreadable;
    int status = 0;
    std::string code;     // the service's error code ("nonce_used")
    std::string message;  // for the log and the player
    double retryAfter = 0;
};
Outcome Judge(const net::HttpResponse& response);

struct Player {
    std::string id;
    std::string name;
};
// Each parser returns nothing, with problem set, when the body is not the answer it expects.
std::optional<Player> ParsePlayer(const std::string& body, std::string& problem);
std::optional<std::string> ParseName(const std::string& body, std::string& problem);
// A new game's answer: its nonce and seed, the daily deal's day; lifetime in seconds (the
// service's, or until the day closes when it says so, whichever is sooner).
struct DealAnswer {
    games::Deal deal;
    double lifetime = 0;
};
std::optional<DealAnswer> ParseDeal(const std::string& body, const std::string& board, std::string& problem);
// Only that the service took the score.
bool ParseAccepted(const std::string& body, std::string& problem);
// top and around answers; rank's single entry comes as a list of one.
std::optional<games::BoardRead> ParseBoard(const std::string& body, std::string& problem);
// A record answer's game, its bytes decoded from Base64.
std::optional<std::string> ParseRecord(const std::string& body, std::string& problem);

}  // namespace api
