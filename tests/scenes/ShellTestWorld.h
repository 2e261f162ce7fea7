#pragma once
// The game's real scenes on the headless back end, with an in-memory store, a wall clock that
// moves with the virtual clock (and can be jumped, as if the game had been closed), and the
// class-wide game state reset. Controls are found by their object names and pressed with real
// taps.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "backends/headless/HeadlessBackend.h"
#include "board/BoardManager.h"
#include "engine/ClassWide.h"
#include "engine/Scene.h"
#include "engine/prefs/PreferenceStore.h"
#include "engine/time/WallClock.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/SaveData.h"
#include "scenes/SceneNames.h"
#include "services/MyAD.h"
#include "shell/GameManager.h"

class ShellTestWorld {
public:
    static constexpr std::int64_t kStartUnixSeconds = 1'717'200'000;  // 2024-06-01 UTC

    explicit ShellTestWorld(double fps = 60) : backend(fps) {
        ClassWide::ResetAll();
        WallClock::SetZone(std::make_shared<FakeTimeZone>("UTC+2", 2 * 3600));
        WallClock::SetSource([this] { return (kStartUnixSeconds + jumpSeconds_) * 1'000'000 + backend.Milliseconds() * 1000; });
        RegisterGameScenes(backend.engine().Scenes());
    }
    ~ShellTestWorld() {
        backend.engine().Scenes().Unload();  // the heart manager stores its state as it goes
        WallClock::SetSource(nullptr);
        WallClock::SetZone(nullptr);
        Preferences::Install(std::move(previousStore_));
    }
    ShellTestWorld(const ShellTestWorld&) = delete;
    ShellTestWorld& operator=(const ShellTestWorld&) = delete;

    // The wall clock jumps (the game was closed for that long, or the clock was set back).
    void JumpClock(std::int64_t seconds) { jumpSeconds_ += seconds; }

    // Opens a scene at once, as at launch, and lets it start.
    void Launch(const std::string& scene = kMenuScene) {
        backend.engine().Scenes().LoadNow(scene);
        // The scene starts in the first frame, and its music the frame after: at launch it
        // shows at once, with no fade to wait for.
        backend.Frames(2);
        WaitForScene(scene);
    }
    // Runs until the scene is active, started and faded in.
    bool WaitForScene(const std::string& scene, double maxSeconds = 5) {
        return backend.RunUntil(
            [&] {
                if (ActiveName() != scene) return false;
                SceneObject* fader = Find("Fader");
                return fader && !fader->IsActiveSelf();
            },
            maxSeconds);
    }

    Scene& ActiveScene() { return *backend.engine().Scenes().Active(); }
    const std::string& ActiveName() { return backend.engine().Scenes().ActiveName(); }
    SceneObject* Find(const std::string& name) { return ActiveScene().FindObject(name); }
    SceneObject& Object(const std::string& name) {
        SceneObject* object = Find(name);
        if (!object) throw std::runtime_error("no object \"" + name + "\" in scene \"" + ActiveName() + "\"");
        return *object;
    }
    std::string Text(const std::string& name) { return Object(name).Find<TextLabel>()->text; }
    bool Shown(const std::string& name) { return Object(name).IsActive(); }
    float FaderAlpha() { return Object("Fader").Find<UiImage>()->color.a; }
    GameManager& Shell() { return *GameManager::Instance(); }

    // A real tap on a control, then long enough for its click to fire.
    void Press(const std::string& name) {
        backend.Tap(Object(name));
        backend.RunFor(0.15);
    }
    void Key(::Key key) {
        backend.KeyUp(key);
        backend.Frame();
    }

private:
    std::unique_ptr<PreferenceStore> previousStore_ = Preferences::Install(PreferenceStore::InMemory());
    std::int64_t jumpSeconds_ = 0;

public:
    HeadlessBackend backend;
};
