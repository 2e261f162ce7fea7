// Bonus time for refilled columns: single-precision credit rounded up, halved in the score
// band 6801..8299 of every ten thousand, and never above a full bar.
#include <gtest/gtest.h>

#include "play/PlayScene.h"

namespace {
// The milliseconds a clear count adds at this score, seen on the clock at the next frame.
int BonusSeen(PlayScene& game, int score, float clearCount) {
    game.gui().SetScore(score);
    int before = game.gui().RemainMilliSecond();
    game.gui().SetClearCount(clearCount);
    game.backend.Frame();
    return game.gui().RemainMilliSecond() - before + PlayScene::FRAME_MS;
}
}  // namespace

TEST(BonusTime, HalvedInTheBandAndRoundedUpInSinglePrecision) {
    struct Case {
        int score;
        float clearCount;
        int bonus;
    };
    const Case cases[] = {
        {120, 3.0f, 450},   {6800, 3.0f, 450},     {6801, 3.0f, 225},  {8299, 3.0f, 225},
        {8300, 3.0f, 450},  {16801, 3.0f, 225},    {-7000, 3.0f, 450},  // the remainder keeps the sign
        {7000, 6.5f, 488},  {0, 5.7000003f, 856},  {0, 1.0f, 150},     {0, 0.0f, 0},
    };
    PlayScene game;
    game.backend.RunFor(20.0);  // room below a full bar for every bonus
    for (const Case& c : cases)
        EXPECT_EQ(BonusSeen(game, c.score, c.clearCount), c.bonus) << "score " << c.score << ", clear count " << c.clearCount;
}

TEST(BonusTime, NeverLiftsTheClockAboveAFullBar) {
    PlayScene game;
    game.backend.RunFor(0.2);
    ASSERT_EQ(game.gui().RemainMilliSecond(), 59800);
    game.gui().SetScore(120);
    game.gui().SetClearCount(3.0f);  // 450 ms, of which only 200 fit
    game.backend.Frame();
    EXPECT_EQ(game.gui().RemainMilliSecond(), 60000 - PlayScene::FRAME_MS) << "full at the moment of the clear";
    EXPECT_LE(game.fill(), 1.0f);
    EXPECT_LE(game.overlayWidth(), 978.0f);

    // A full bar earns nothing more, also after a pause.
    game.gui().SetClearCount(10.0f);
    game.backend.Frame();
    EXPECT_EQ(game.gui().RemainMilliSecond(), 60000 - PlayScene::FRAME_MS);
    game.backend.Focus(false);
    game.backend.RunFor(1.0);
    game.backend.Focus(true);
    game.backend.RunFor(1.0);
    int afterPause = game.gui().RemainMilliSecond();
    game.gui().SetClearCount(10.0f);
    game.backend.Frame();
    EXPECT_EQ(game.gui().RemainMilliSecond(), 60000 - PlayScene::FRAME_MS);
    EXPECT_GT(game.gui().RemainMilliSecond(), afterPause);
}
