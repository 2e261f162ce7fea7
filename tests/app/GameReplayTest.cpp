// A game played by the bot is recorded, and its record replays to the same game frame for
// frame, whatever the frames' timing; records no real device could make are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/GameRecorder.h"
#include "app/GameReplay.h"
#include "app/ScratchRun.h"
#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/Random.h"
#include "play/GUIManager.h"
#include "scenes/SceneNames.h"
#include "services/standin/LocalGames.h"
#include "shell/GameManager.h"
#ifdef MATCH3_REPLAYER
#include "support/Replayer.h"
#endif

namespace {

using replay::GameRecord;

struct PlayedGame {
    GameRecord record;
    std::vector<int> scores;  // after each frame
    int score = 0, moves = 0, clears = 0;
};

// What happens around the player in one frame: its time step, and anything else pushed in.
struct Pattern {
    const char* name;
    std::function<double(int frame)> step;
    // state: the pattern's own, 0 at the start of each game.
    std::function<void(Engine&, int frame, int& state)> around = nullptr;
};

// A service that holds one deal for the ordinary board.
class Dealer : public LocalGames {
public:
    explicit Dealer(games::Deal deal) : deal_(std::move(deal)) {}
    std::optional<games::Deal> TakeDeal(const std::string& board) override {
        if (board != deal_.board || !deal_.ServerDealt()) return std::nullopt;
        return std::exchange(deal_, games::Deal{});
    }

private:
    games::Deal deal_;
};

// deal: the game comes from the service's seed rather than the device's stream.
PlayedGame PlayOneGame(std::uint64_t seed, const Pattern& pattern, const games::Deal& deal = {}) {
    ScratchRun run;
    games::Install(std::make_shared<Dealer>(deal));

    PlayedGame played;
    HeadlessBackend backend(60, 1080, 1920);
    Engine& engine = backend.engine();
    std::optional<GameRecorder::Finished> finished;
    GameRecorder recorder(engine, [&](GameRecorder::Finished&& f) { finished = std::move(f); });
    Random::Seed(seed);
    RegisterGameScenes(engine.Scenes());
    engine.pixelsPerUnit = 0.75f;  // as a back end that places its camera would
    engine.Scenes().LoadNow(kGameScene);

    AutoplayBot bot(seed * 7 + 1);
    BoardManager::onColumnCredited = [&](const BoardManager::ColumnCredit& c) { played.clears += c.nullCount; };
    double time = 0;
    int state = 0;
    for (int frame = 0; frame < 60 * 60 * 20 && !GameManager::gameOver; ++frame) {
        if (engine.HasFocus()) bot.BeforeFrame(backend);
        if (pattern.around) pattern.around(engine, frame, state);
        const double dt = pattern.step(frame);
        time += dt;
        engine.RunFrame(dt, static_cast<std::int64_t>(std::floor(time * 1000)));
        played.scores.push_back(GUIManager::Instance()->Score());
    }
    BoardManager::onColumnCredited = nullptr;
    played.score = GUIManager::Instance()->Score();
    played.moves = GUIManager::Instance()->MovesMade();
    engine.RunFrame(1.0 / 60, static_cast<std::int64_t>(std::floor(time * 1000)) + 16);  // the record closes
    EXPECT_TRUE(finished && finished->ended) << "the game did not end";
    if (finished) played.record = finished->record;
    return played;
}

const Pattern kPatterns[] = {
    {"60 frames a second", [](int) { return 1.0 / 60; }},
    {"a desktop's measured steps", [](int f) { return (15800 + (f * 7919) % 2100) / 1e6; }},
    {"a slow phone with long frames", [](int f) { return f % 97 == 0 ? 0.25 : f % 5 == 0 ? 0.05 : 1.0 / 30; }},
    {"focus lost mid-cascade",
     [](int) { return 1.0 / 60; },
     [](Engine& engine, int frame, int& lostAt) {
         if (lostAt == 0 && BoardManager::IsMatching && frame > 300) {
             engine.Push(InputEvent::Focus(false));
             lostAt = frame;
         } else if (lostAt > 0 && frame == lostAt + 90) {
             engine.Push(InputEvent::Focus(true));
         }
     }},
    {"a page hidden and shown between frames",
     [](int) { return 1.0 / 60; },
     [](Engine& engine, int frame, int&) {
         if (frame == 700) engine.HandleNow(InputEvent::Focus(false));
         if (frame == 820) engine.HandleNow(InputEvent::Focus(true));
     }},
};

TEST(GameReplay, ARecordedGameReplaysFrameForFrame) {
    for (const Pattern& pattern : kPatterns) {
        for (std::uint64_t seed : {3u, 11u}) {
            SCOPED_TRACE(std::string(pattern.name) + ", seed " + std::to_string(seed));
            const PlayedGame played = PlayOneGame(seed, pattern);
            ASSERT_FALSE(played.record.frames.empty());
            // Through the record's own bytes, as a client would send it.
            const GameRecord record = replay::Decode(replay::Encode(played.record));
            std::vector<int> scores;
            const ReplayResult result =
                ReplayGame(record, {}, [&](std::uint64_t, int score) { scores.push_back(score); });
            ASSERT_TRUE(result.accepted) << result.refusal;
            EXPECT_TRUE(result.ended);
            EXPECT_EQ(scores, played.scores);
            EXPECT_EQ(result.score, played.score);
            EXPECT_EQ(result.moves, played.moves);
            EXPECT_EQ(result.clears, played.clears);
            EXPECT_GT(played.score, 0);
            EXPECT_EQ(RefusalOfClaim(record, played.score), "");
#ifdef MATCH3_REPLAYER
            // The leaderboard's replayer, the binary the server runs, reaches the same game.
            EXPECT_EQ(AskTheReplayer(replay::Encode(played.record), played.score).rfind(Accepted(played.score), 0), 0u);
#endif
        }
    }
}

TEST(GameReplay, AGameTheServiceDealtStartsFromItsSeedAndReplays) {
    games::Deal deal;
    deal.nonce = "0123456789abcdef0123456789abcdef";
    deal.seed = 4000000007u;
    // Wherever the device's own stream stood, the game is the deal's.
    for (std::uint64_t deviceSeed : {3u, 11u}) {
        SCOPED_TRACE("device seed " + std::to_string(deviceSeed));
        const PlayedGame played = PlayOneGame(deviceSeed, kPatterns[0], deal);
        EXPECT_TRUE(played.record.serverDealt);
        EXPECT_EQ(played.record.seed, deal.seed);
        EXPECT_EQ(played.record.draws, 0u);
        EXPECT_EQ(RefusalOfClaim(replay::Decode(replay::Encode(played.record)), played.score), "");
    }
    // Without a deal the record says the device dealt it, from where its stream stood.
    const PlayedGame own = PlayOneGame(3, kPatterns[0]);
    EXPECT_FALSE(own.record.serverDealt);
    EXPECT_EQ(own.record.seed, 3u);
}

// Each build replays the records the other made (tests/data/records: NAME.m3r and NAME.score,
// each made by PlayOneGame(21, kPatterns[1]) in its build; the bot's own choices differ between
// the builds' standard libraries, the rules' do not): the desktop's g++ build and the web's
// WebAssembly build reach the same scores.
TEST(GameReplay, RecordsMadeByEitherBuildReplayToTheSameScoreOnThisOne) {
    const std::filesystem::path folder = std::filesystem::path(MATCH3_TEST_DATA) / "records";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".m3r") continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        int expected = -1;
        std::ifstream(std::filesystem::path(entry.path()).replace_extension(".score")) >> expected;
        EXPECT_EQ(RefusalOfClaim(replay::Decode(bytes), expected), "");
#ifdef MATCH3_REPLAYER
        EXPECT_EQ(AskTheReplayer(bytes, expected).rfind(Accepted(expected), 0), 0u);
#endif
        ++replayed;
    }
    EXPECT_GE(replayed, 2);
}

TEST(GameReplay, RefusesAClaimOrARecordNoPlayerCouldHaveMade) {
    const GameRecord good = PlayOneGame(5, kPatterns[0]).record;
    const int score = ReplayGame(good).score;

    GameRecord tooFast = good, tooSlow = good, quickHands = good, otherBoard = good, otherRules = good, moved = good;
    tooFast.frames[100].dt = 1.0 / 1000;
    tooSlow.frames[200].dt = 0.5;
    for (int i = 0; i < 20; ++i) quickHands.frames[300 + i].inputs.push_back({replay::RecordedInput::Kind::PointerDown});
    otherBoard.boardWidth += 1;
    otherRules.rulesVersion += 1;
    // The first swaps are made a few tiles to the side: other swaps, another game.
    int pressesMoved = 0;
    for (auto& frame : moved.frames)
        for (auto& input : frame.inputs)
            if (input.IsPointer() && pressesMoved < 5) {
                if (input.kind == replay::RecordedInput::Kind::PointerDown) ++pressesMoved;
                input.x += 400;
            }
    GameRecord cut = good;
    cut.frames.resize(cut.frames.size() / 2);

    const struct {
        const char* name;
        const GameRecord& record;
        int claim;
        const char* reason;
    } cases[] = {
        {"a higher score claimed", good, score + 20, "not the"},
        {"a step faster than any frame", tooFast, score, "outside"},
        {"a step longer than a frame counts", tooSlow, score, "outside"},
        {"presses faster than a hand", quickHands, score, "faster than a hand"},
        {"another board", otherBoard, score, "another board"},
        {"other rules", otherRules, score, "rules version"},
        {"an input moved", moved, score, "not the"},
        {"a game cut short", cut, score, "before its game ends"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string refusal = RefusalOfClaim(c.record, c.claim);
        EXPECT_NE(refusal.find(c.reason), std::string::npos) << refusal;
    }
}

}  // namespace
