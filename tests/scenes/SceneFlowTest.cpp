// The scene flow through the real Menu and Game scenes: start-up, fades, the back key in every
// scene and state, the after-game choices, and changes of scene asked for while one is pending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "play/GUIManager.h"
#include "scenes/ShellTestWorld.h"
#include "support/LogCapture.h"

namespace {

class SceneFlowTest : public ::testing::Test {
public:
    // From the Menu into a running game, through the play control.
    void StartGame() {
        world().Launch(kMenuScene);
        world().Press("PlayButton");
        ASSERT_TRUE(world().WaitForScene(kGameScene));
        ASSERT_EQ(world().Shell().iPlayState, GameManager::PLAY_STATE);
    }
    void RunToGameOver() {
        ASSERT_TRUE(world().backend.RunUntil([] { return GameManager::gameOver; }, 70));
    }
    bool QuitRequested() { return world().backend.engine().QuitRequested(); }

    ShellTestWorld& world() { return *world_; }
    // Each case of a table starts from a fresh launch.
    void Fresh(double fps = 60) {
        world_.reset();
        world_ = std::make_unique<ShellTestWorld>(fps);
    }

    LogCapture log;
    std::unique_ptr<ShellTestWorld> world_ = std::make_unique<ShellTestWorld>();
};

TEST_F(SceneFlowTest, LaunchOpensTheMenuAndRunsTheStartUp) {
    world().Launch(kMenuScene);
    EXPECT_EQ(GameManager::CurrentSceneName(), "Menu");
    EXPECT_EQ(log.Count("=== Application Startup ==="), 1u);
    EXPECT_TRUE(world().Shown("LiteLogo"));
    EXPECT_FALSE(world().Shown("RLogo"));
    EXPECT_FALSE(world().Shown("LeaderboardButton"));
    EXPECT_TRUE(world().Shown("MixItem"));
    EXPECT_EQ(world().Object("MusicButton").localPosition, (Vec3{-150, 250, 0}));
    EXPECT_EQ(world().Object("SoundButton").localPosition, (Vec3{150, 250, 0}));
    EXPECT_EQ(world().backend.audio.CountOf("music"), 1u);
    EXPECT_EQ(world().backend.audio.looping.size(), 1u);
    EXPECT_TRUE(MyAD::bInitAds);
    EXPECT_EQ(world().Shell().iPlayState, GameManager::WAIT_STATE);
}

// A fade is 25 steps of 0.04 alpha, each due fadeSpeed (0.02 s) of game time after the one
// before, at any frame rate: a frame longer than that takes every step that fell due within
// it, so the fade lasts 0.5 s on a slow device too. The new scene comes only once the 25th
// step's time is over, and opens behind the opaque fader, which lifts the same way.
TEST_F(SceneFlowTest, FadesLastTwentyFiveStepsOfTheirTimeAtAnyFrameRate) {
    const int kSteps = 25;
    auto alphaAfter = [](int steps, float from, float step) {
        for (int i = 0; i < steps; ++i) from += step;  // in floats, as the fade adds them
        return from;
    };
    // The steps due by game time `now` of a fade that began at `start`.
    auto stepsDue = [&](double start, double now) {
        const double period = world().Shell().fadeSpeed;
        return std::min(kSteps, 1 + static_cast<int>(std::floor((now - start) / period + 1e-6)));
    };
    for (double fps : {60.0, 10.0}) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        Fresh(fps);
        world().Launch(kMenuScene);
        EXPECT_FALSE(world().Shown("Fader")) << "the first scene at launch shows at once";
        world().backend.Tap(world().Object("PlayButton"));
        ASSERT_TRUE(world().backend.RunUntil([&] { return world().Shown("Fader"); }, 1));
        const double out = Time::Now();
        const double fade = kSteps * static_cast<double>(world().Shell().fadeSpeed);
        while (world().ActiveName() == kMenuScene) {
            ASSERT_LT(Time::Now() - out, fade - 1e-6) << "the new scene waits for the 25th step's time";
            EXPECT_FLOAT_EQ(world().FaderAlpha(), alphaAfter(stepsDue(out, Time::Now()), 0, 0.04f)) << Time::Now() - out;
            world().backend.Frame();
        }
        EXPECT_LT(Time::Now() - out, fade + 1 / fps) << "and comes in the first frame after it";

        const double in = Time::Now();
        while (world().Shown("Fader")) {
            ASSERT_LT(Time::Now() - in, fade - 1e-6);
            EXPECT_FLOAT_EQ(world().FaderAlpha(), alphaAfter(stepsDue(in, Time::Now()), 1, -0.04f)) << Time::Now() - in;
            world().backend.Frame();
        }
        EXPECT_LT(Time::Now() - in, fade + 1 / fps);
        EXPECT_LE(world().FaderAlpha(), 0.0f);
    }
}

// On a slow device the game's clock, which runs from the Game scene's start, has lost no more
// than the fade-in's half second when the board can first be played.
TEST_F(SceneFlowTest, AGameOnASlowDeviceStartsWithNearlyAllItsClock) {
    Fresh(10);
    StartGame();
    EXPECT_GE(GUIManager::Instance()->RemainMilliSecond(), 60000 - 500 - 100);
}

// The back key in each scene and state.
TEST_F(SceneFlowTest, BackKeyInEachSceneAndState) {
    enum class Then { Quits, ClosesPopup, ReturnsToMenu };
    struct Case {
        const char* where;
        std::function<void(SceneFlowTest&)> arrange;
        Then then;
    };
    const std::vector<Case> cases = {
        {"Menu", [](SceneFlowTest& t) { t.world().Launch(kMenuScene); }, Then::Quits},
        {"Menu with the item popup open",
         [](SceneFlowTest& t) {
             t.world().Launch(kMenuScene);
             t.world().Press("GetItemsButton");
         },
         Then::ClosesPopup},
        {"Game, playing", [](SceneFlowTest& t) { t.StartGame(); }, Then::ReturnsToMenu},
        {"Game, game over",
         [](SceneFlowTest& t) {
             t.StartGame();
             t.RunToGameOver();
         },
         Then::ReturnsToMenu},
        {"Game with the item popup open",
         [](SceneFlowTest& t) {
             t.StartGame();
             Preferences::Active().SetInt("Mix", 0);
             t.world().Shell().LoadItemsInfo();
             t.world().Press("ShuffleButton");
             ASSERT_EQ(t.world().Shell().iPlayState, GameManager::SHOP_STATE);
         },
         Then::ClosesPopup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        Fresh();
        c.arrange(*this);
        if (HasFatalFailure()) return;
        const std::string scene = world().ActiveName();
        const int adsBefore = MyAD::showInterstitialAd;
        const bool playing = world().Shell().iPlayState == GameManager::PLAY_STATE;

        world().Key(Key::Escape);
        switch (c.then) {
            case Then::Quits: EXPECT_TRUE(QuitRequested()); break;
            case Then::ClosesPopup:
                EXPECT_FALSE(world().Shown("ItemPopup"));
                EXPECT_FALSE(GameManager::bPopup);
                world().backend.RunFor(2);
                EXPECT_EQ(world().ActiveName(), scene);
                EXPECT_FALSE(QuitRequested());
                if (scene == kGameScene) {
                    EXPECT_EQ(world().Shell().iPlayState, GameManager::PLAY_STATE);
                }
                break;
            case Then::ReturnsToMenu:
                // Clock and board stop in the frame of the key, before any advertisement.
                EXPECT_EQ(world().Shell().iPlayState, GameManager::WAIT_STATE);
                if (playing) {
                    const int remain = GUIManager::Instance()->RemainMilliSecond();
                    world().backend.Frames(5);
                    EXPECT_EQ(GUIManager::Instance()->RemainMilliSecond(), remain);
                }
                EXPECT_EQ(MyAD::showInterstitialAd, adsBefore + 1);
                EXPECT_TRUE(world().WaitForScene(kMenuScene));
                EXPECT_FALSE(QuitRequested());
                break;
        }
    }
}

TEST_F(SceneFlowTest, EscapeAndBackspaceInOneFrameAreHandledOnce) {
    // Handled twice, the second release would leave the game after the first closed the popup.
    StartGame();
    Preferences::Active().SetInt("Mix", 0);
    world().Shell().LoadItemsInfo();
    world().Press("ShuffleButton");
    ASSERT_TRUE(GameManager::bPopup);

    world().backend.KeyUp(Key::Escape);
    world().backend.KeyUp(Key::Backspace);
    world().backend.Frame();
    world().backend.RunFor(1.5);
    EXPECT_FALSE(GameManager::bPopup);
    EXPECT_EQ(world().ActiveName(), kGameScene);
    EXPECT_EQ(world().Shell().iPlayState, GameManager::PLAY_STATE);
    EXPECT_EQ(MyAD::showInterstitialAd, 0);
}

TEST_F(SceneFlowTest, ASecondBackKeyDuringTheFadeToTheMenuQuits) {
    StartGame();
    world().Key(Key::Escape);
    world().backend.Frames(10);
    ASSERT_EQ(world().ActiveName(), kGameScene);  // still fading
    EXPECT_EQ(GameManager::CurrentSceneName(), "Menu");
    world().Key(Key::Backspace);
    EXPECT_TRUE(QuitRequested());
}

// Every after-game choice goes through one advertisement opportunity; replay gives a new game.
TEST_F(SceneFlowTest, AfterGameChoicesLoadTheirSceneAndReplayStartsAFreshGame) {
    struct Case {
        const char* choice;
        std::function<void(ShellTestWorld&)> choose;
        std::string scene;
    };
    const std::vector<Case> cases = {
        {"replay control", [](ShellTestWorld& w) { w.Press("ReplayButton"); }, kGameScene},
        {"menu control", [](ShellTestWorld& w) { w.Press("MenuButton"); }, kMenuScene},
        {"reload by a fresh shell", [](ShellTestWorld& w) { w.Shell().ReloadScene(); }, kGameScene},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        Fresh();
        StartGame();
        GUIManager::Instance()->SetScore(480);
        GUIManager::Instance()->SetMoveCounter(2);
        RunToGameOver();
        world().backend.RunFor(0.5);
        Ref<SceneObject> oldShell = &world().Object("GameManager");

        c.choose(world());
        ASSERT_TRUE(world().backend.RunUntil([&] { return !oldShell; }, 3));
        EXPECT_EQ(world().ActiveName(), c.scene);
        EXPECT_EQ(MyAD::showInterstitialAd, 1);
        if (c.scene == kGameScene) {
            GUIManager& gui = *GUIManager::Instance();
            EXPECT_EQ(gui.RemainMilliSecond(), gui.GAME_TIME * 1000);
            EXPECT_EQ(gui.Score(), 0);
            EXPECT_EQ(gui.MoveCounter(), 5);
            EXPECT_FALSE(GameManager::gameOver);
            EXPECT_EQ(world().Shell().iPlayState, GameManager::PLAY_STATE);
        }
        EXPECT_TRUE(world().WaitForScene(c.scene));
    }
}

TEST_F(SceneFlowTest, MenuControlsOpenTheStorePageAndQuit) {
    world().Launch(kMenuScene);
    world().Press("MoreAppsButton");
    EXPECT_EQ(world().backend.links.opened, std::vector<std::string>{world().Shell().moreAppsLink});
    EXPECT_EQ(world().Shell().moreAppsLink.rfind("market://search?q=pub:", 0), 0u);
    EXPECT_FALSE(QuitRequested());
    world().Press("ExitButton");
    EXPECT_TRUE(QuitRequested());
}

TEST_F(SceneFlowTest, ANewShellStartsWaitingWithNoPopupEvenIfTheLastSceneLeftOneOpen) {
    StartGame();
    Preferences::Active().SetInt("Mix", 0);
    world().Shell().LoadItemsInfo();
    world().Press("ShuffleButton");
    ASSERT_TRUE(GameManager::bPopup);
    world().Shell().ToMenuAfterAD();
    ASSERT_TRUE(world().WaitForScene(kMenuScene));
    EXPECT_FALSE(GameManager::bPopup);
    EXPECT_EQ(world().Shell().iPlayState, GameManager::WAIT_STATE);
    EXPECT_FALSE(world().Shell().funcHidePopup);
}

// A change of scene asked for while another is pending (or while the scene still fades in)
// ends in exactly the newest scene with the fader gone, and the game stays playable.
TEST_F(SceneFlowTest, AChangeOfSceneAskedForWhileOneIsPendingEndsInTheNewestWithAClearFader) {
    struct Case {
        const char* when;
        std::function<void(SceneFlowTest&)> act;
        std::string ends;
    };
    const std::vector<Case> cases = {
        {"back key during the fade into a game",
         [](SceneFlowTest& t) {
             t.world().Launch(kMenuScene);
             t.world().Press("PlayButton");
             t.world().backend.Frames(12);
             ASSERT_EQ(t.world().ActiveName(), kMenuScene);
             t.world().Key(Key::Escape);
         },
         kMenuScene},
        {"replay while the game still fades in",
         [](SceneFlowTest& t) {
             t.world().Launch(kMenuScene);
             t.world().Press("PlayButton");
             ASSERT_TRUE(t.world().backend.RunUntil([&] { return t.world().ActiveName() == kGameScene; }, 2));
             t.world().backend.Frames(10);
             ASSERT_TRUE(t.world().Shown("Fader"));
             t.world().Shell().ReplayAfterAD();
         },
         kGameScene},
        {"menu asked for during the replay's fade",
         [](SceneFlowTest& t) {
             t.StartGame();
             t.world().Shell().ReplayAfterAD();
             t.world().backend.Frames(16);
             t.world().Shell().ToMenuAfterAD();
         },
         kMenuScene},
        {"back key during the replay's fade",
         [](SceneFlowTest& t) {
             t.StartGame();
             t.world().Shell().ReplayAfterAD();
             t.world().backend.Frames(16);
             t.world().Key(Key::Escape);
         },
         kMenuScene},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Fresh();
        c.act(*this);
        if (HasFatalFailure()) return;
        int activations = 0;
        Ref<SceneObject> shell = &world().Object("GameManager");
        ASSERT_TRUE(world().backend.RunUntil(
            [&] {
                if (!shell) ++activations, shell = &world().Object("GameManager");
                return activations > 0 && world().ActiveName() == c.ends && !world().Shown("Fader");
            },
            5));
        world().backend.RunFor(2);
        EXPECT_EQ(activations, 1);
        EXPECT_EQ(world().ActiveName(), c.ends);
        EXPECT_FALSE(world().Shown("Fader"));
        EXPECT_FALSE(QuitRequested());
    }
}

}  // namespace
