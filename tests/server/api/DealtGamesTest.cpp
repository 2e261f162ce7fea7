// Where a game's deal came from, checked in-process with the clock in the test's hand: a
// server-dealt game against its nonce's seed, a game dealt on the device without one, and the
// daily deal, one seed a UTC day for everyone, whose board closes at midnight.
#include "server/api/Api.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/api/Signature.h"
#include "server/store/embedded/EmbeddedStore.h"
#include "server/support/BotGames.h"
#include "server/support/Device.h"
#include "server/support/FakeClock.h"
#include "server/support/TempDir.h"

namespace server::testing {
namespace {

using nlohmann::json;

constexpr std::int64_t kSunday = 1'798'329'600'000;  // 2026-12-27 00:00 UTC
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kMinute = 60'000;

// Fixture of an Api called in-process over a store in a temporary directory, with a settable clock
// and a replay pool. Tests start games and submit through the signed calls, then read the boards
// back as JSON; time moves when a test sets the clock.
class DealtGames : public ::testing::Test {
protected:
    DealtGames() { api_ = MakeApi("the secret of this test's server"); }

    // Each Api made here shares the fixture's store, clock and pool, so two of them differ in
    // their daily secret alone. The settings hold a plain pointer to the pool, which therefore has
    // to outlive the Api.
    std::unique_ptr<Api> MakeApi(const std::string& secret) {
        ApiSettings settings;
        settings.addressRate = 0;
        settings.playerRate = 0;
        settings.replays = &pool_;
        settings.refusedDir = (dir_.path() / "refused").string();
        settings.dailySecret = secret;
        return std::make_unique<Api>(store_, clock_, settings);
    }
    ApiResponse Call(const std::string& method, const std::string& target, const std::string& body = "",
                     const Device* device = nullptr, Api* api = nullptr) {
        ApiRequest request{method, target, body, "", "", "", "127.0.0.1"};
        if (device) {
            request.player = device->playerId;
            // The signature covers the same method, target and body that go into the request,
            // query string included, so all three must be final before signing.
            request.signature = device->Sign(method, target, body);
        }
        return (api ? *api : *api_).Handle(request);
    }
    // An unsigned read. The status is dropped and error answers are parsed too, which is how tests
    // can look at ["error"]["code"].
    json Get(const std::string& target, Api* api = nullptr) { return json::parse(Call("GET", target, "", nullptr, api).body); }
    Device Register() {
        Device device;
        const ApiResponse answer = Call("POST", "/v1/players", json{{"public_key", device.PublicKeyBase64()}}.dump());
        device.playerId = json::parse(answer.body)["player_id"];
        return device;
    }
    json StartGame(const Device& device, const std::string& board) {
        return json::parse(Call("POST", "/v1/games", json{{"board", board}}.dump(), &device).body);
    }
    // A nonce of the main board dealing `seed`, as POST /v1/games would have issued it.
    std::string NonceDealing(const Device& device, std::uint32_t seed) {
        const std::string value = RandomNonce();
        // Written straight into the store, because a game started through the API gets a seed the
        // test can't choose. Stamped with the clock's present time, so the nonce is new when it is
        // submitted.
        store_.IssueNonce(Nonce{value, device.playerId, "main", seed, clock_.NowMs()});
        return value;
    }
    ApiResponse Submit(const Device& device, const std::string& board, const std::string& nonce, const PlayedGame& game,
                       const std::string& id) {
        json body{{"board", board}, {"score", game.score}, {"submit_id", id}, {"record", EncodeBase64(game.record)}};
        // An empty nonce leaves the key out of the body altogether, rather than sending an empty
        // string; that is how a game dealt on the device is submitted.
        if (!nonce.empty()) body["nonce"] = nonce;
        return Call("POST", "/v1/scores", body.dump(), &device);
    }

    TempDir dir_;
    // Noon on Sunday, so 12 * 3600 seconds remain until the daily board closes.
    FakeClock clock_{kSunday + kDay / 2};
    EmbeddedStore store_{dir_.path() / "board.db"};
    ReplayPool pool_{ReplayPool::Settings{MATCH3_REPLAYER_BINARY, 2}};
    // Declared last so that it is destroyed first, while the store, clock and pool it works with
    // still exist. The constructor's body can use those members because they are built before it
    // runs.
    std::unique_ptr<Api> api_;
};

TEST_F(DealtGames, AServerDealtGameMustBeDealtFromItsNonceAndADeviceDealtOneIsMarked) {
    // Both of the first two games are indexed below, so a shorter list has to stop the test here.
    ASSERT_GE(BotGames().size(), 2u);
    // The bot's first game from seed 9 starts at the seed; its second is further along the stream.
    const PlayedGame device = BotGames()[0];
    const PlayedGame dealt{MarkedServerDealt(device.record), device.score};
    const PlayedGame further{MarkedServerDealt(BotGames()[1].record), BotGames()[1].score};
    struct Case {
        const char* what;
        const PlayedGame& game;
        std::optional<std::uint32_t> nonceSeed;
        int status;
        // Accepted cases leave this empty: an empty string is found at position 0 of any body, so
        // the same check passes for them.
        const char* reason;
    };
    const Case cases[] = {
        {"dealt from the nonce's seed", dealt, 9, 200, ""},
        {"from another seed than the nonce's", dealt, 10, 422, "the record's deal is not the nonce's"},
        {"further along the stream than the deal", further, 9, 422, "the record's deal is not the nonce's"},
        {"server-dealt without its nonce", dealt, std::nullopt, 422, "with the nonce it was dealt from"},
        {"dealt on the device, without a nonce", device, std::nullopt, 200, ""},
    };
    std::vector<std::string> accepted;
    for (const Case& c : cases) {
        // A new player for each case keeps the repeated submit id "game" from looking like a
        // resend, and gives each accepted game its own entry.
        const Device player = Register();
        const std::string nonce = c.nonceSeed ? NonceDealing(player, *c.nonceSeed) : "";
        const ApiResponse answer = Submit(player, "main", nonce, c.game, "game");
        EXPECT_EQ(answer.status, c.status) << c.what << ": " << answer.body;
        EXPECT_NE(answer.body.find(c.reason), std::string::npos) << c.what << ": " << answer.body;
        // Filled in case order, so accepted[0] is the server-dealt game's player and accepted[1]
        // the device-dealt one's.
        if (answer.status == 200) accepted.push_back(player.playerId);
    }
    const json top = Get("/v1/boards/main/top?span=all");
    ASSERT_EQ(top["total"], 2);
    // Both accepted games carry the same score, so the earlier submit ranks first.
    EXPECT_EQ(top["entries"][0]["player_id"], accepted[0]);
    EXPECT_EQ(top["entries"][0]["dealt"], "server");
    EXPECT_EQ(top["entries"][1]["player_id"], accepted[1]);
    EXPECT_EQ(top["entries"][1]["dealt"], "device");
    EXPECT_EQ(top["entries"][1]["has_record"], true);
    // Only the server-dealt game, ranked among those alone.
    const json dealtOnly = Get("/v1/boards/main/top?span=week&dealt=server");
    ASSERT_EQ(dealtOnly["total"], 1);
    EXPECT_EQ(dealtOnly["board"], "main");
    EXPECT_EQ(dealtOnly["entries"][0]["player_id"], accepted[0]);
    // This player does stand on the full board, as checked above; the filter makes the rank not
    // found.
    EXPECT_EQ(Get("/v1/boards/main/rank?span=all&dealt=server&player=" + accepted[1])["error"]["code"], "not_found");
    EXPECT_EQ(Get("/v1/boards/main/top?dealt=device")["error"]["code"], "bad_request");
}

TEST_F(DealtGames, TheDailyDealIsOneSeedADayForEveryoneAndChangesAtMidnightUtc) {
    const Device first = Register();
    const Device second = Register();
    const json today = Get("/v1/daily");
    EXPECT_EQ(today["board"], "daily");
    EXPECT_EQ(today["day"], "2026-12-27");
    EXPECT_EQ(today["closes_in"], 12 * 3600);
    for (const Device* player : {&first, &second}) {
        const json game = StartGame(*player, "daily");
        EXPECT_EQ(game["seed"], today["seed"]);
        EXPECT_EQ(game["day"], "2026-12-27");
        EXPECT_EQ(game["closes_in"], 12 * 3600);
    }
    clock_.Set(kSunday + kDay - 1);
    EXPECT_EQ(Get("/v1/daily")["seed"], today["seed"]);
    // One millisecond is left, and it is reported as a whole second: the remainder is rounded up,
    // not cut to 0.
    EXPECT_EQ(Get("/v1/daily")["closes_in"], 1);
    clock_.Set(kSunday + kDay);
    const json tomorrow = Get("/v1/daily");
    EXPECT_EQ(tomorrow["day"], "2026-12-28");
    EXPECT_NE(tomorrow["seed"], today["seed"]);
    EXPECT_EQ(StartGame(first, "daily")["seed"], tomorrow["seed"]);
    // The seed comes from the server's secret, not from the date alone.
    const std::unique_ptr<Api> other = MakeApi("another server's secret, as long");
    // Both servers read the same clock, so the day is 2026-12-28 for each and the secret is the
    // one thing that differs.
    EXPECT_NE(Get("/v1/daily", other.get())["seed"], tomorrow["seed"]);
}

TEST_F(DealtGames, ADailyScoreCountsInItsDayOnlyAndTheBoardClosesAtMidnight) {
    // 23:50 on Sunday. The clock stands still until it is set again, so each game below starts at
    // this moment.
    clock_.Set(kSunday + kDay - 10 * kMinute);
    const Device player = Register();
    const Device late = Register();
    const std::uint32_t seed = Get("/v1/daily")["seed"];
    const PlayedGame game = ServerDealtGame(seed);
    ASSERT_GT(game.score, 0);

    const ApiResponse counted = Submit(player, "daily", StartGame(player, "daily")["nonce"], game, "daily-1");
    ASSERT_EQ(counted.status, 200) << counted.body;
    const json top = Get("/v1/boards/daily/top?span=day");
    ASSERT_EQ(top["total"], 1);
    EXPECT_EQ(top["period"], "2026-12-27");
    EXPECT_EQ(top["entries"][0]["dealt"], "server");
    EXPECT_EQ(top["entries"][0]["has_record"], true);
    // An accepted daily score stays off the main board, even in its all-time span.
    EXPECT_EQ(Get("/v1/boards/main/top?span=all")["total"], 0);
    for (const char* span : {"all", "week"}) {
        EXPECT_EQ(Get(std::string("/v1/boards/daily/top?span=") + span)["error"]["code"], "bad_span") << span;
    }

    // The day's deal only, from the day's nonce.
    const ApiResponse onDevice = Submit(player, "daily", StartGame(player, "daily")["nonce"], BotGames()[0], "daily-2");
    EXPECT_EQ(onDevice.status, 422) << onDevice.body;
    EXPECT_NE(onDevice.body.find("dealt on the device"), std::string::npos) << onDevice.body;
    EXPECT_EQ(Submit(player, "daily", "", game, "daily-3").status, 400);
    // Here the record does match the day's seed, but the nonce was issued for the other board.
    const ApiResponse mainNonce = Submit(player, "daily", StartGame(player, "main")["nonce"], game, "daily-4");
    EXPECT_EQ(mainNonce.status, 422);
    EXPECT_NE(mainNonce.body.find("deals the main board"), std::string::npos) << mainNonce.body;

    // Dealt before midnight, sent after it: the day is over.
    const std::string nonce = StartGame(late, "daily")["nonce"];
    // One second past midnight is 601 seconds after the nonce was issued, beyond the 600 a main
    // board nonce lasts, yet the expected answer is the closed day's 409 and not an expired
    // nonce's 410.
    clock_.Set(kSunday + kDay + 1000);
    const ApiResponse closed = Submit(late, "daily", nonce, game, "daily-5");
    EXPECT_EQ(closed.status, 409) << closed.body;
    EXPECT_NE(closed.body.find("daily_closed"), std::string::npos);
    // The day span follows the clock, so this reads Monday's board, which is still empty.
    EXPECT_EQ(Get("/v1/boards/daily/top?span=day")["total"], 0);
    // Back in Sunday's last millisecond the first player's score is still there, and a total of 1
    // shows that the late game was not filed under the day it was dealt.
    clock_.Set(kSunday + kDay - 1);
    EXPECT_EQ(Get("/v1/boards/daily/top?span=day")["total"], 1);
}

}  // namespace
}  // namespace server::testing
