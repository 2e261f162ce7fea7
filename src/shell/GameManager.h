#pragma once
// The application shell of a scene. This part holds what the board, the clock, the item popup
// and the scene flow share: the play state, the game-over and popup flags (class-wide, so they
// outlive scene changes), the open popup's close callback and the shuffle item's node.
#include <functional>
#include <memory>
#include <string>

#include "common/qvfSingleton.h"
#include "engine/Audio.h"
#include "engine/Math.h"
#include "engine/Routine.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiImage.h"

class GameManager : public qvfSingleton<GameManager> {
public:
    static constexpr int PLAY_STATE = 1;
    static constexpr int PAUSE_STATE = 2;
    static constexpr int WAIT_STATE = 3;
    static constexpr int SHOP_STATE = 4;

    // A parameterless callback bound to one object and one of its methods; it does nothing
    // once that object is gone.
    class FuncHide {
    public:
        FuncHide() = default;
        template <class Owner>
        FuncHide(Owner* owner, void (Owner::*method)()) : target_(owner), call_([owner, method] { (owner->*method)(); }) {}
        explicit operator bool() const { return call_ && target_; }
        void operator()() const {
            if (*this) call_();
        }

    private:
        Ref<Component> target_;
        std::function<void()> call_;
    };

    // After-ad actions.
    static inline const int STATE_REPLAY = 1000;
    static inline const int STATE_TOMENU = 1001;
    static inline const int STATE_RETURNTOMENU = 1002;

    int iPlayState = WAIT_STATE;
    static inline bool gameOver = false;
    static inline bool bPopup = false;
    // Returns from the ad opportunity in this run (the soak run checks one per request).
    static inline long afterAdCount = 0;
    // The scene last asked for (the one a replay loads again).
    static inline std::string currentScene;
    FuncHide funcHidePopup;
    Ref<SceneObject> mixItemManager;

    // Scene references and tuning, set on the scene object.
    Ref<SceneObject> faderObj;
    Ref<UiImage> faderImg;
    float fadeSpeed = 0.02f;  // seconds between fade steps
    Color fadeTransparency{0, 0, 0, 0.04f};
    Ref<AudioSource> musicAudioSource;
    Ref<Button> musicButton;
    Ref<Button> sfxButton;
    Ref<Button> rankingButton;
    Ref<SceneObject> liteLogo;
    Ref<SceneObject> RLogo;
    // The store page of the publisher's other apps: a setting.
    std::string moreAppsLink = "market://search?q=pub:Match Three Studio";

    int sPlay = STATE_REPLAY;
    bool isReturning = false;

    static const std::string& CurrentSceneName() { return currentScene; }

    void OnCreate() override;
    void OnSceneLoaded(const std::string& sceneName) override;
    void OnStart() override;
    void OnFrame() override;

    // Scene controls.
    void PlayGame();
    void ReplayAfterAD();
    void ToMenuAfterAD();
    void ReloadScene();
    void OnMoreAppButtonPressed();
    void ExitGame();
    void OnMusicButtonPressed();
    void OnSoundButtonPressed();
    void UseMixItem();
    void LoadItemsInfo();
    void SaveItemsInfo();

    void ShowAd();
    void AfterAd();
    void ReturnToMenuAfterAD();
    void ReturnToMenu();
    void LoadScene(const std::string& sceneName);
    void ActivateScene();

    // Hooks the item popup calls when it opens and closes; they have no effect.
    void PausePartices() {}
    void PlayPartices() {}

private:
    // Scene changes: the load held back until the fade-out is complete, and the fades.
    Routine Load(std::string sceneName);
    Routine FadeOut(Ref<SceneObject> fader, Ref<UiImage> image);
    Routine FadeIn(Ref<SceneObject> fader, Ref<UiImage> image);
    Routine SetUpMusic();
    void SetUpSwitchButton(const Ref<Button>& button, const std::string& onOff, Vec3 position);
    void OnBackKey();

    std::shared_ptr<SceneLoad> async;
    RoutineHandle loadRoutine;
    RoutineHandle fadeOutRoutine;
    RoutineHandle fadeInRoutine;
};
