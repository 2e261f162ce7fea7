// A board left behind in the middle of its cascade or of a highlight's showing must not hold
// up the next board.
#include <gtest/gtest.h>

#include "board/BoardGame.h"

namespace {
const std::vector<std::string> kRowOfThreeBySwipeUp = {"FDADC", "FAECA", "ECFDD", "CFAEA", "AABBF"};
}

TEST(BoardRestart, NewBoardForgetsACascadeAndAShowingCutOffWithTheOldScene) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kRowOfThreeBySwipeUp);
    game.SwipeTowards(2, 0, 0, 1);
    ASSERT_TRUE(game.backend.RunUntil([] { return BoardManager::IsShifting; }, 1));
    game.Load();  // leave mid-drop

    EXPECT_FALSE(BoardManager::IsShifting);
    EXPECT_FALSE(BoardManager::IsMatching);
    game.Press(1, 1);
    EXPECT_TRUE(game.Tinted(1, 1)) << "the new board takes presses";
    game.Release();

    // This time leave while the marker is shown for the highlights' arrival.
    boardtext::Set(*game.board, kRowOfThreeBySwipeUp);
    game.SwipeTowards(2, 0, 0, 1);
    ASSERT_TRUE(game.backend.RunUntil([&] { return game.Marker()->IsActiveSelf(); }, 2));
    game.Load();

    boardtext::Set(*game.board, kRowOfThreeBySwipeUp);
    game.SwipeTowards(2, 0, 0, 1);
    ASSERT_TRUE(game.Settle()) << "the cascade of the new board ends";
    ASSERT_TRUE(game.backend.RunUntil([&] { return game.Marker()->IsActiveSelf(); }, 2));
    EXPECT_TRUE(game.backend.RunUntil([&] { return !game.Marker()->IsActiveSelf(); }, 2))
        << "the marker hides after the new board's own arrivals";
}

TEST(BoardRestart, ABoardDestroyedMidDropLeavesNoBusyFlagBehind) {
    BoardGame game(5, 5);
    boardtext::Set(*game.board, kRowOfThreeBySwipeUp);
    game.SwipeTowards(2, 0, 0, 1);
    ASSERT_TRUE(game.backend.RunUntil([] { return BoardManager::IsShifting && BoardManager::IsMatching; }, 1));
    game.board->Object().GetScene().Destroy(game.board->Object());
    EXPECT_FALSE(BoardManager::IsShifting) << "the stopped drop clears its flag";
    EXPECT_FALSE(BoardManager::IsMatching) << "the stopped cascade clears its flag";
}
