/*
 * Plays the leaderboard server for client tests, with its whole state in public fields a test can
 * set and inspect. FakeTransport passes a request to Handle, which logs it, applies the
 * misbehaviour switches and otherwise lets Route answer. Route serves registration and board reads
 * unsigned; after those, a request must pass Signer before it can open a game, submit a score or
 * change a name. Opening a game issues a nonce for one board, and a submit spends it and updates
 * the rows through Keep. The transport then delivers the answer, or parks it in held until
 * ReleaseNewestFirst.
 */
#pragma once
// A leaderboard service in memory that speaks the game's API (docs/leaderboard-api.md) and
// checks every signature with libsodium, behind a transport that answers from a thread of its
// own. Switches make it misbehave: unreachable, out of order (503), busy (429), sending
// garbage, or losing an answer after it has taken the request.
#include <sodium.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/Http.h"
#include "persistence/TextCodec.h"

class FakeLeaderboard {
public:
    struct Row {
        std::string playerId;
        std::int64_t score;
        // Order of arrival, taken from nextTie_; among equal scores the lower number ranks higher.
        std::int64_t tie;
        // False for a game submitted without a nonce; reads with dealt=server leave such rows out.
        bool serverDealt = true;
    };
    struct Player {
        std::string publicKey;  // raw
        std::string name;
    };

    // Misbehaviour, for the next requests.
    bool unreachable = false;
    bool unavailable = false;       // 503
    std::optional<double> busyFor;  // 429 with this Retry-After
    bool garbage = false;           // 200 with a body that is no JSON
    int loseAnswers = 0;            // requests to loseAnswersTo handled, then answered as if the network dropped it
    std::string loseAnswersTo = "/v1/scores";

    // Only the answers wait: the request is handled when it is sent, so its effect on the board is
    // already there before the release.
    bool holdAnswers = false;
    std::vector<std::function<void()>> held;
    void ReleaseNewestFirst() {
        // Moved out before the calls, so an answer that makes the client send again adds to the
        // fresh list and waits for the next release.
        auto answers = std::move(held);
        held.clear();
        for (auto it = answers.rbegin(); it != answers.rend(); ++it) (*it)();
    }

    std::vector<net::HttpRequest> requests;
    std::map<std::string, Player> players;
    // A span has to be a key here to be readable; Route answers 400 for others.
    std::map<std::string, std::vector<Row>> spans{{"all", {}}, {"week", {}}, {"day", {}}};
    std::vector<Row> daily;  // the daily deal's board: today only
    std::uint32_t dailySeed = 2024;
    std::string day = "2026-12-25";
    bool offersDaily = true;  // an older service knows the ordinary board only
    int acceptedSubmits = 0;  // submits that counted (a resend of a submit id does not)
    std::vector<nlohmann::json> submits;  // the bodies of the submits that counted
    // Filled by the test: no route writes a record, they only read it.
    std::map<std::string, std::string> records;  // the kept game of a player's entry, by player

    // A player of the board's that no device of ours is.
    void AddRival(const std::string& id, const std::string& name, std::int64_t score, const std::string& span = "") {
        // The empty key fails the length check in Signer, so a rival can't sign a request.
        players[id] = {"", name};
        for (auto& [key, rows] : spans)
            if (span.empty() || key == span) Keep(rows, id, score);
    }
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& r : requests) paths.push_back(r.method + " " + r.path);
        return paths;
    }
    std::size_t Count(const std::string& prefix) const {
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [&](const net::HttpRequest& r) { return (r.method + " " + r.path).rfind(prefix, 0) == 0; }));
    }
    std::optional<std::int64_t> Best(const std::string& playerId, const std::string& span = "all") const {
        // A span that is not in the map throws from at; a player without a row gives nullopt.
        for (const Row& row : spans.at(span))
            if (row.playerId == playerId) return row.score;
        return std::nullopt;
    }

    net::HttpResponse Handle(const net::HttpRequest& request) {
        requests.push_back(request);
        net::HttpResponse response;
        // The switches are tried in this order and the first one set wins. These four return
        // before Route, so the request is logged but changes nothing on the board.
        if (unreachable) {
            response.failure = "connection refused";
            return response;
        }
        if (unavailable) return Error(503, "unavailable", "the store cannot be reached");
        if (busyFor) {
            response = Error(429, "rate_limited", "too many requests");
            response.retryAfter = *busyFor;
            return response;
        }
        if (garbage) {
            response.status = 200;
            response.body = "<html>not what you asked for</html>";
            return response;
        }
        response = Route(request);
        // Checked after Route, so the request has taken effect although the client sees a failure.
        // With loseAnswers at 1, a submit counts and its answer is lost; the resend with the same
        // submit id gets the stored answer, and acceptedSubmits stays at 1.
        if (loseAnswers > 0 && request.path.rfind(loseAnswersTo, 0) == 0) {
            --loseAnswers;
            return net::HttpResponse{0, "", std::nullopt, "the answer was lost"};
        }
        return response;
    }

private:
    using Json = nlohmann::json;
    std::map<std::string, std::string> keyOwners_;  // raw public key -> player id
    // Entries stay after use; spent_ is what tells a used nonce from an open one.
    std::map<std::string, std::string> nonces_;  // nonce -> its board
    std::set<std::string> spent_;
    std::map<std::string, std::string> submitted_;  // player + submit id -> first answer
    // Shared by all boards and spans, so the numbers rise across them and are not consecutive
    // within one.
    std::int64_t nextTie_ = 1;
    int nextNonce_ = 1;
    int nextPlayer_ = 100;

    static net::HttpResponse Answer(int status, const Json& body) { return {status, body.dump(), std::nullopt, ""}; }
    static net::HttpResponse Error(int status, const std::string& code, const std::string& message) {
        return Answer(status, {{"error", {{"code", code}, {"message", message}}}});
    }

    // Holds one row per player, the best. An equal or lower score leaves the row and its tie
    // alone, while a higher one takes a new tie and so ranks behind players who reached that score
    // earlier: with A at 500 (tie 1) and B rising to 500 (tie 2), A stays first.
    void Keep(std::vector<Row>& rows, const std::string& id, std::int64_t score, bool serverDealt = true) {
        auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.playerId == id; });
        if (it == rows.end())
            rows.push_back({id, score, nextTie_++, serverDealt});
        else if (score > it->score)
            *it = {id, score, nextTie_++, serverDealt};
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.score != b.score ? a.score > b.score : a.tie < b.tie; });
    }

    // Splits at & and then at the first =, without percent-decoding. For "?span=all&limit=5" it
    // gives span "all" and limit "5"; a name without = maps to an empty value.
    static std::map<std::string, std::string> Query(const std::string& path) {
        std::map<std::string, std::string> query;
        auto q = path.find('?');
        if (q == std::string::npos) return query;
        std::string rest = path.substr(q + 1);
        while (!rest.empty()) {
            auto amp = rest.find('&');
            std::string pair = rest.substr(0, amp);
            auto eq = pair.find('=');
            query[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
            rest = amp == std::string::npos ? "" : rest.substr(amp + 1);
        }
        return query;
    }

    // The rank is the position in the rows passed in, plus one, so it depends on any filter
    // applied before the call.
    Json EntryJson(const std::vector<Row>& rows, std::size_t at) {
        const Row& row = rows[at];
        return {{"rank", at + 1},        {"player_id", row.playerId}, {"name", players[row.playerId].name},
                {"score", row.score},    {"tie", row.tie},           {"has_record", records.contains(row.playerId)},
                {"dealt", row.serverDealt ? "server" : "device"}};
    }

    // The signer, or nothing when the signature does not verify.
    std::optional<std::string> Signer(const net::HttpRequest& request) {
        std::string player, signature;
        for (const auto& [name, value] : request.headers) {
            if (name == "X-Player") player = value;
            if (name == "X-Signature") signature = value;
        }
        auto it = players.find(player);
        // Checked before the verify call, which reads a fixed number of key bytes; the signature's
        // length is checked below for the same reason.
        if (it == players.end() || it->second.publicKey.size() != crypto_sign_PUBLICKEYBYTES) return std::nullopt;
        std::vector<std::uint8_t> raw;
        try {
            raw = TextCodec::Base64Decode(signature);
        } catch (...) {
            return std::nullopt;
        }
        // The signed text is method, path and body joined by newlines. The path includes its query
        // string, so the client has to sign exactly the path it sends.
        const std::string text = request.method + "\n" + request.path + "\n" + request.body;
        if (raw.size() != crypto_sign_BYTES ||
            crypto_sign_verify_detached(raw.data(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                        reinterpret_cast<const unsigned char*>(it->second.publicKey.data())) != 0)
            return std::nullopt;
        return player;
    }

    net::HttpResponse Route(const net::HttpRequest& request) {
        const std::string path = request.path.substr(0, request.path.find('?'));
        auto query = Query(request.path);
        // Parsing without exceptions yields a discarded value for malformed text, which becomes
        // the 400 below. An empty body counts as an empty object, so the value() lookups fall back
        // to their defaults.
        Json body = request.body.empty() ? Json::object() : Json::parse(request.body, nullptr, false);
        if (body.is_discarded()) return Error(400, "bad_request", "malformed JSON");
        if (request.method == "POST" && path == "/v1/players") {
            auto bytes = TextCodec::Base64Decode(body.value("public_key", ""));
            std::string key(bytes.begin(), bytes.end());
            // Registering a known key again returns the same player with 200 instead of 201, so a
            // client that lost its id can recover it.
            if (auto owner = keyOwners_.find(key); owner != keyOwners_.end())
                return Answer(200, {{"player_id", owner->second}, {"name", players[owner->second].name}});
            // The first id is dev100abcdef, and its first six characters make the name "Player
            // dev100".
            std::string id = "dev" + std::to_string(nextPlayer_++) + "abcdef";
            keyOwners_[key] = id;
            players[id] = {key, "Player " + id.substr(0, 6)};
            return Answer(201, {{"player_id", id}, {"name", players[id].name}});
        }
        // With offersDaily off, a daily path is not taken as a board read; it falls through to the
        // signature check and, if signed, to the final 404.
        const bool dailyBoard = offersDaily && path.rfind("/v1/boards/daily/", 0) == 0;
        if (path.rfind("/v1/boards/main/", 0) == 0 || dailyBoard) {
            // The prefixes are 17 and 16 characters long, so what remains is the call: top,
            // record, rank, or anything else for the neighbours of a player.
            const std::string call = path.substr(dailyBoard ? 17 : 16);
            auto span = spans.find(query["span"]);
            if (span == spans.end() || (dailyBoard && span->first != "day")) return Error(400, "bad_span", "unknown span");
            // A copy, so the filter below doesn't remove rows from the stored board. Filtering
            // comes before the total and the positions are taken, so both count only the rows that
            // are left.
            std::vector<Row> rows = dailyBoard ? daily : span->second;
            if (query["dealt"] == "server") std::erase_if(rows, [](const Row& r) { return !r.serverDealt; });
            Json answer = {{"board", dailyBoard ? "daily" : "main"}, {"span", span->first}, {"period", span->first == "all" ? "all" : "2026-W52"}, {"total", rows.size()}};
            auto mine = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.playerId == query["player"]; });
            // Equals rows.size() when the player has no row; it is used only past the 404 check
            // below.
            const std::size_t at = static_cast<std::size_t>(mine - rows.begin());
            if (call == "top") {
                answer["entries"] = Json::array();
                for (std::size_t i = 0; i < rows.size() && i < std::stoul(query["limit"]); ++i) answer["entries"].push_back(EntryJson(rows, i));
                answer["next"] = nullptr;
                return Answer(200, answer);
            }
            // The calls from here on need a row for the player; top was answered above without
            // one.
            if (mine == rows.end()) return Error(404, "not_found", "no entry for that player");
            if (call == "record") {
                auto kept = records.find(mine->playerId);
                if (kept == records.end()) return Error(404, "no_record", "no record kept for that entry");
                answer["player_id"] = mine->playerId;
                answer["score"] = mine->score;
                answer["record"] = TextCodec::Base64Encode(std::vector<std::uint8_t>(kept->second.begin(), kept->second.end()));
                return Answer(200, answer);
            }
            if (call == "rank") {
                answer["entry"] = EntryJson(rows, at);
                return Answer(200, answer);
            }
            answer["entries"] = Json::array();
            const std::size_t radius = std::stoul(query["radius"]);
            // Compares before subtracting because the values are unsigned: at 5 with radius 2
            // covers 3 to 7, while at 1 with radius 3 starts at 0 instead of wrapping around.
            for (std::size_t i = at > radius ? at - radius : 0; i < rows.size() && i <= at + radius; ++i) answer["entries"].push_back(EntryJson(rows, i));
            return Answer(200, answer);
        }
        // Everything below acts for the signer, so handlers take the player from here and not from
        // the body.
        auto signer = Signer(request);
        if (!signer) return Error(401, "bad_signature", "the signature does not verify");
        if (request.method == "POST" && path == "/v1/games") {
            const std::string board = body.value("board", "");
            if (board != "main" && !(offersDaily && board == "daily")) return Error(404, "not_found", "no board " + board);
            std::string nonce = "nonce" + std::to_string(nextNonce_++);
            nonces_[nonce] = board;
            // Daily games all get the same seed, whatever the nonce.
            if (board == "daily") return Answer(201, {{"nonce", nonce}, {"seed", dailySeed}, {"expires_in", 600}, {"day", day}});
            // The counter has already moved on, so nonce1 comes with seed 9 and nonce2 with seed
            // 10.
            return Answer(201, {{"nonce", nonce}, {"seed", 7 + nextNonce_}, {"expires_in", 600}});
        }
        if (request.method == "POST" && path == "/v1/scores") {
            const std::string once = *signer + "/" + body.value("submit_id", "");
            // Has to come before the nonce checks: a resend carries a nonce that is already spent
            // and would otherwise get 409 instead of its first answer.
            if (auto first = submitted_.find(once); first != submitted_.end()) return {200, first->second, std::nullopt, ""};
            const std::string nonce = body.value("nonce", "");
            const std::string board = body.value("board", "");
            // Without a nonce, a game the device dealt: the ordinary board takes it, marked.
            if (!nonce.empty() || board != "main") {
                // Tested before the lookup in nonces_, which would still find a spent nonce. An
                // empty nonce for another board than main was never issued and ends in 410.
                if (spent_.contains(nonce)) return Error(409, "nonce_used", "the nonce was spent already");
                auto issued = nonces_.find(nonce);
                if (issued == nonces_.end()) return Error(410, "nonce_expired", "the nonce was never issued");
                if (issued->second != board) return Error(422, "replay_refused", "the record's deal is not the nonce's");
            }
            const std::int64_t score = body.value("score", std::int64_t{-1});
            // A score of exactly 1,000,000 passes. The nonce is spent only after this check, so a
            // refused score leaves it usable.
            if (score > 1'000'000) return Error(422, "implausible", "a score over the plausibility ceiling");
            if (!nonce.empty()) spent_.insert(nonce);
            if (board == "daily")
                Keep(daily, *signer, score);
            else
                for (auto& [key, rows] : spans) Keep(rows, *signer, score, !nonce.empty());
            ++acceptedSubmits;
            submits.push_back(body);
            // Echoes the submitted score as best and always gives rank 1; the rows are not
            // consulted.
            const Json answer = {{"accepted", true}, {"best", {{"all", score}}}, {"rank", {{"all", 1}}}};
            submitted_[once] = answer.dump();
            return Answer(200, answer);
        }
        // The path must hold the signer's own id, so a request to rename another player ends in
        // the 404 below.
        if (request.method == "PUT" && path == "/v1/players/" + *signer + "/name") {
            const std::string name = body.value("name", "");
            if (name.empty() || name.find_first_of("<>&\"") != std::string::npos)
                return Error(400, "bad_request", "a name may hold letters, digits, space and _-.' only");
            players[*signer].name = name;
            return Answer(200, {{"name", name}});
        }
        return Error(404, "not_found", "unknown path");
    }
};

// Answers from a thread of its own, as a real transport does; while the service holds its
// answers they wait until it lets them go, newest first (a slow answer overtaken).
class FakeTransport : public net::HttpTransport {
public:
    explicit FakeTransport(std::shared_ptr<FakeLeaderboard> service) : service_(std::move(service)) {}
    void Send(net::HttpRequest request, std::function<void(net::HttpResponse)> done) override {
        // Runs on the caller's thread; only the callback gets a thread of its own.
        net::HttpResponse response = service_->Handle(request);
        if (service_->holdAnswers) {
            // Captures copies, because the locals of Send are gone by the time the answer is
            // released.
            service_->held.push_back([response, done] { std::thread([&] { done(response); }).join(); });
            return;
        }
        // The join keeps the captured references alive for the thread and means done has returned
        // before Send does.
        std::thread([&] { done(std::move(response)); }).join();
    }
    std::string Describe() const override { return "the fake service"; }

private:
    std::shared_ptr<FakeLeaderboard> service_;
};
