/*
 * Scenes are registered on a headless backend and loaded by name, each load replacing the live
 * scene and its objects. The tests then look at what static access finds afterwards: the new
 * scene's instance, one made on demand, or class-wide flags that a new manager resets or leaves.
 */
#include <gtest/gtest.h>

#include "backends/headless/HeadlessBackend.h"
#include "common/qvfSingleton.h"
#include "engine/Scene.h"
#include "shell/GameManager.h"

namespace {
class Probe : public qvfSingleton<Probe> {
public:
    int tag = 0;
};
}  // namespace

TEST(Singleton, FindsTheLiveSceneInstanceAfterEveryUnloadOrMakesANamedOne) {
    HeadlessBackend backend;
    auto& scenes = backend.engine().Scenes();
    scenes.Register("WithProbe", [](Scene& s) { s.CreateObject("p").Add<Probe>().tag = 1; });
    scenes.Register("Empty", [](Scene&) {});

    scenes.LoadNow("WithProbe");
    EXPECT_EQ(Probe::Instance()->tag, 1);
    scenes.LoadNow("WithProbe");
    Probe* second = Probe::Instance();
    EXPECT_EQ(second->tag, 1);
    // Both loads give tag 1, so the tag alone could not reveal a stale pointer; the address can.
    EXPECT_EQ(second, scenes.Active()->FindActive<Probe>()) << "the new scene's instance, not the destroyed one";

    scenes.LoadNow("Empty");
    Probe* made = Probe::Instance();
    // A scene-built probe has tag 1, so 0 means this one was newly made.
    EXPECT_EQ(made->tag, 0);
    EXPECT_EQ(made->Object().name, "Probe");
    EXPECT_EQ(Probe::Instance(), made);
}

TEST(PlayState, NewGameManagerWaitsAndClearsThePopupFlagButNotGameOver) {
    HeadlessBackend backend;
    auto& scenes = backend.engine().Scenes();
    scenes.Register("S", [](Scene& s) { s.CreateObject("gm").Add<GameManager>(); });
    scenes.LoadNow("S");
    // Static flags outlive the scene, so after the reload only the new manager can have cleared
    // this one.
    GameManager::bPopup = true;
    GameManager::gameOver = true;
    GameManager::Instance()->iPlayState = GameManager::PLAY_STATE;
    scenes.LoadNow("S");
    EXPECT_EQ(GameManager::Instance()->iPlayState, GameManager::WAIT_STATE);
    EXPECT_FALSE(GameManager::bPopup);
    EXPECT_TRUE(GameManager::gameOver) << "game over outlives the scene until the next game starts";
    EXPECT_FALSE(GameManager::Instance()->funcHidePopup);
}
