#pragma once
// The real Game scene on the headless back end at 50 frames a second, so that every frame is
// exactly 20 ms of clock, with an in-memory store and the class-wide game state reset.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/ClassWide.h"
#include "engine/RunContext.h"
#include "engine/Scene.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/ui/LayoutRect.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "persistence/SaveData.h"
#include "play/GUIManager.h"
#include "scenes/GameScene.h"
#include "scenes/SceneNames.h"
#include "shell/GameManager.h"

class PlayScene {
public:
    static constexpr int FPS = 50;
    static constexpr int FRAME_MS = 1000 / FPS;

    // prepareStore runs on the fresh store before the scene loads (a stored best, say).
    explicit PlayScene(int gameTime = 60, const std::function<void()>& prepareStore = {}) {
        ClassWide::ResetAll();
        if (prepareStore) prepareStore();
        RegisterGameScenes(backend.engine().Scenes());
        backend.engine().Scenes().Register(kGameScene, [gameTime](Scene& scene) {
            BuildGameScene(scene);
            scene.FindActive<GUIManager>()->GAME_TIME = gameTime;
        });
        Load();
    }
    ~PlayScene() { backend.engine().Scenes().Unload(); }
    PlayScene(const PlayScene&) = delete;
    PlayScene& operator=(const PlayScene&) = delete;

    void Load() { backend.engine().Scenes().LoadNow(kGameScene); }

    GUIManager& gui() { return *GUIManager::Instance(); }
    int state() { return GameManager::Instance()->iPlayState; }
    float fill() { return gui().imageTimerBar->fill; }
    float overlayWidth() { return gui().imageTimerBarEffectRoot->Object().Find<LayoutRect>()->size.x; }
    float overlayHeight() { return gui().imageTimerBarEffectRoot->Object().Find<LayoutRect>()->size.y; }
    bool panelShown() { return gui().gameOverPanel->IsActive(); }
    static std::string Text(const Ref<TextLabel>& label) { return label->text; }

    // Runs until the clock has run out; the frame of the time-out is the last one run.
    bool RunToTimeOut() {
        return backend.RunUntil([this] { return state() != GameManager::PLAY_STATE; }, gui().GAME_TIME + 5.0);
    }

private:
    RunContext run_;  // made before the engine, which runs in it; its store is the fresh one

public:
    HeadlessBackend backend{FPS};
};
