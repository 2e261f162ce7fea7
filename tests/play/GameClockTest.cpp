// The game clock, its timer bar, pause and resume, and the score and move labels, through the
// real Game scene.
#include <gtest/gtest.h>

#include "play/PlayScene.h"

// The bar follows the remaining time: after 15 of 60 seconds 45000 ms are left, a fill of 0.75 and
// an overlay of 0.75 * 978 = 733.5.
TEST(GameClock, StartsFullAndDrainsWithTheRunningClock) {
    PlayScene game;
    EXPECT_EQ(game.state(), GameManager::PLAY_STATE);
    EXPECT_EQ(game.gui().RemainMilliSecond(), 60000);
    EXPECT_FLOAT_EQ(game.fill(), 1.0f);
    EXPECT_FLOAT_EQ(game.overlayWidth(), 978.0f);
    EXPECT_FLOAT_EQ(game.overlayHeight(), game.gui().imageTimerBar->Object().Find<LayoutRect>()->size.y);
    EXPECT_FALSE(game.gui().imageTimerBarCenter->IsActive());
    EXPECT_FALSE(game.panelShown());
    // The flag is static and another test sets it, so a new scene has to start with it cleared.
    EXPECT_FALSE(GameManager::gameOver);

    game.backend.RunFor(15.0);
    EXPECT_EQ(game.gui().RemainMilliSecond(), 45000);
    EXPECT_FLOAT_EQ(game.fill(), 0.75f);
    EXPECT_FLOAT_EQ(game.overlayWidth(), 733.5f);
}

// The longest pause is ten times the full bar, so any leak of paused time into the clock would run
// it out.
TEST(GameClock, FocusPausesOfAnyLengthLeaveTheRemainingTimeUnchanged) {
    for (double pause : {0.02, 3.0, 600.0}) {
        PlayScene game;
        game.backend.RunFor(5.0);
        int before = game.gui().RemainMilliSecond();
        game.backend.Focus(false);
        // The loss of focus shows in the state after this frame, and the frame itself takes
        // nothing off the clock.
        game.backend.Frame();
        EXPECT_EQ(game.state(), GameManager::PAUSE_STATE) << pause;
        game.backend.RunFor(pause);
        EXPECT_EQ(game.gui().RemainMilliSecond(), before) << pause;
        game.backend.Focus(true);
        // This frame only returns to play. Time counts again from the next one, which takes off
        // exactly one frame.
        game.backend.Frame();
        EXPECT_EQ(game.state(), GameManager::PLAY_STATE) << pause;
        EXPECT_EQ(game.gui().RemainMilliSecond(), before) << "the clock goes on from where it stood, pause " << pause;
        game.backend.Frame();
        EXPECT_EQ(game.gui().RemainMilliSecond(), before - PlayScene::FRAME_MS) << pause;
    }
}

// Both the popup and a loss of focus stop the clock. The return of focus must not restart a clock
// that the popup holds, so the state stays SHOP_STATE until resumeTimer().
TEST(GameClock, ItemPopupHoldsTheClockThroughFocusChangesUntilItResumes) {
    PlayScene game;
    game.backend.RunFor(2.0);
    int before = game.gui().RemainMilliSecond();
    game.gui().pauseTimer();
    GameManager::Instance()->iPlayState = GameManager::SHOP_STATE;
    game.backend.Focus(false);
    game.backend.RunFor(10.0);
    game.backend.Focus(true);
    game.backend.RunFor(10.0);
    EXPECT_EQ(game.state(), GameManager::SHOP_STATE);
    EXPECT_EQ(game.gui().RemainMilliSecond(), before);

    game.gui().resumeTimer();  // between frames: the clock counts on from the last frame's reading
    // Unlike the return of focus, resuming here costs no idle frame: the first frame already takes
    // its time off.
    game.backend.Frame();
    EXPECT_EQ(game.state(), GameManager::PLAY_STATE);
    EXPECT_EQ(game.gui().RemainMilliSecond(), before - PlayScene::FRAME_MS);
}

TEST(GameClock, InitGameOutsideTheWaitStateChangesNothing) {
    for (int state : {GameManager::PLAY_STATE, GameManager::PAUSE_STATE, GameManager::SHOP_STATE}) {
        PlayScene game;
        game.backend.RunFor(5.0);
        // The scene starts with 5 moves, so 3 would reveal a reset.
        game.gui().SetMoveCounter(3);
        // Stops the timer as well, so that the clock agrees with the state set by hand on the next
        // line.
        if (state != GameManager::PLAY_STATE) game.gui().pauseTimer();
        GameManager::Instance()->iPlayState = state;
        int before = game.gui().RemainMilliSecond();
        float fill = game.fill();

        // No frame runs between the readings before and after, so any difference would come from
        // this call.
        game.gui().InitGame();
        EXPECT_EQ(game.state(), state);
        EXPECT_EQ(game.gui().RemainMilliSecond(), before) << state;
        EXPECT_EQ(game.fill(), fill) << state;
        EXPECT_EQ(game.gui().MoveCounter(), 3) << state;
    }
}

TEST(GameClock, StopsWhenTheGameIsOverEvenInPlayState) {
    PlayScene game;
    game.backend.RunFor(1.0);
    int before = game.gui().RemainMilliSecond();
    // Only the flag is set and the state stays as it was, which shows that the clock checks the
    // flag by itself.
    GameManager::gameOver = true;
    game.backend.RunFor(1.0);
    EXPECT_EQ(game.gui().RemainMilliSecond(), before);
}

TEST(ScoreAndMoves, LabelsShowPlainDecimalsAndTheCounterStopsAtZero) {
    PlayScene game;
    EXPECT_EQ(PlayScene::Text(game.gui().moveCounterTxt), "5") << "the scene's own text before the first move";
    std::vector<std::string> shown;
    // Seven moves from 5 go two past the end. The last two passes ask for -1, and both the label
    // and the counter stay at 0.
    for (int move = 0; move < 7; ++move) {
        game.gui().SetMoveCounter(game.gui().MoveCounter() - 1);
        shown.push_back(PlayScene::Text(game.gui().moveCounterTxt));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"4", "3", "2", "1", "0", "0", "0"}));
    EXPECT_EQ(game.gui().MoveCounter(), 0);
    game.backend.Frame();
    EXPECT_EQ(game.state(), GameManager::PLAY_STATE) << "running out of moves never ends the game";

    // The first element names its type because the braced ones after it cannot be deduced. The
    // large value would show any digit grouping, and the negative one shows that a score, unlike
    // the move counter, is not held at zero.
    for (auto [value, text] : {std::pair{0, "0"}, {1234567, "1234567"}, {-40, "-40"}}) {
        game.gui().SetScore(value);
        EXPECT_EQ(game.gui().Score(), value);
        EXPECT_EQ(PlayScene::Text(game.gui().scoreTxt), text);
    }
}
