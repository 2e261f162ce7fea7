// A server that replays every game: a real game's record brings its score onto the board; a
// claim its record does not reach, a forged record or none at all is refused with the reason,
// and the refused record is kept for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/api/Signature.h"
#include "server/support/BotGames.h"
#include "server/support/Device.h"
#include "server/support/Leaderboard.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempDir.h"

namespace {

using namespace server::testing;

class ReplayedSubmit : public ::testing::Test {
protected:
    TempDir data;
    ServerProcess process{data.path(), {"--replay", "on", "--replayer", MATCH3_REPLAYER_BINARY, "--replayers", "2"}};
    Leaderboard board{process.port()};
    Device device;

    HttpAnswer SubmitWithRecord(long long score, const std::string& record, const std::string& submitId) {
        const nlohmann::json body{{"board", "main"},       {"nonce", board.Nonce(device)}, {"score", score},
                                  {"submit_id", submitId}, {"record", server::EncodeBase64(record)}};
        return board.Signed(device, "POST", "/v1/scores", body.dump());
    }
};

TEST_F(ReplayedSubmit, ARealGameCountsAndNothingElseDoes) {
    ASSERT_FALSE(BotGames().empty());
    ASSERT_EQ(board.Register(device, "Replayed").status, 201);
    const PlayedGame& game = BotGames()[1];

    const HttpAnswer forged = SubmitWithRecord(game.score + 1000, game.record, "forged");
    EXPECT_EQ(forged.status, 422) << forged.body;
    EXPECT_NE(forged.body.find("replay_refused"), std::string::npos);
    EXPECT_NE(forged.body.find("not the"), std::string::npos) << forged.body;

    const HttpAnswer junk = SubmitWithRecord(500, "M3RC\x01 not deflate", "junk");
    EXPECT_EQ(junk.status, 422) << junk.body;
    EXPECT_NE(junk.body.find("damaged"), std::string::npos) << junk.body;

    const HttpAnswer none = board.Submit(device, board.Nonce(device), game.score, "none");
    EXPECT_EQ(none.status, 400) << none.body;
    EXPECT_NE(none.body.find("record"), std::string::npos);

    // Nothing refused reached the board.
    EXPECT_EQ(board.Get("/v1/boards/main/top?span=all").Json()["total"], 0);

    // A game that scored nothing needs no record: no replay can lower it.
    Device idle;
    ASSERT_EQ(board.Register(idle, "Idle").status, 201);
    EXPECT_EQ(board.Submit(idle, board.Nonce(idle), 0, "nothing").status, 200);

    const HttpAnswer real = SubmitWithRecord(game.score, game.record, "real");
    ASSERT_EQ(real.status, 200) << real.body;
    const auto top = board.Get("/v1/boards/main/top?span=all").Json();
    ASSERT_EQ(top["total"], 2);
    EXPECT_EQ(top["entries"][0]["score"], game.score);

    // The two refused records are kept beside their reasons.
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(data.path() / "refused-records"))
        kept += entry.path().extension() == ".m3r";
    EXPECT_EQ(kept, 2);
}

TEST_F(ReplayedSubmit, DealtGamesAreCheckedMarkedAndFilteredAndTheTopKeepTheirRecords) {
    ASSERT_EQ(board.Register(device, "Dealt").status, 201);
    const nlohmann::json game = board.Signed(device, "POST", "/v1/games", R"({"board":"main"})").Json();
    const PlayedGame dealt = ServerDealtGame(game["seed"].get<std::uint32_t>());
    ASSERT_GT(dealt.score, 0);
    auto submit = [&](const Device& player, const std::string& nonce, const PlayedGame& played, const std::string& id) {
        nlohmann::json body{{"board", "main"}, {"score", played.score}, {"submit_id", id},
                            {"record", server::EncodeBase64(played.record)}};
        if (!nonce.empty()) body["nonce"] = nonce;
        return board.Signed(player, "POST", "/v1/scores", body.dump());
    };
    // Its record with another nonce: another seed than the one it was dealt from.
    const HttpAnswer elsewhere = submit(device, board.Nonce(device), dealt, "elsewhere");
    EXPECT_EQ(elsewhere.status, 422) << elsewhere.body;
    EXPECT_NE(elsewhere.body.find("not the nonce's"), std::string::npos) << elsewhere.body;
    ASSERT_EQ(submit(device, game["nonce"], dealt, "dealt").status, 200);

    Device offline;
    ASSERT_EQ(board.Register(offline, "Offline").status, 201);
    const PlayedGame& onDevice = BotGames()[1];
    ASSERT_EQ(submit(offline, "", onDevice, "offline").status, 200);

    const auto top = board.Get("/v1/boards/main/top?span=day").Json();
    ASSERT_EQ(top["total"], 2);
    for (const auto& entry : top["entries"]) {
        EXPECT_EQ(entry["dealt"], entry["player_id"] == device.playerId ? "server" : "device");
        EXPECT_EQ(entry["has_record"], true);
    }
    const auto dealtOnly = board.Get("/v1/boards/main/top?span=day&dealt=server").Json();
    ASSERT_EQ(dealtOnly["total"], 1);
    EXPECT_EQ(dealtOnly["entries"][0]["player_id"], device.playerId);
    EXPECT_EQ(board.Get("/v1/boards/main/around?span=all&dealt=server&player=" + device.playerId).Json()["entries"][0]["rank"], 1);

    // The kept record is the game as it was sent, ready to play back.
    const auto kept = board.Get("/v1/boards/main/record?span=week&player=" + offline.playerId).Json();
    EXPECT_EQ(kept["score"], onDevice.score);
    EXPECT_EQ(kept["name"], "Offline");
    EXPECT_EQ(server::DecodeBase64(kept["record"].get<std::string>()), onDevice.record);
    Device absent;
    ASSERT_EQ(board.Register(absent).status, 201);
    const HttpAnswer none = board.Get("/v1/boards/main/record?span=all&player=" + absent.playerId);
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.ErrorCode(), "no_record");
}

}  // namespace
