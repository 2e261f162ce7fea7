// A real game on the desktop's SDL back end, played with mouse events through SDL's own queue,
// is recorded as it goes, and the leaderboard's replayer reaches the game's score from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "app/GameRecorder.h"
#include "app/ScratchRun.h"
#include "app/desktop/ScreenScript.h"
#include "backends/sdl/SdlBackend.h"
#include "board/BoardManager.h"
#include "engine/Random.h"
#include "scenes/SceneNames.h"
#include "shell/GameManager.h"
#include "support/Replayer.h"

namespace {
struct DesktopGame {
    std::optional<GameRecorder::Finished> finished;
    int swaps = 0;
};

DesktopGame PlayOnTheDesktop(std::uint64_t seed) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ScratchRun run;
    SdlBackendOptions options;
    options.width = 180, options.height = 320;
    options.virtualClock = true;
    options.renderer = RendererWish::Software;
    options.audio = false;
    options.openLinks = false;
    SdlBackend backend(options);
    DesktopGame game;
    GameRecorder recorder(backend.engine(), [&](GameRecorder::Finished&& f) { game.finished = std::move(f); });
    Random::Seed(seed);
    RegisterGameScenes(backend.engine().Scenes());
    backend.engine().Scenes().LoadNow(kGameScene);
    backend.Frames(60);
    // A dozen lines, each adding to the clock, then the clock left to run out.
    for (int step = 0; step < 2000 && !game.finished; ++step) {
        if (game.swaps < 12 && !GameManager::gameOver && !BoardManager::IsMatching && !BoardManager::IsShifting &&
            screenscript::SwapALine(backend))
            ++game.swaps;
        backend.Frames(20);
    }
    return game;
}
}  // namespace

TEST(DesktopRecord, ARealSdlGameWithMouseInputReplaysInTheLeaderboardsReplayer) {
    for (std::uint64_t seed : {5u, 21u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const DesktopGame game = PlayOnTheDesktop(seed);
        ASSERT_TRUE(game.finished && game.finished->ended) << "the game did not end";
        EXPECT_GT(game.swaps, 3);
        ASSERT_GT(game.finished->score, 0);
        const std::string bytes = replay::Encode(game.finished->record);
        EXPECT_EQ(AskTheReplayer(bytes, game.finished->score).rfind(Accepted(game.finished->score), 0), 0u)
            << AskTheReplayer(bytes, game.finished->score);
        EXPECT_NE(AskTheReplayer(bytes, game.finished->score + 1).find("not the"), std::string::npos);
    }
}
