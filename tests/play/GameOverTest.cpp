// The time-out, the wait for the board to settle, the game-over panel and the best score.
#include <gtest/gtest.h>

#include <optional>

#include "play/PlayScene.h"
#include "support/LogCapture.h"

namespace {
// Stores a best score the way an earlier game would have.
std::function<void()> StoredBest(int best) {
    // The PlayScene constructor runs this after its class-wide reset and before the scene loads.
    // HighScore goes back to 0 after the save, so a best shown by the HUD has to be read from the
    // store.
    return [best] {
        SaveData::HighScore = best;
        SaveData::SaveHighScore();
        SaveData::HighScore = 0;
    };
}

// LoadHighScore writes into SaveData::HighScore, so the value in memory is set aside and swapped
// back: with 501 in memory and 500 stored, saved ends at 500 and HighScore at 501. Without the key
// the answer is nullopt, which differs from a stored 0.
std::optional<int> StoredBestInStore() {
    if (!Preferences::Active().HasKey(SaveData::kHighScoreGroup)) return std::nullopt;
    int saved = SaveData::HighScore;
    SaveData::LoadHighScore();
    std::swap(saved, SaveData::HighScore);
    return saved;
}

// Game time from now until the panel shows.
double SecondsUntilPanel(PlayScene& game) {
    // The count starts at the call, so call it when the wait should begin. After 5 s without a
    // panel the check fails but the test goes on.
    double start = Time::Now();
    EXPECT_TRUE(game.backend.RunUntil([&] { return game.panelShown(); }, 5.0));
    return Time::Now() - start;
}
}  // namespace

TEST(TimeOut, EmptiesTheBarStopsInputAndStartsTheGameOverOnce) {
    PlayScene game(1);
    ASSERT_TRUE(game.RunToTimeOut());
    EXPECT_EQ(game.state(), GameManager::WAIT_STATE);
    EXPECT_EQ(game.gui().RemainMilliSecond(), 0);
    EXPECT_FLOAT_EQ(game.fill(), 0.0f);
    EXPECT_FLOAT_EQ(game.overlayWidth(), 0.0f);
    EXPECT_FALSE(game.panelShown());
    EXPECT_FALSE(GameManager::gameOver);

    double wait = SecondsUntilPanel(game);
    // At 50 frames a second two frames are 0.04 s, so the panel has to come between 0.25 and 0.29
    // s after the time-out frame.
    EXPECT_GE(wait, 0.25);
    EXPECT_LE(wait, 0.25 + 2.0 / PlayScene::FPS) << "the board is at rest: 0.25 s after the next frame";
    EXPECT_TRUE(GameManager::gameOver);
    EXPECT_EQ(game.state(), GameManager::WAIT_STATE);

    // A second game-over routine would bring the panel back.
    game.gui().gameOverPanel->SetActive(false);
    game.backend.RunFor(3.0);
    EXPECT_FALSE(game.panelShown());
    EXPECT_EQ(game.gui().RemainMilliSecond(), 0);
}

TEST(TimeOut, PanelWaitsForARunningCascadeAndShowsItsPoints) {
    PlayScene game(1);
    game.backend.Frame();  // the board starts (a new board is at rest)
    game.gui().SetScore(300);
    BusyCount::Hold cascade = BoardManager::IsMatching.Take();  // as a running clear pass holds it
    ASSERT_TRUE(game.RunToTimeOut());

    // Eight times the wait of a board at rest, so a panel timed from the time-out alone would be
    // up by now.
    game.backend.RunFor(2.0);
    EXPECT_FALSE(game.panelShown()) << "the board is still clearing";
    // The cascade's refills still score after the time-out, but the clock stays empty.
    game.gui().SetScore(game.gui().Score() + 60);
    game.backend.Frame();
    EXPECT_EQ(game.gui().RemainMilliSecond(), 0);
    EXPECT_EQ(game.state(), GameManager::WAIT_STATE);

    cascade.Release();
    // Measured from the release: the 0.25 s begin when the board settles, and the 2 s already
    // waited do not count towards them. The score is read afterwards, so 300 + 60 shows as 360.
    double wait = SecondsUntilPanel(game);
    EXPECT_GE(wait, 0.25);
    EXPECT_LE(wait, 0.25 + 2.0 / PlayScene::FPS);
    EXPECT_EQ(PlayScene::Text(game.gui().yourScore), "360");
    EXPECT_EQ(PlayScene::Text(game.gui().scoreTxt), "360");
}

TEST(BestScore, StoredOnlyWhenBeatenAndShownOnTheNextGame) {
    struct Case {
        std::optional<int> stored;
        int score;
        const char* caption;
        const char* best;
        std::optional<int> storedAfter;
    };
    // A best must be beaten, not equalled: 500 against 500 stays "Best:" and 501 becomes "New
    // Best:". A missing best counts as 0, so a score of 0 stores nothing and 40 is new.
    const Case cases[] = {
        {std::nullopt, 0, "Best:", "0", std::nullopt},
        {500, 500, "Best:", "500", 500},
        {500, 501, "New Best:", "501", 501},
        {500, 20, "Best:", "500", 500},
        {std::nullopt, 40, "New Best:", "40", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored.value_or(-1) << ", score " << c.score);
        PlayScene game(1, c.stored ? StoredBest(*c.stored) : std::function<void()>{});
        EXPECT_EQ(PlayScene::Text(game.gui().highScoreRecordTxt), "Best: " + std::to_string(c.stored.value_or(0)));
        // Whatever is in the store now is not written again unless the game beats it.
        auto before = Preferences::Active().All();
        game.gui().SetScore(c.score);
        ASSERT_TRUE(game.RunToTimeOut());
        SecondsUntilPanel(game);

        EXPECT_EQ(PlayScene::Text(game.gui().highScoreTxt), c.caption);
        EXPECT_EQ(PlayScene::Text(game.gui().highScore), c.best);
        EXPECT_EQ(PlayScene::Text(game.gui().yourScore), std::to_string(c.score));
        EXPECT_EQ(StoredBestInStore(), c.storedAfter);
        // Two nullopts compare equal too, so the rows scoring 0, 500 and 20 are the ones that need
        // the whole store unchanged.
        if (c.storedAfter == c.stored) {
            EXPECT_EQ(Preferences::Active().All(), before);
        }

        game.Load();  // replay: a fresh HUD shows the best so far
        EXPECT_EQ(PlayScene::Text(game.gui().highScoreRecordTxt), "Best: " + std::to_string(c.storedAfter.value_or(0)));
        EXPECT_EQ(game.gui().Score(), 0);
        EXPECT_EQ(game.state(), GameManager::PLAY_STATE);
        EXPECT_FALSE(GameManager::gameOver);
        EXPECT_FALSE(game.panelShown());
    }
}

TEST(BestScore, AFailedSaveStillShowsTheNewBestForThisRun) {
    LogCapture log;
    PlayScene game(1, StoredBest(100));
    game.gui().SetScore(250);
    // Set after the scene has loaded, so the 100 was saved without the fault and the save at game
    // over is the one that meets it.
    Preferences::Active().SetFault("disk full");
    ASSERT_TRUE(game.RunToTimeOut());
    SecondsUntilPanel(game);
    EXPECT_EQ(PlayScene::Text(game.gui().highScoreTxt), "New Best:");
    EXPECT_EQ(PlayScene::Text(game.gui().highScore), "250");
    EXPECT_EQ(SaveData::HighScore, 250);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "SaveData.SaveHiScore : Failed (disk full)"));
}

TEST(GameOverPanel, ReplayStartsAFreshGameAndMenuLeavesForTheMenu) {
    struct Case {
        const char* button;
        const std::string& scene;
    };
    for (Case c : {Case{"ReplayButton", kGameScene}, Case{"MenuButton", kMenuScene}}) {
        PlayScene game(1);
        game.gui().SetScore(80);
        ASSERT_TRUE(game.RunToTimeOut());
        SecondsUntilPanel(game);
        // Replay loads a scene of the same name, so ActiveName alone would match before the tap
        // took effect. This reference turns false once the old HUD is gone, which shows that the
        // scene was replaced.
        Ref<SceneObject> finishedHud = &game.gui().Object();
        SceneObject* button = game.gui().gameOverPanel->FindChild(c.button);
        ASSERT_NE(button, nullptr) << c.button;

        game.backend.Tap(*button);
        auto& scenes = game.backend.engine().Scenes();
        EXPECT_TRUE(game.backend.RunUntil(
            [&] { return !finishedHud && scenes.ActiveName() == c.scene; }, 10.0))
            << c.button;
        // The 80 points beat an empty store, so the new HUD shows them as the best.
        if (c.scene == kGameScene) {
            EXPECT_EQ(game.gui().Score(), 0);
            EXPECT_EQ(game.state(), GameManager::PLAY_STATE);
            EXPECT_EQ(PlayScene::Text(game.gui().highScoreRecordTxt), "Best: 80");
        }
    }
}
