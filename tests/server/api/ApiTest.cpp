// The calls in-process on the embedded store, with the clock in the test's hand: what hangs
// on time (periods, a nonce's lifetime) and on the record surviving a restart.
#include "server/api/Api.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "server/store/embedded/EmbeddedStore.h"
#include "server/support/Device.h"
#include "server/support/FakeClock.h"
#include "server/support/TempDir.h"

namespace server::testing {
namespace {

using nlohmann::json;

// 2026-12-27 (a Sunday) 00:00 UTC.
constexpr std::int64_t kSunday = 1'798'329'600'000;
constexpr std::int64_t kDay = 86'400'000;

class InProcess : public ::testing::Test {
protected:
    InProcess() { Open(); }

    void Open() {
        api_.reset();
        store_.reset();
        store_ = std::make_unique<EmbeddedStore>(dir_.path() / "board.db");
        ApiSettings settings;
        settings.addressRate = 0;
        settings.playerRate = 0;
        api_ = std::make_unique<Api>(*store_, clock_, settings);
    }

    ApiResponse Call(const std::string& method, const std::string& target, const std::string& body = "",
                     const Device* device = nullptr) {
        ApiRequest request{method, target, body, "", "", "", "127.0.0.1"};
        if (device) {
            request.player = device->playerId;
            request.signature = device->Sign(method, target, body);
        }
        return api_->Handle(request);
    }
    Device Register() {
        Device device;
        const ApiResponse answer = Call("POST", "/v1/players", json{{"public_key", device.PublicKeyBase64()}}.dump());
        device.playerId = json::parse(answer.body)["player_id"];
        return device;
    }
    std::string Nonce(const Device& device) {
        return json::parse(Call("POST", "/v1/games", R"({"board":"main"})", &device).body)["nonce"];
    }
    ApiResponse Submit(const Device& device, const std::string& nonce, long long score, const std::string& id) {
        return Call("POST", "/v1/scores",
                    json{{"board", "main"}, {"nonce", nonce}, {"score", score}, {"submit_id", id}}.dump(), &device);
    }
    json Top(const std::string& span) { return json::parse(Call("GET", "/v1/boards/main/top?span=" + span).body); }

    TempDir dir_;
    FakeClock clock_{kSunday};
    std::unique_ptr<EmbeddedStore> store_;
    std::unique_ptr<Api> api_;
};

TEST_F(InProcess, ASubmitCountsInThePeriodsOfItsArrival) {
    Device late = Register();
    Device early = Register();
    // The last millisecond of Sunday, of ISO week 52.
    clock_.Set(kSunday + kDay - 1);
    ASSERT_EQ(Submit(late, Nonce(late), 900, "a").status, 200);
    EXPECT_EQ(Top("day")["period"], "2026-12-27");
    EXPECT_EQ(Top("day")["total"], 1);
    EXPECT_EQ(Top("week")["period"], "2026-W52");
    // Monday 00:00: a new day and a new week, both empty until a score arrives.
    clock_.Set(kSunday + kDay);
    EXPECT_EQ(Top("day")["period"], "2026-12-28");
    EXPECT_EQ(Top("day")["total"], 0);
    EXPECT_EQ(Top("week")["period"], "2026-W53");
    EXPECT_EQ(Top("week")["total"], 0);
    ASSERT_EQ(Submit(early, Nonce(early), 100, "b").status, 200);
    EXPECT_EQ(Top("day")["entries"][0]["player_id"], early.playerId);
    EXPECT_EQ(Top("week")["total"], 1);
    EXPECT_EQ(Top("all")["total"], 2);
    EXPECT_EQ(Top("all")["entries"][0]["player_id"], late.playerId);

    // A leap day is a day of its own.
    clock_.Set(1'835'395'200'000);  // 2028-02-29 00:00 UTC
    ASSERT_EQ(Submit(early, Nonce(early), 50, "c").status, 200);
    EXPECT_EQ(Top("day")["period"], "2028-02-29");
    EXPECT_EQ(Top("day")["entries"][0]["score"], 50);
    EXPECT_EQ(Top("all")["entries"][1]["score"], 100);  // kept best
}

TEST_F(InProcess, ANonceLastsTenMinutes) {
    Device player = Register();
    const std::string kept = Nonce(player);
    const std::string lapsed = Nonce(player);
    clock_.Advance(600'000);
    EXPECT_EQ(Submit(player, kept, 10, "in-time").status, 200);
    clock_.Advance(1);
    const ApiResponse late = Submit(player, lapsed, 10, "too-late");
    EXPECT_EQ(late.status, 410);
    EXPECT_NE(late.body.find("nonce_expired"), std::string::npos);
    // A resend of the one that made it is still answered, however late.
    clock_.Advance(kDay);
    EXPECT_EQ(Submit(player, kept, 10, "in-time").status, 200);
}

TEST_F(InProcess, TheRecordOutlivesARestartAndTiesKeepGrowing) {
    Device first = Register();
    Device second = Register();
    ASSERT_EQ(Submit(first, Nonce(first), 700, "a").status, 200);
    const std::string pending = Nonce(second);
    const std::uint64_t tieBefore = Top("all")["entries"][0]["tie"];
    Open();
    // The nonce issued before the restart is still good, and the new submit ranks after the
    // old one with the same score.
    ASSERT_EQ(Submit(second, pending, 700, "b").status, 200);
    const json top = Top("all");
    ASSERT_EQ(top["total"], 2);
    EXPECT_EQ(top["entries"][0]["player_id"], first.playerId);
    EXPECT_EQ(top["entries"][0]["tie"], tieBefore);
    EXPECT_GT(top["entries"][1]["tie"].get<std::uint64_t>(), tieBefore);
    EXPECT_EQ(Submit(first, Nonce(first), 700, "a").status, 200);  // replayed, not counted
    EXPECT_EQ(Top("day")["total"], 2);
}

}  // namespace
}  // namespace server::testing
