// The service over loopback, against the store MATCH3_TEST_STORE names: the same cases hold
// on every store.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "server/support/Leaderboard.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempDir.h"

namespace server::testing {
namespace {

using nlohmann::json;

// Gives each test its own data folder, server process and client, so that no scores or players
// carry over through the folder. Both rate limits are off by default, since the tests send far
// more requests in a burst than a limited server would take.
class Service : public ::testing::Test {
protected:
    explicit Service(std::vector<std::string> args = {"--address-rate", "0", "--player-rate", "0"})
        : server_(dir_.path(), std::move(args)), board_(server_.port()) {}

    // Registers a new device and hands it to the test. The 201 is only expected, not asserted,
    // because a function that returns a value can't use ASSERT.
    Device Registered(const std::string& name = "") {
        Device device;
        EXPECT_EQ(board_.Register(device, name).status, 201);
        return device;
    }

    // The order of these members matters: the server is started on the folder, and the client
    // needs the running server's port. They are built in this order and destroyed in reverse, so
    // the server stops before its folder goes.
    TempDir dir_;
    ServerProcess server_;
    Leaderboard board_;
};

TEST_F(Service, ADeviceRegistersOnceAndRenamesOnlyItself) {
    Device device;
    const HttpAnswer first = board_.Register(device);
    ASSERT_EQ(first.status, 201);
    const std::string id = first.Json()["player_id"];
    // Registered without a name, the player gets one made from the first six characters of the id.
    EXPECT_EQ(first.Json()["name"], "Player " + id.substr(0, 6));
    // The same key again is no error: 200 instead of 201, with the id of the first registration.
    const HttpAnswer again = board_.Register(device, "Ignored");
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.Json()["player_id"], id);

    const std::string target = "/v1/players/" + id + "/name";
    // The answer carries the name as it was stored, without the outer spaces, so a client can show
    // what others will see.
    HttpAnswer renamed = board_.Signed(device, "PUT", target, R"({"name":"  Zoë O'Neil  "})");
    ASSERT_EQ(renamed.status, 200) << renamed.body;
    EXPECT_EQ(renamed.Json()["name"], "Zoë O'Neil");
    EXPECT_EQ(board_.Signed(device, "PUT", target, R"({"name":"<script>"})").status, 400);
    EXPECT_EQ(board_.Signed(device, "PUT", target, R"({"name":"   "})").status, 400);

    Device other = Registered("Other");
    // The request is properly signed, but by a player other than the one in the path. It gets the
    // same code as a signature that doesn't verify.
    EXPECT_EQ(board_.Signed(other, "PUT", target, R"({"name":"Thief"})").ErrorCode(), "bad_signature");

    ASSERT_EQ(board_.Play(device, 1200, "s1").status, 200);
    // The board must show the accepted name, which also proves that the three refused renames
    // after it left no trace.
    const json top = board_.Get("/v1/boards/main/top").Json();
    EXPECT_EQ(top["entries"][0]["name"], "Zoë O'Neil");
}

TEST_F(Service, ASubmitCountsOnceInEachSpanAndAResendAnswersAsTheFirst) {
    Device player = Registered();
    const std::string nonce = board_.Nonce(player);
    // A nonce is 32 characters long, the same length that the made-up one further down uses to get
    // past the format check.
    ASSERT_EQ(nonce.size(), 32u);
    const HttpAnswer first = board_.Submit(player, nonce, 4200, "game-1");
    ASSERT_EQ(first.status, 200) << first.body;
    const json answer = first.Json();
    EXPECT_EQ(answer["accepted"], true);
    // One submit enters all three spans at once, and the only player on the board ranks first in
    // each.
    for (const char* span : {"all", "week", "day"}) {
        EXPECT_EQ(answer["best"][span], 4200) << span;
        EXPECT_EQ(answer["rank"][span], 1) << span;
    }
    // The same score sent again (its answer was lost): the same answer, still one entry.
    const HttpAnswer resend = board_.Submit(player, nonce, 4200, "game-1");
    EXPECT_EQ(resend.status, 200);
    EXPECT_EQ(resend.Json()["best"], answer["best"]);
    // Even with another nonce, that submit id is the same score.
    EXPECT_EQ(board_.Submit(player, board_.Nonce(player), 4200, "game-1").status, 200);
    for (const char* span : {"all", "week", "day"}) {
        // A total of 1 shows that neither the resend nor the submit with a new nonce added an
        // entry.
        EXPECT_EQ(board_.Get(std::string("/v1/boards/main/top?span=") + span).Json()["total"], 1) << span;
    }
    // One submit per nonce.
    EXPECT_EQ(board_.Submit(player, nonce, 5000, "game-2").ErrorCode(), "nonce_used");
    // Well formed but never handed out. The service answers as for a nonce that ran out, so a
    // client needs just one reaction: fetch another.
    EXPECT_EQ(board_.Submit(player, std::string(32, 'a'), 5000, "game-3").ErrorCode(), "nonce_expired");
    // Another player's nonce is not this player's.
    Device other = Registered();
    // The nonce is fresh and unspent here, so only its belonging to another player can be the
    // reason for the refusal.
    EXPECT_EQ(board_.Submit(other, board_.Nonce(player), 5000, "game-4").ErrorCode(), "nonce_expired");
}

// The signature covers method, path and body together, and every way of getting it wrong must look
// the same to the caller: status 401 with one code, whether the player is unknown or the body was
// changed.
TEST_F(Service, SignaturesMustVerifyOverTheExactRequest) {
    Device player = Registered();
    const std::string nonce = board_.Nonce(player);
    // Dumped once and sent as this exact text later. The signature is over bytes, so JSON with the
    // same meaning but other spacing or field order would not verify.
    const std::string body = json{{"board", "main"}, {"nonce", nonce}, {"score", 10}, {"submit_id", "x"}}.dump();
    const std::string signature = player.Sign("POST", "/v1/scores", body);
    struct Case {
        const char* what;
        std::string playerId, signature, body;
    };
    const Case cases[] = {
        {"a changed body", player.playerId, signature, json{{"board", "main"}, {"nonce", nonce}, {"score", 99999}, {"submit_id", "x"}}.dump()},
        {"another device's signature", player.playerId, Device().Sign("POST", "/v1/scores", body), body},
        {"not Base64", player.playerId, "!!!!", body},
        {"no signature", player.playerId, "", body},
        {"an unknown player", "0123456789abcdef", signature, body},
        {"no player", "", signature, body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer answer =
            board_.http().Send("POST", "/v1/scores", c.body, {{"X-Player", c.playerId}, {"X-Signature", c.signature}});
        EXPECT_EQ(answer.status, 401);
        EXPECT_EQ(answer.ErrorCode(), "bad_signature");
    }
    // Nothing was spent by the refusals: the right request still goes through.
    const HttpAnswer good = board_.http().Send("POST", "/v1/scores", body,
                                               {{"X-Player", player.playerId}, {"X-Signature", signature}});
    EXPECT_EQ(good.status, 200) << good.body;
}

TEST_F(Service, EqualScoresRankTheEarlierSubmitFirstAndOnlyABetterScoreCounts) {
    Device early = Registered("Early");
    Device late = Registered("Late");
    // The order of these two submits decides the tie, so they must not be swapped or run at once.
    ASSERT_EQ(board_.Play(early, 3000, "a").status, 200);
    ASSERT_EQ(board_.Play(late, 3000, "b").status, 200);
    EXPECT_EQ(board_.Play(early, 100, "c").Json()["best"]["all"], 3000);  // lower: kept best
    const json top = board_.Get("/v1/boards/main/top?span=day").Json();
    ASSERT_EQ(top["entries"].size(), 2u);
    EXPECT_EQ(top["entries"][0]["name"], "Early");
    EXPECT_EQ(top["entries"][1]["name"], "Late");
    // The tie value is what orders equal scores: the smaller one came first and ranks higher.
    // Clients get it because it is also half of the paging cursor.
    EXPECT_LT(top["entries"][0]["tie"].get<std::uint64_t>(), top["entries"][1]["tie"].get<std::uint64_t>());
    // A later equal score changes nothing, a better one moves the player up.
    EXPECT_EQ(board_.Play(late, 3000, "d").Json()["rank"]["all"], 2);
    // One point more puts Late at 3001 above Early's 3000, so Early is expected at rank 2 below.
    EXPECT_EQ(board_.Play(late, 3001, "e").Json()["rank"]["all"], 1);

    const json rank = board_.Get("/v1/boards/main/rank?span=week&player=" + early.playerId).Json();
    EXPECT_EQ(rank["entry"]["rank"], 2);
    EXPECT_EQ(rank["total"], 2);
    // A registered player who has never submitted has no rank to show, which is a 404 and not an
    // empty entry.
    EXPECT_EQ(board_.Get("/v1/boards/main/rank?span=week&player=" + Registered().playerId).status, 404);
}

TEST_F(Service, AroundShowsTheNeighboursWithinTheRadius) {
    std::vector<Device> players(9);
    for (std::size_t i = 0; i < players.size(); ++i) {
        ASSERT_EQ(board_.Register(players[i]).status, 201);
        // Scores fall by 10 from 1000, so players[i] has rank i + 1: players[4] has 960 and rank
        // 5. All nine use the submit id "g", so this also shows that ids are told apart by player.
        ASSERT_EQ(board_.Play(players[i], 1000 - 10 * static_cast<long long>(i), "g").status, 200);
    }
    auto ranks = [&](const std::string& query) {
        std::vector<int> found;
        const HttpAnswer answer = board_.Get("/v1/boards/main/around?" + query);
        EXPECT_EQ(answer.status, 200) << answer.body;
        const json body = answer.Json();
        for (const json& entry : body["entries"]) found.push_back(entry["rank"]);
        return found;
    };
    // Rank 5 with radius 2 gives ranks 3 to 7. At the top or bottom of the board the window is
    // cut, not shifted: rank 1 with radius 3 gives four entries, and rank 9 with the default
    // radius gives 4 to 9, six in all.
    EXPECT_EQ(ranks("span=all&radius=2&player=" + players[4].playerId), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(ranks("span=all&radius=3&player=" + players[0].playerId), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(ranks("span=all&radius=0&player=" + players[8].playerId), (std::vector<int>{9}));
    EXPECT_EQ(ranks("player=" + players[8].playerId).size(), 6u);  // radius 5 by default
    // A radius past the limit is refused, not quietly lowered.
    EXPECT_EQ(board_.Get("/v1/boards/main/around?radius=26&player=" + players[0].playerId).status, 400);
}

TEST_F(Service, PagesNeitherRepeatNorSkipWhileOthersSubmit) {
    // Players present throughout: 150 with few distinct scores, so ties decide most places.
    std::vector<Device> steady(150);
    for (std::size_t i = 0; i < steady.size(); ++i) {
        ASSERT_EQ(board_.Register(steady[i]).status, 201);
        // Seven scores from 500 to 1100 shared by 150 players make groups of 21 or 22. With pages
        // of 7, many page borders fall inside a group of equal scores, where a cursor by score
        // alone would repeat or skip players.
        ASSERT_EQ(board_.Play(steady[i], 500 + 100 * static_cast<long long>(i % 7), "s").status, 200);
    }
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&, w] {
            // Each writer has a client of its own, so the threads share just the two atomics and
            // the server.
            Leaderboard board(server_.port());
            // Ends when the reader is done, or after 200 newcomers each, which bounds the test if
            // reading is slow.
            for (int n = 0; !done && n < 200; ++n) {
                Device newcomer;
                board.Register(newcomer);
                // Spreads scores over 0 to 1299: w = 1 and n = 3 give 337 + 393 = 730, between two
                // steady scores. Newcomers so land above, among and below the players already
                // there, before and behind the reader's cursor.
                if (board.Play(newcomer, (w * 337 + n * 131) % 1300, "n").status == 200) ++written;
            }
        });
    }
    // The pages are read while the newcomers' scores land: once the first has.
    for (int wait = 0; wait < 1000 && written.load() == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Each pass walks the whole board from the top with a new set of seen players, while the board
    // grows between and during passes.
    for (int pass = 0; pass < 4; ++pass) {
        std::set<std::string> seen;
        std::string target = "/v1/boards/main/top?span=all&limit=7";
        std::optional<std::pair<long long, unsigned long long>> last;
        for (;;) {
            const json page = board_.Get(target).Json();
            ASSERT_TRUE(page.is_object());
            for (const json& entry : page["entries"]) {
                // insert reports false for a player already seen, which catches a repeat even
                // across pages. It holds because each player here submits just once and so never
                // moves.
                EXPECT_TRUE(seen.insert(entry["player_id"].get<std::string>()).second) << "repeated " << entry.dump();
                const std::pair<long long, unsigned long long> key{entry["score"], entry["tie"]};
                if (last) {
                    // Order is by falling score, then by rising tie. Both comparisons are strict,
                    // since no two entries may share score and tie. For example, (700, 12) may
                    // follow (700, 9) but not (700, 15).
                    EXPECT_TRUE(key.first < last->first || (key.first == last->first && key.second > last->second))
                        << "out of order at " << entry.dump();
                }
                last = key;
            }
            // A null next marks the last page and is the only way out of this loop besides a
            // failed assertion.
            if (page["next"].is_null()) break;
            // The cursor names the last entry's place, not a count of entries to skip, so scores
            // that land above it can't shift the next page. Both halves must be sent; one alone is
            // refused as a bad request.
            target = "/v1/boards/main/top?span=all&limit=7&after_score=" + page["next"]["after_score"].dump() +
                     "&after_tie=" + page["next"]["after_tie"].dump();
        }
        // Only the steady players can be demanded. A newcomer may land on a page that was already
        // read and rightly be missing from this pass.
        for (const Device& device : steady) EXPECT_EQ(seen.count(device.playerId), 1u) << "skipped " << device.playerId;
    }
    done = true;
    for (std::thread& writer : writers) writer.join();
    // Without any newcomer the pages would have been read from a board at rest, and the test would
    // have shown nothing.
    EXPECT_GT(written.load(), 0);
}

TEST_F(Service, MalformedRequestsGetAClearErrorAndChangeNothing) {
    Device player = Registered();
    const std::string nonce = board_.Nonce(player);
    // Serves both tables below. The signed cases leave method and target empty, because their loop
    // posts each body to /v1/scores itself.
    struct Case {
        const char* what;
        std::string method, target, body;
        int status;
        const char* code;
    };
    auto submit = [&](const json& body) { return body.dump(); };
    const Case cases[] = {
        {"not JSON", "POST", "/v1/players", "{\"public_key\":", 400, "bad_request"},
        {"not an object", "POST", "/v1/players", "[1,2]", 400, "bad_request"},
        {"a short key", "POST", "/v1/players", R"({"public_key":"AAAA"})", 400, "bad_request"},
        {"a number for a key", "POST", "/v1/players", R"({"public_key":7})", 400, "bad_request"},
        {"a bad span", "GET", "/v1/boards/main/top?span=year", "", 400, "bad_request"},
        {"a limit too high", "GET", "/v1/boards/main/top?limit=101", "", 400, "bad_request"},
        {"a limit of zero", "GET", "/v1/boards/main/top?limit=0", "", 400, "bad_request"},
        {"a cursor half given", "GET", "/v1/boards/main/top?after_score=5", "", 400, "bad_request"},
        {"a cursor not a number", "GET", "/v1/boards/main/top?after_score=5x&after_tie=1", "", 400, "bad_request"},
        {"a field twice", "GET", "/v1/boards/main/top?limit=5&limit=6", "", 400, "bad_request"},
        {"a bad escape", "GET", "/v1/boards/main/top?span=%zz", "", 400, "bad_request"},
        {"an unknown board", "GET", "/v1/boards/other/top", "", 404, "not_found"},
        {"a bad board name", "GET", "/v1/boards/MAIN/top", "", 400, "bad_request"},
        {"an unknown call", "GET", "/v1/nothing", "", 404, "not_found"},
        {"a wrong method", "GET", "/v1/scores", "", 405, "method_not_allowed"},
        {"rank without a player", "GET", "/v1/boards/main/rank", "", 400, "bad_request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer answer = board_.http().Send(c.method, c.target, c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.ErrorCode(), c.code);
        // Each refusal carries a message for people beside the code for programs.
        EXPECT_FALSE(answer.Json()["error"]["message"].get<std::string>().empty());
    }
    // Signed correctly and with a valid nonce, apart from the two cases about the nonce and the
    // board, so the field named is what gets each one refused. The huge score is the largest
    // unsigned 64-bit number, which would turn into -1 as a signed one; the 422 shows that it is
    // judged as too high and not as negative.
    const Case signedCases[] = {
        {"a score as text", "", "", submit({{"board", "main"}, {"nonce", nonce}, {"score", "10"}, {"submit_id", "a"}}), 400, "bad_request"},
        {"a negative score", "", "", submit({{"board", "main"}, {"nonce", nonce}, {"score", -1}, {"submit_id", "a"}}), 400, "bad_request"},
        {"a fractional score", "", "", submit({{"board", "main"}, {"nonce", nonce}, {"score", 1.5}, {"submit_id", "a"}}), 400, "bad_request"},
        {"an implausible score", "", "", submit({{"board", "main"}, {"nonce", nonce}, {"score", 99999999}, {"submit_id", "a"}}), 422, "implausible"},
        {"a huge score", "", "", submit({{"board", "main"}, {"nonce", nonce}, {"score", 18446744073709551615ull}, {"submit_id", "a"}}), 422, "implausible"},
        {"a bad submit id", "", "", submit({{"board", "main"}, {"nonce", nonce}, {"score", 1}, {"submit_id", "a/b"}}), 400, "bad_request"},
        {"a bad nonce", "", "", submit({{"board", "main"}, {"nonce", "XYZ"}, {"score", 1}, {"submit_id", "a"}}), 400, "bad_request"},
        {"no board", "", "", submit({{"nonce", nonce}, {"score", 1}, {"submit_id", "a"}}), 400, "bad_request"},
    };
    for (const Case& c : signedCases) {
        SCOPED_TRACE(c.what);
        const HttpAnswer answer = board_.Signed(player, "POST", "/v1/scores", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        EXPECT_EQ(answer.ErrorCode(), c.code);
    }
    // The nonce survived every refusal.
    EXPECT_EQ(board_.Submit(player, nonce, 77, "a").status, 200);
    // Only the last submit counted, even though most refused ones carried the same nonce and
    // submit id.
    EXPECT_EQ(board_.Get("/v1/boards/main/top").Json()["total"], 1);
}

TEST_F(Service, OversizedAndBrokenHttpIsRefusedAndTheServerGoesOn) {
    // 97 KB of spaces is over the body limit, so it is refused for its size before anyone asks
    // whether it is JSON.
    const HttpAnswer large = board_.http().Send("POST", "/v1/players", std::string(97 * 1024, ' '));
    EXPECT_EQ(large.status, 413);
    EXPECT_EQ(large.ErrorCode(), "too_large");
    // A submit with a web game's record (13 KB, 17 KB in base64) is read, not cut off.
    EXPECT_EQ(board_.http().Send("POST", "/v1/players", std::string(20 * 1024, ' ')).ErrorCode(), "bad_request");
    const HttpAnswer declared =
        board_.http().SendRaw("POST /v1/players HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n");
    // Just the header was sent, without a body: the declared length alone is enough to refuse, and
    // the server doesn't wait for the bytes.
    EXPECT_EQ(declared.status, 413);
    EXPECT_EQ(board_.http().SendRaw("NOT HTTP AT ALL\r\n\r\n").status, 400);
    EXPECT_EQ(board_.http().SendRaw("GET /v1/boards/main/top HTTP/1.1\r\nContent-Length: -4\r\n\r\n").status, 400);
    // After all the broken input an ordinary request must still be answered.
    EXPECT_EQ(board_.Get("/v1/boards/main/top").status, 200);
}

TEST_F(Service, APreflightFromAnotherOriginIsAnswered) {
    const HttpAnswer preflight = board_.http().Send(
        "OPTIONS", "/v1/scores", "",
        {{"Origin", "https://games.example"}, {"Access-Control-Request-Method", "POST"}});
    // A browser asks this by itself before a cross-origin request with custom headers such as
    // X-Player, and unless the answer allows them it doesn't send the real one.
    EXPECT_EQ(preflight.status, 204);
    EXPECT_EQ(preflight.headers.at("access-control-allow-origin"), "https://games.example");
    EXPECT_EQ(preflight.headers.at("access-control-allow-methods"), "GET, POST, PUT, OPTIONS");
    EXPECT_EQ(preflight.headers.at("access-control-allow-headers"), "Content-Type, X-Player, X-Signature");
    EXPECT_EQ(preflight.headers.at("access-control-max-age"), "600");
    const HttpAnswer read = board_.http().Send("GET", "/v1/boards/main/top", "", {{"Origin", "https://games.example"}});
    // The real answer needs the header as well, or the browser would keep it from the page.
    EXPECT_EQ(read.headers.at("access-control-allow-origin"), "https://games.example");
    // A client that sends no Origin gets no such header.
    EXPECT_EQ(board_.Get("/v1/boards/main/top").headers.count("access-control-allow-origin"), 0u);
}

class LimitedService : public Service {
protected:
    // The address limit is the one under test: the requests below are unsigned reads, which name
    // no player.
    LimitedService() : Service({"--address-rate", "2", "--player-rate", "1"}) {}
};

TEST_F(LimitedService, TooManyRequestsAreRefusedWithRetryAfter) {
    // A burst of ten times the rate goes through; the next one waits.
    int refused = 0;
    HttpAnswer last;
    // Stops at the first refusal, which is kept in last. At a rate of 2 the burst is 20, and 30
    // tries leave room for tokens that come back while the loop runs.
    for (int i = 0; i < 30 && refused == 0; ++i) {
        last = board_.Get("/v1/boards/main/top");
        if (last.status == 429) ++refused;
    }
    ASSERT_EQ(refused, 1);
    EXPECT_EQ(last.ErrorCode(), "rate_limited");
    // The header must be a whole number of at least one second; a zero would tell the client to
    // try again at once.
    EXPECT_GE(std::stoi(last.headers.at("retry-after")), 1);
}

class PlayerLimitedService : public Service {
protected:
    // The address limit is off because both devices call from the same loopback address and would
    // otherwise share one budget.
    PlayerLimitedService() : Service({"--address-rate", "0", "--player-rate", "1"}) {}
};

TEST_F(PlayerLimitedService, OnePlayerIsHeldBackAndAnotherIsNot) {
    Device busy = Registered();
    Device calm = Registered();
    HttpAnswer last;
    for (int i = 0; i < 30; ++i) {
        // Signed, so the service knows which player is calling. With a rate of 1, 30 calls in a
        // row are well past the burst.
        last = board_.Signed(busy, "POST", "/v1/games", R"({"board":"main"})");
        if (last.status == 429) break;
    }
    EXPECT_EQ(last.status, 429);
    EXPECT_GE(std::stoi(last.headers.at("retry-after")), 1);
    // Sent right after the other player was refused: the calm one still gets a game, so the budget
    // is kept per player and not for the service as a whole.
    EXPECT_EQ(board_.Signed(calm, "POST", "/v1/games", R"({"board":"main"})").status, 201);
}

}  // namespace
}  // namespace server::testing
