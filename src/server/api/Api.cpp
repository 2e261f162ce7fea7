/*
 * Answers the leaderboard's HTTP calls: it registers and renames players, deals games, takes
 * scores and reads boards. A request passes the address limit, is matched to a handler by its
 * path, and comes back as JSON; refusals and store failures travel as exceptions to one place that
 * turns them into answers. Writes by a player first prove the signature, and a score is then
 * checked for form, replayed, compared with its deal and handed to the store. Board reads share
 * one prepared call and have their entries marked with how the game was dealt and whether its
 * record can be fetched. The store holds the lasting data, while this object keeps the rate limits
 * and a short-lived, mutex-guarded copy of the kept records.
 */
#include "server/api/Api.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>

#include "server/Boards.h"
#include "server/Log.h"
#include "server/PlayerId.h"
#include "server/api/BoardJson.h"
#include "server/api/Names.h"
#include "server/api/Query.h"
#include "server/api/Signature.h"

namespace server {
namespace {

using nlohmann::json;

// A refusal: thrown where it is found, answered and logged once in Handle.
struct Refusal {
    int status;
    std::string code;
    std::string message;
    // Seconds for the Retry-After header; 0 leaves the header out.
    int retryAfter = 0;
};

Refusal BadRequest(std::string message) { return Refusal{400, "bad_request", std::move(message)}; }
Refusal NotFound(std::string message) { return Refusal{404, "not_found", std::move(message)}; }

// Invalid UTF-8 is replaced instead of throwing. Messages can echo text from the request, and
// Handle calls this inside its catch blocks, where a second exception would escape it.
ApiResponse JsonAnswer(int status, const json& body) {
    return ApiResponse{status, body.dump(-1, ' ', false, json::error_handler_t::replace), {}};
}

json ParseObject(const std::string& body) {
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) throw BadRequest("the body is not a JSON object");
    return parsed;
}

std::string StringField(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || !it->is_string()) throw BadRequest(std::string("\"") + name + "\" must be a string");
    return it->get<std::string>();
}

// The whole text must be the number: "12x", " 12", "+12" and a value too large for the type give
// nothing, because from_chars skips no space or plus sign and the end is compared with the text's
// end.
template <typename Number>
std::optional<Number> ParseInteger(const std::string& text) {
    Number value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// An absent parameter gives the fallback. One that is present but malformed or out of range is
// refused, not clamped, so limit=0 on a top read answers 400.
template <typename Number>
Number QueryNumber(const Target& target, const char* name, Number fallback, Number least, Number most) {
    auto it = target.query.find(name);
    if (it == target.query.end()) return fallback;
    const std::optional<Number> value = ParseInteger<Number>(it->second);
    if (!value || *value < least || *value > most) {
        throw BadRequest(std::string(name) + " must be a whole number from " + std::to_string(least) + " to " +
                         std::to_string(most));
    }
    return *value;
}

// Starts at 1 to skip the leading slash. Empty segments are kept: "/v1/players/" gives "v1",
// "players" and "", three parts, so a trailing slash does not match the two-part route.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> segments;
    std::size_t at = 1;
    while (at <= path.size()) {
        const std::size_t slash = path.find('/', at);
        segments.push_back(path.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    return segments;
}

}  // namespace

// A board read: the board, the span and its current period, and the query; `stored` is
// where the store keeps what is read (a board's server-dealt view for `dealt=server`).
struct Api::Call {
    // Names the board in answers and finds its kept records, also when the entries come from the
    // server-dealt view.
    BoardKey key;
    BoardKey stored;
    bool serverDealtOnly = false;
    Target target;
};

namespace {

// How long a copy of a board's kept records serves before it is read again (another server
// sharing the store may have kept one meanwhile).
constexpr std::int64_t kKeptCopyMs = 2000;

// Whole seconds, rounded up, until the day of `ms` ends at 00:00 UTC.
std::int64_t ClosesIn(std::int64_t ms) {
    // One millisecond before midnight gives (1 + 999) / 1000 = 1, so the answer does not drop to 0
    // while the day is still open. At midnight itself the new day gives 86400.
    const std::int64_t end = PeriodEndMs(Span::Day, PeriodOf(Span::Day, ms)).value_or(ms);
    return (end - ms + 999) / 1000;
}

// The newline cannot occur in a checked board name, so two different keys cannot run together into
// the same text.
std::string KeyName(const BoardKey& key) {
    return key.board + '\n' + std::string(SpanName(key.span)) + '\n' + key.period;
}

}  // namespace

// The initializers read settings_ and not the parameter, which has been moved from; settings_ must
// therefore stay declared before the limits and daily_. Both limits allow a burst of ten times
// their rate. Without a configured secret one is drawn here, so the daily deals are not shared
// with another Api.
Api::Api(ScoreStore& store, const Clock& clock, ApiSettings settings)
    : store_(store),
      clock_(clock),
      settings_(std::move(settings)),
      addressLimit_(clock, settings_.addressRate, settings_.addressRate * 10),
      playerLimit_(clock, settings_.playerRate, settings_.playerRate * 10),
      daily_(settings_.dailySecret.empty() ? RandomDailySecret() : settings_.dailySecret) {
    InitCrypto();
}

// Turns the outcome of a request, exceptions included, into one response. The origin headers are
// added after the catch blocks, so a web page can read refusals as well as successes.
ApiResponse Api::Handle(const ApiRequest& request) {
    ApiResponse response;
    try {
        // A browser's preflight is answered before the address limit, so it does not use up the
        // allowance of the request that follows it.
        if (request.method == "OPTIONS") {
            response.status = 204;
            response.headers = {{"Access-Control-Allow-Methods", "GET, POST, PUT, OPTIONS"},
                                {"Access-Control-Allow-Headers", "Content-Type, X-Player, X-Signature"},
                                {"Access-Control-Max-Age", "600"}};
        } else {
            // A result of 0 lets the request through; otherwise it is the number of seconds to
            // wait. This comes before routing, so a request over the limit costs no parsing and no
            // store call.
            if (const int wait = addressLimit_.Take(request.address)) {
                throw Refusal{429, "rate_limited", "too many requests; try again in " + std::to_string(wait) + " s",
                              wait};
            }
            response = Route(request);
        }
    } catch (const Refusal& refusal) {
        response = JsonAnswer(refusal.status, json{{"error", {{"code", refusal.code}, {"message", refusal.message}}}});
        if (refusal.retryAfter > 0) response.headers.emplace_back("Retry-After", std::to_string(refusal.retryAfter));
        LogLine("refused " + std::to_string(refusal.status) + " " + refusal.code + " " + request.method + " " +
                request.target.substr(0, 200) + " from " + request.address + ": " + refusal.message);
    } catch (const StoreUnavailable& e) {
        // The store's own error text goes to the log alone; the client gets a fixed message.
        response = JsonAnswer(
            503, json{{"error", {{"code", "unavailable"}, {"message", "the leaderboard is unavailable; try again later"}}}});
        LogLine("refused 503 unavailable " + request.method + " " + request.target.substr(0, 200) + ": " + e.what());
    } catch (const std::exception& e) {
        // A fault of ours: the request gets a clear answer and the server goes on.
        response = JsonAnswer(500, json{{"error", {{"code", "internal"}, {"message", "the server failed on this request"}}}});
        LogLine("failed 500 internal " + request.method + " " + request.target.substr(0, 200) + ": " + e.what());
    }
    // Vary keeps a cache from giving one origin's answer to another, and the expose header lets
    // page scripts read Retry-After, which browsers otherwise hide from them.
    if (!request.origin.empty()) {
        response.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
        response.headers.emplace_back("Access-Control-Expose-Headers", "Retry-After");
        response.headers.emplace_back("Vary", "Origin");
    }
    return response;
}

// The path is matched before the method: a known path with the wrong method answers 405 and names
// the right one, while an unknown path falls through to the 404 at the end.
ApiResponse Api::Route(const ApiRequest& request) {
    const std::optional<Target> target = ParseTarget(request.target);
    if (!target) throw BadRequest("the query is malformed");
    const std::vector<std::string> parts = Segments(target->path);
    auto only = [&](const char* method) {
        if (request.method != method) {
            throw Refusal{405, "method_not_allowed", request.method + " is not answered here; use " + method};
        }
    };
    if (parts.size() >= 2 && parts[0] == "v1") {
        if (parts.size() == 2 && parts[1] == "players") {
            only("POST");
            return RegisterPlayer(request);
        }
        if (parts.size() == 4 && parts[1] == "players" && parts[3] == "name") {
            only("PUT");
            return RenamePlayer(request, parts[2]);
        }
        if (parts.size() == 2 && parts[1] == "games") {
            only("POST");
            return StartGame(request);
        }
        if (parts.size() == 2 && parts[1] == "scores") {
            only("POST");
            return SubmitScore(request);
        }
        if (parts.size() == 2 && parts[1] == "daily") {
            only("GET");
            return Daily();
        }
        if (parts.size() == 4 && parts[1] == "boards") {
            only("GET");
            Call call;
            call.target = *target;
            call.key.board = parts[2];
            CheckBoard(call.key.board);
            auto span = target->query.find("span");
            const std::optional<Span> parsed = ParseSpan(span == target->query.end() ? "all" : span->second);
            if (!parsed) throw BadRequest("span must be all, week or day");
            call.key.span = *parsed;
            if (call.key.board == kDailyBoard && *parsed != Span::Day) {
                throw Refusal{400, "bad_span", "the daily board has only the day span"};
            }
            // The period comes from the server's clock, so these calls read the current week or
            // day and offer no way to ask for an earlier one.
            call.key.period = PeriodOf(*parsed, clock_.NowMs());
            call.stored = call.key;
            if (auto dealt = target->query.find("dealt"); dealt != target->query.end()) {
                if (dealt->second != "server") throw BadRequest("dealt must be server");
                call.serverDealtOnly = true;
                // The daily board needs no separate view, since its games must be dealt by the
                // server; its parameter is accepted and reads the same board.
                if (call.key.board != kDailyBoard) call.stored.board = ServerDealtBoard(call.key.board);
            }
            if (parts[3] == "top") return Top(call);
            if (parts[3] == "record") return KeptRecordOf(call);
            if (parts[3] == "rank") return RankOf(call);
            if (parts[3] == "around") return Around(call);
        }
    }
    throw NotFound("no such call: " + request.method + " " + target->path.substr(0, 100));
}

// The form is checked before the configured list, so a malformed name answers 400, and the 404
// message repeats only a name made of the permitted characters.
void Api::CheckBoard(const std::string& board) const {
    if (!IsBoardName(board)) throw BadRequest("board must be 1-32 of a-z, 0-9, _ and -");
    if (std::find(settings_.boards.begin(), settings_.boards.end(), board) == settings_.boards.end()) {
        throw NotFound("no board named " + board);
    }
}

// Finds the player a request claims to come from and proves the claim. The cheap form checks
// precede the store lookup, and the signature covers the method, target and body, so it cannot be
// moved to another call. Handlers that use this call it first, before they read the body.
Player Api::SignedPlayer(const ApiRequest& request) {
    if (!IsPlayerId(request.player)) throw Refusal{401, "bad_signature", "X-Player must be a player id"};
    const std::optional<std::string> signature = DecodeBase64(request.signature);
    if (!signature || signature->size() != 64) {
        throw Refusal{401, "bad_signature", "X-Signature must be the Base64 of a 64-byte signature"};
    }
    std::optional<Player> player = store_.FindPlayer(request.player);
    if (!player) throw Refusal{401, "bad_signature", "no player " + request.player + " is registered"};
    if (!VerifySignature(player->publicKey, SignedMessage(request.method, request.target, request.body), *signature)) {
        throw Refusal{401, "bad_signature", "the signature does not verify against the player's key"};
    }
    // Charged after the signature has verified; otherwise anyone who knows a player's id could use
    // up that player's allowance with unsigned requests.
    if (const int wait = playerLimit_.Take(player->id)) {
        throw Refusal{429, "rate_limited", "too many requests for this player; try again in " + std::to_string(wait) + " s",
                      wait};
    }
    return *player;
}

// Needs no signature, as the key is only now being made known. The answer uses the player the
// store returns, not the candidate: when the store reports that nothing was created, the status is
// 200 and the new id made here may go unused.
ApiResponse Api::RegisterPlayer(const ApiRequest& request) {
    const json body = ParseObject(request.body);
    const std::optional<std::string> key = DecodeBase64(StringField(body, "public_key"));
    if (!key || key->size() != 32) throw BadRequest("public_key must be the Base64 of a 32-byte Ed25519 key");
    Player candidate;
    candidate.id = MakePlayerId();
    candidate.publicKey = *key;
    if (body.contains("name")) {
        const std::optional<std::string> name = CleanName(StringField(body, "name"));
        if (!name) throw BadRequest("name must be 1-24 letters, digits, spaces or _-.'");
        candidate.name = *name;
    } else {
        candidate.name = DefaultName(candidate.id);
    }
    const Registration registration = store_.RegisterPlayer(candidate);
    return JsonAnswer(registration.created ? 201 : 200,
                      json{{"player_id", registration.player.id}, {"name", registration.player.name}});
}

ApiResponse Api::RenamePlayer(const ApiRequest& request, const std::string& playerId) {
    const Player player = SignedPlayer(request);
    // The signature proves who is asking, not whose name the path addresses, so the two ids must
    // be equal.
    if (player.id != playerId) throw Refusal{401, "bad_signature", "a player may rename only themselves"};
    const std::optional<std::string> name = CleanName(StringField(ParseObject(request.body), "name"));
    if (!name) throw BadRequest("name must be 1-24 letters, digits, spaces or _-.'");
    if (!store_.RenamePlayer(player.id, *name)) throw NotFound("no player " + player.id);
    return JsonAnswer(200, json{{"name", *name}});
}

ApiResponse Api::StartGame(const ApiRequest& request) {
    const Player player = SignedPlayer(request);
    const std::string board = StringField(ParseObject(request.body), "board");
    CheckBoard(board);
    // One clock reading serves the day, the seed, the issue time and closes_in. With separate
    // readings, a call made across midnight could pair one day's seed with the next day's name.
    const std::int64_t now = clock_.NowMs();
    const bool daily = board == kDailyBoard;
    const std::string day = PeriodOf(Span::Day, now);
    // The daily deal's nonce carries the day's seed, so its record is checked against it.
    const Nonce nonce{RandomNonce(), player.id, board, daily ? daily_.SeedOf(day) : RandomSeed(), now};
    // Stored before the answer is built, so if the store fails the client gets an error and not a
    // nonce that cannot be redeemed.
    store_.IssueNonce(nonce);
    json answer{{"nonce", nonce.value}, {"seed", nonce.seed}, {"expires_in", settings_.nonceLifetimeMs / 1000}};
    if (daily) {
        answer["day"] = day;
        answer["closes_in"] = ClosesIn(now);
    }
    return JsonAnswer(201, answer);
}

// Shows the day's deal without a signature and issues no nonce. A score on the daily board needs
// one, so a player who wants to submit still goes through StartGame, which hands out the same seed
// for the day.
ApiResponse Api::Daily() {
    const std::int64_t now = clock_.NowMs();
    const std::string day = PeriodOf(Span::Day, now);
    return JsonAnswer(200, json{{"board", kDailyBoard}, {"day", day}, {"seed", daily_.SeedOf(day)}, {"closes_in", ClosesIn(now)}});
}

// Returns only for an accepted record. Busy says nothing about the game, so the client is told to
// retry in 5 seconds and the record is not kept aside; a refusal saves it with the reason before
// answering 422. The caller must have checked that settings_.replays is set.
ReplayVerdict Api::CheckReplay(const std::string& record, const Player& player, std::int64_t score) {
    ReplayVerdict verdict = settings_.replays->Verify(score, record);
    switch (verdict.kind) {
    case ReplayVerdict::Kind::Accepted: break;
    case ReplayVerdict::Kind::Busy: throw Refusal{503, "busy", verdict.reason + "; try again shortly", 5};
    case ReplayVerdict::Kind::Refused:
        KeepRefused(record, player, verdict.reason);
        throw Refusal{422, "replay_refused", "the game's record was refused: " + verdict.reason};
    }
    return verdict;
}

// Compares how an accepted replay was dealt with what the submit claims. It returns when the two
// fit and otherwise saves the record and throws 422. The record and player are passed in just for
// that saving.
void Api::CheckDeal(const Submit& submit, const std::optional<Nonce>& nonce, const ReplayVerdict& verdict,
                    const std::string& record, const Player& player) {
    auto refuse = [&](const std::string& reason) {
        KeepRefused(record, player, reason);
        throw Refusal{422, "replay_refused", "the game's record was refused: " + reason};
    };
    if (!verdict.serverDealt) {
        if (submit.board == kDailyBoard) refuse("the daily deal is dealt by the server, and this game was dealt on the device");
        return;  // played offline: replayed all the same, and its entry says so
    }
    if (submit.nonce.empty()) refuse("a game the server dealt must come with the nonce it was dealt from");
    // A nonce the store no longer knows is its to refuse, unless this is a resend it recorded.
    if (!nonce) return;
    // A dealt game starts from the nonce's seed itself: a record that skipped draws would be a
    // deal the player chose.
    if (nonce->board != submit.board) refuse("the record's deal is not the nonce's: that nonce deals the " + nonce->board + " board");
    if (verdict.seed != nonce->seed || verdict.draws != 0) refuse("the record's deal is not the nonce's");
}

void Api::KeepRefused(const std::string& record, const Player& player, const std::string& reason) {
    if (settings_.refusedDir.empty()) return;
    namespace fs = std::filesystem;
    // Filled but not acted on: when the folder cannot be made, the streams below fail to open and
    // write nothing, and the player still gets the refusal itself.
    std::error_code error;
    const fs::path folder(settings_.refusedDir);
    fs::create_directories(folder, error);
    // Named by the time it came and who sent it (player ids are our own, safe in a name).
    const std::string stem = std::to_string(clock_.NowMs()) + "-" + player.id;
    std::ofstream(folder / (stem + ".m3r"), std::ios::binary) << record;
    std::ofstream(folder / (stem + ".txt")) << reason << "\n";
    // The newest few are kept: a flood of forgeries must not fill the disk.
    std::vector<fs::path> kept;
    // Counts the .m3r files alone, so a record and its .txt reason make one item.
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".m3r") kept.push_back(entry.path());
    if (kept.size() <= kKeptRefusals) return;
    // Names begin with the time in milliseconds, which has 13 digits for present dates, so sorting
    // by path puts the oldest first.
    std::sort(kept.begin(), kept.end());
    // Written as a sum because the sizes are unsigned. With 12 files and a limit of 10, i = 0 and
    // 1 pass and the two oldest go.
    for (std::size_t i = 0; i + kKeptRefusals < kept.size(); ++i) {
        fs::remove(kept[i], error);
        fs::remove(fs::path(kept[i]).replace_extension(".txt"), error);
    }
}

// Takes a score in order of cost: signature, form of the fields, replay, then the store, so a
// malformed submit does not occupy a replay worker. The same submit_id may arrive again after a
// lost answer; the store recognizes it and the client gets a normal answer.
ApiResponse Api::SubmitScore(const ApiRequest& request) {
    const Player player = SignedPlayer(request);
    const json body = ParseObject(request.body);
    Submit submit;
    submit.playerId = player.id;
    submit.board = StringField(body, "board");
    CheckBoard(submit.board);
    // A game the device dealt itself (played offline) has no nonce.
    if (auto nonce = body.find("nonce"); nonce != body.end()) {
        if (!nonce->is_string()) throw BadRequest("\"nonce\" must be a string");
        submit.nonce = nonce->get<std::string>();
    }
    if (!submit.nonce.empty() && !IsNonceText(submit.nonce)) throw BadRequest("nonce must be 32 lowercase hex digits");
    const bool daily = submit.board == kDailyBoard;
    if (daily && submit.nonce.empty()) throw BadRequest("a daily game's score must carry the nonce it was dealt from");
    submit.submitId = StringField(body, "submit_id");
    if (!IsSubmitId(submit.submitId)) throw BadRequest("submit_id must be 1-64 of A-Z, a-z, 0-9, _ and -");
    auto score = body.find("score");
    // The parser marks a negative number as signed and 5.0 as a float, so both are refused here.
    if (score == body.end() || !score->is_number_unsigned()) throw BadRequest("score must be a whole number, 0 or more");
    // Compared as unsigned before the cast below; a value above the signed 64-bit range would
    // otherwise turn negative and pass under the ceiling.
    if (score->get<std::uint64_t>() > static_cast<std::uint64_t>(settings_.maxScore)) {
        throw Refusal{422, "implausible",
                      "a score over " + std::to_string(settings_.maxScore) + " cannot come from one game"};
    }
    submit.score = static_cast<std::int64_t>(score->get<std::uint64_t>());
    // The three periods are derived from this one reading, so a score that arrives around midnight
    // lands in a matching day and week.
    submit.receivedAtMs = clock_.NowMs();
    submit.periods = PeriodsOf(submit.receivedAtMs);
    // An unknown nonce is not refused yet. The lookup serves the daily and deal checks, and the
    // store's answer to the submit settles whether the nonce is good.
    const std::optional<Nonce> nonce = submit.nonce.empty() ? std::nullopt : store_.FindNonce(submit.nonce);
    // The daily deal counts only in its own day: the board closes at 00:00 UTC.
    if (daily && nonce && nonce->board == kDailyBoard) {
        const std::string day = PeriodOf(Span::Day, nonce->issuedAtMs);
        // A deal issued at 23:58 on 25 December and submitted at 00:01 on the 26th is refused,
        // even if its nonce has not expired.
        if (day != submit.periods[static_cast<std::size_t>(Span::Day)]) {
            throw Refusal{409, "daily_closed", "the daily deal of " + day + " closed at 00:00 UTC"};
        }
    }
    // Without a replay, a game with a nonce is taken as dealt from it.
    bool serverDealt = !submit.nonce.empty();
    std::string record;
    // A score of 0 is the least any game reaches: there is nothing in it to forge.
    if (settings_.replays && submit.score > 0) {
        auto field = body.find("record");
        if (field == body.end() || !field->is_string())
            throw BadRequest("record must carry the game's record (base64): this board counts only replayed games");
        std::optional<std::string> bytes = DecodeBase64(field->get<std::string>());
        if (!bytes) throw BadRequest("record must be base64");
        // Measured on the decoded bytes, and before the replayer is given the record.
        if (bytes->size() > kMaxRecordBytes) {
            throw Refusal{413, "too_large", "a game's record over " + std::to_string(kMaxRecordBytes / 1024) +
                                                " KiB is not taken"};
        }
        record = std::move(*bytes);
        const ReplayVerdict verdict = CheckReplay(record, player, submit.score);
        CheckDeal(submit, nonce, verdict, record, player);
        // The replay overrules the assumption above: a device-dealt game that comes with a nonce
        // does not count as server-dealt.
        serverDealt = verdict.serverDealt;
    }
    const SubmitResult result = store_.SubmitScore(submit, settings_.nonceLifetimeMs);
    switch (result.outcome) {
    case SubmitOutcome::NonceUsed:
        throw Refusal{409, "nonce_used", "that nonce was spent by another score; start a new game for a fresh one"};
    case SubmitOutcome::NonceInvalid:
        throw Refusal{410, "nonce_expired", "that nonce has expired or was never issued for this player and board"};
    case SubmitOutcome::Accepted:
    // A resend continues like a first submit, so the view below is completed if it was missing and
    // the client gets its ranks.
    case SubmitOutcome::Replayed: break;
    }
    if (serverDealt && !daily) {
        // Also each player's best server-dealt game, for `dealt=server`. It is a submit of its
        // own, so a resend of this one mends it if this server stopped in between.
        Submit view = submit;
        view.board = ServerDealtBoard(submit.board);
        // A client's submit_id cannot contain a dot, so the derived id cannot equal one that a
        // client sends.
        view.submitId = submit.submitId + ".s";
        // The main submit has already used the nonce, and this second submit has a different id,
        // so passing the nonce again would look like another score spending it.
        view.nonce.clear();
        store_.SubmitScore(view, settings_.nonceLifetimeMs);
    }
    // The record is empty when replays are off or the score is 0, and then there is nothing to
    // play back.
    if (result.outcome == SubmitOutcome::Accepted && !record.empty()) KeepTopRecords(submit, result, record);
    json best = json::object();
    json rank = json::object();
    for (Span span : kSpans) {
        const std::string name(SpanName(span));
        best[name] = result.best[static_cast<std::size_t>(span)];
        rank[name] = result.rank[static_cast<std::size_t>(span)];
    }
    return JsonAnswer(200, json{{"accepted", true}, {"best", best}, {"rank", rank}});
}

// Stores the game's record for each span where this score has just entered the top ranks. It works
// from the ranks the submit returned, then asks the store again before writing.
void Api::KeepTopRecords(const Submit& submit, const SubmitResult& result, const std::string& record) {
    for (Span span : kSpans) {
        const auto s = static_cast<std::size_t>(span);
        if (submit.board == kDailyBoard && span != Span::Day) continue;
        // Skips a span without a rank, a rank below the kept ones, and a span where the player's
        // best is another score: a game of 500 must not replace the record behind a best of 900.
        if (result.rank[s] == 0 || result.rank[s] > kKeptRecords || result.best[s] != submit.score) continue;
        const BoardKey key{submit.board, span, submit.periods[s]};
        try {
            // Read again for the tie value that the record is stored with, and because a better
            // game by the same player may have been counted since; then this record is no longer
            // the entry's.
            const std::optional<Entry> entry = store_.RankOf(key, submit.playerId);
            if (!entry || entry->score != submit.score) continue;
            store_.KeepRecord(key, KeptRecord{submit.playerId, submit.score, entry->tie, record});
        } catch (const StoreUnavailable& e) {
            // The score counts already; only its playback is lost.
            LogLine("the record of a top entry of " + KeyName(key) + " was not kept: " + e.what());
            continue;
        }
        // Dropped after the store has the record, so the next read here fetches it without waiting
        // for the copy to age. The lock covers the map and not the store calls.
        std::lock_guard<std::mutex> guard(keptLock_);
        keptCopies_.erase(KeyName(key));
    }
}

// Serves a board's kept records from the copy in memory while it is fresh, and otherwise from the
// store. The store is read outside the lock, so a slow read does not hold up other boards; two
// threads may then fetch the same key, and the later one's copy stays.
std::vector<KeptRecord> Api::KeptRecordsOf(const BoardKey& key) {
    const std::string name = KeyName(key);
    const std::int64_t now = clock_.NowMs();
    {
        std::lock_guard<std::mutex> guard(keptLock_);
        auto it = keptCopies_.find(name);
        // A copy read at 10000 serves until 11999. The last test discards a copy from the future,
        // which would otherwise stay fresh for too long after the clock is set back.
        if (it != keptCopies_.end() && now - it->second.readAtMs < kKeptCopyMs && now >= it->second.readAtMs) {
            return it->second.kept;
        }
    }
    std::vector<KeptRecord> kept;
    try {
        kept = store_.KeptRecords(key);
    } catch (const StoreUnavailable&) {
        // Reads go on while the record is away (the shared store answers them from its index):
        // the copy there was, or none, until it is back.
        std::lock_guard<std::mutex> guard(keptLock_);
        // Creates an empty copy if there was none. The new time stamp makes it count as fresh, so
        // the next attempt on the store waits two seconds.
        KeptCopy& copy = keptCopies_[name];
        copy.readAtMs = now;
        return copy.kept;
    }
    std::lock_guard<std::mutex> guard(keptLock_);
    // Copies of periods gone by are of no more use: a few boards' current ones are kept.
    if (keptCopies_.size() > 64) keptCopies_.clear();
    keptCopies_[name] = KeptCopy{now, kept};
    return kept;
}

// Fills in the two flags of each entry that the board reads do not supply themselves: serverDealt
// and hasRecord. An empty list returns at once and costs no store call.
void Api::Describe(const Call& call, std::vector<Entry>& entries) {
    if (entries.empty()) return;
    if (call.serverDealtOnly || call.key.board == kDailyBoard) {
        for (Entry& entry : entries) entry.serverDealt = true;
    } else {
        // An entry is server-dealt when the player's best server-dealt game reached its score.
        std::vector<std::string> players;
        for (const Entry& entry : entries) players.push_back(entry.playerId);
        const std::vector<std::optional<std::int64_t>> dealt =
            store_.ScoresOf(BoardKey{ServerDealtBoard(call.key.board), call.key.span, call.key.period}, players);
        // Scores are matched to entries by position. A player with no server-dealt game has an
        // empty optional, which is unequal to any score; a best of 900 with a server-dealt best of
        // 700 is likewise not marked.
        for (std::size_t i = 0; i < entries.size(); ++i) entries[i].serverDealt = dealt[i] == entries[i].score;
    }
    // Records are kept under the board itself, not under its server-dealt view. The score must
    // match too, so a view entry of 700 shows no record when the kept game is the player's 900.
    const std::vector<KeptRecord> kept = KeptRecordsOf(call.key);
    for (Entry& entry : entries) {
        entry.hasRecord = std::any_of(kept.begin(), kept.end(), [&](const KeptRecord& k) {
            return k.playerId == entry.playerId && k.score == entry.score;
        });
    }
}

// Reads the store directly, without the copy in memory, so a store failure here answers 503. The
// dealt parameter does not change which record is returned.
ApiResponse Api::KeptRecordOf(const Call& call) {
    auto player = call.target.query.find("player");
    if (player == call.target.query.end() || !IsPlayerId(player->second)) throw BadRequest("player must be a player id");
    const std::optional<KeptRecord> kept = store_.FindRecord(call.key, player->second);
    if (!kept) {
        throw Refusal{404, "no_record",
                      "no game is kept for player " + player->second + " in " + call.key.period + " (only the top " +
                          std::to_string(kKeptRecords) + " keep theirs)"};
    }
    const std::optional<Player> found = store_.FindPlayer(kept->playerId);
    return JsonAnswer(200, json{{"board", call.key.board},
                                {"span", SpanName(call.key.span)},
                                {"period", call.key.period},
                                {"player_id", kept->playerId},
                                {"name", found ? found->name : std::string()},
                                {"score", kept->score},
                                {"record", EncodeBase64(kept->record)}});
}

ApiResponse Api::Top(const Call& call) {
    const auto limit = QueryNumber<std::size_t>(call.target, "limit", 10, 1, 100);
    std::optional<Cursor> after;
    const bool hasScore = call.target.query.count("after_score") != 0;
    const bool hasTie = call.target.query.count("after_tie") != 0;
    if (hasScore != hasTie) throw BadRequest("after_score and after_tie go together");
    if (hasScore) {
        // A cursor names the last entry already seen by score and tie, not by position, so scores
        // that arrive above it do not shift the next page.
        after = Cursor{QueryNumber<std::int64_t>(call.target, "after_score", 0, 0, INT64_MAX),
                       QueryNumber<std::uint64_t>(call.target, "after_tie", 0, 0, UINT64_MAX)};
    }
    Page page = store_.Top(call.stored, limit, after);
    Describe(call, page.entries);
    std::string rest = EntriesMember(page.entries);
    // The limit is at least 1, so a full page has a last entry. With 20 entries and a limit of 10,
    // the first page ends at rank 10 and gets a cursor; the second is also full but ends at rank
    // 20, so next is null.
    if (page.entries.size() == limit && page.entries.back().rank < page.total) {
        rest += ",\"next\":{\"after_score\":" + std::to_string(page.entries.back().score) +
                ",\"after_tie\":" + std::to_string(page.entries.back().tie) + "}";
    } else {
        rest += ",\"next\":null";
    }
    return ApiResponse{200, BoardAnswer(call.key, page.total, rest), {}};
}

ApiResponse Api::RankOf(const Call& call) {
    auto player = call.target.query.find("player");
    if (player == call.target.query.end() || !IsPlayerId(player->second)) throw BadRequest("player must be a player id");
    const std::optional<Entry> found = store_.RankOf(call.stored, player->second);
    if (!found) throw NotFound("player " + player->second + " has no score in " + call.key.period);
    // Wrapped in a list of one so that Describe can mark it the same way as a page of entries.
    std::vector<Entry> entry{*found};
    Describe(call, entry);
    std::string rest = "\"entry\":";
    AppendEntry(rest, entry.front());
    return ApiResponse{200, BoardAnswer(call.key, store_.Total(call.stored), rest), {}};
}

ApiResponse Api::Around(const Call& call) {
    auto player = call.target.query.find("player");
    if (player == call.target.query.end() || !IsPlayerId(player->second)) throw BadRequest("player must be a player id");
    const auto radius = QueryNumber<std::size_t>(call.target, "radius", 5, 0, 25);
    std::vector<Entry> found = store_.Around(call.stored, player->second, radius);
    // No entries means that the player is not on this board; a player who is there would be among
    // the entries found.
    if (found.empty()) throw NotFound("player " + player->second + " has no score in " + call.key.period);
    Describe(call, found);
    return ApiResponse{200, BoardAnswer(call.key, store_.Total(call.stored), EntriesMember(found)), {}};
}

}  // namespace server
