// Whenever the board is at rest, no line of three stands on it: every line a swap or a
// refill makes is cleared before the board settles.
#include <gtest/gtest.h>

#include "board/MoveFinder.h"
#include "board/BoardGame.h"
#include "engine/Random.h"

using boardtext::Kinds;

TEST(BoardProperty, NoLineStandsWheneverTheBoardIsAtRest) {
    BoardGame game;
    int cascades = 0, passes = 0;
    auto frame = [&] {
        game.backend.Frame();
        if (!BoardGame::AtRest()) return;
        ASSERT_EQ(boardtext::Lines(*game.board), std::vector<std::string>{})
            << testing::PrintToString(boardtext::Read(*game.board));
    };

    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        Random::Seed(seed);
        game.Load();
        for (int move = 0; move < 16; ++move) {
            // Half the swipes make a line, the others are any tile towards any side.
            std::vector<Swap> lineMaking = LineMakingSwaps(Kinds(*game.board));
            Swap swap{Random::Range(0, 8), Random::Range(0, 9), 0, 0};
            const int side = Random::Range(0, 4);
            swap.dx = side == 0 ? 1 : side == 1 ? -1 : 0;
            swap.dy = side == 2 ? 1 : side == 3 ? -1 : 0;
            if (!lineMaking.empty() && Random::Range(0, 2) == 0)
                swap = lineMaking[static_cast<std::size_t>(Random::Range(0, static_cast<int>(lineMaking.size())))];

            const int comboBefore = BoardManager::combo;
            game.pressedAt = game.ScreenPoint(swap.x, swap.y);
            game.backend.PointerDown(game.pressedAt);
            frame();
            game.backend.PointerMove(game.pressedAt + Vec2{static_cast<float>(swap.dx), static_cast<float>(swap.dy)} *
                                                           (0.6f * BoardManager::TileSize()));
            frame();
            const bool cascade = static_cast<bool>(BoardManager::IsMatching);
            game.backend.PointerUp(game.backend.engine().PointerPosition());
            frame();
            for (int guard = 0; !BoardGame::AtRest() && guard < 60 * 60; ++guard) frame();
            ASSERT_TRUE(BoardGame::AtRest());
            if (HasFatalFailure()) return;
            if (cascade) {
                ++cascades;
                passes += BoardManager::combo;
            } else {
                EXPECT_EQ(BoardManager::combo, comboBefore);
            }
        }
    }
    // The run did what it is for: many cascades, some of them chains.
    EXPECT_GT(cascades, 40);
    EXPECT_GT(passes, cascades);
}
