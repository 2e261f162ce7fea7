// The soak run's checks catch what they are for.
#include <gtest/gtest.h>

#include "app/InvariantChecker.h"
#include "board/BoardGame.h"
#include "services/MyAD.h"

TEST(InvariantChecker, ALineAtRestAFallingScoreAndAStrayReturnAreEachReported) {
    BoardGame game(4, 4);
    InvariantChecker checker;
    boardtext::Set(*game.board, {"ABAB", "CDCD", "BABA", "DCDC"});
    EXPECT_EQ(checker.AfterFrame(game.backend), std::nullopt) << "a quiet board passes";

    // The checker keeps the last score it saw, so a frame at 100 must be checked before the drop
    // to 80 can be noticed.
    GUIManager::Instance()->SetScore(100);
    EXPECT_EQ(checker.AfterFrame(game.backend), std::nullopt);
    GUIManager::Instance()->SetScore(80);
    EXPECT_EQ(checker.AfterFrame(game.backend), "the score fell from 100 to 80");
    // Each planted fault is undone before the next one, since AfterFrame hands back a single
    // message and an old fault could hide the new one.
    GUIManager::Instance()->SetScore(100);

    boardtext::Set(*game.board, {"AAAB", "CDCD", "BABA", "DCDC"});
    EXPECT_EQ(checker.AfterFrame(game.backend), "a line stands on the board at rest");
    BusyCount::Hold cascade = BoardManager::IsMatching.Take();  // a cascade is under way: the line is about to clear
    EXPECT_EQ(checker.AfterFrame(game.backend), std::nullopt);
    cascade.Release();
    boardtext::Set(*game.board, {"ABAB", "CDCD", "BABA", "DCDC"});

    GameManager::Instance()->iPlayState = 7;
    EXPECT_EQ(checker.AfterFrame(game.backend), "the play state is 7");
    GameManager::Instance()->iPlayState = GameManager::PLAY_STATE;

    MyAD::popupRequestCount = 1;
    GameManager::afterAdCount = 0;
    // Settled reports a return that is still owed, here 0 against 1 request. AfterFrame is then
    // tried with the opposite fault, 2 returns against 1 request.
    EXPECT_EQ(checker.Settled(), "1 popup requests came back 0 times");
    GameManager::afterAdCount = 2;
    EXPECT_EQ(checker.AfterFrame(game.backend), "the ad opportunity came back 2 times for 1 requests");
}
