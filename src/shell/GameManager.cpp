#include "shell/GameManager.h"

#include "board/BoardManager.h"
#include "engine/ClassWide.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "hearts_items/ItemManager.h"
#include "persistence/SaveData.h"
#include "services/GamesService.h"
#include "services/MyAD.h"
#include "shell/SFXManager.h"
#include "shell/SpriteSwapper.h"

namespace {
// The class-wide values a new run starts from (see ClassWide).
[[maybe_unused]] const bool kKept = ClassWide::Keep(GameManager::gameOver, GameManager::bPopup, GameManager::afterAdCount,
                                                GameManager::currentScene);
}  // namespace

namespace {
const std::string kMenu = "Menu";

bool IsOn(const std::string& onOff) { return onOff == "ON"; }

void PlayButtonSound() { SFXManager::Instance()->PlaySFX(Clip::Button); }
}  // namespace

void GameManager::OnCreate() { bPopup = false; }

void GameManager::OnSceneLoaded(const std::string& sceneName) {
    currentScene = sceneName;
    fadeInRoutine = StartRoutine(FadeIn(faderObj, faderImg));
}

void GameManager::OnStart() {
    Log::Info("=== Application Startup ===");
    // Scores an earlier run could not send to the shared board go at the start.
    games::SceneStarted();
    SaveData::LoadOption();
    if (liteLogo) liteLogo->SetActive(true);
    if (RLogo) RLogo->SetActive(false);
    StartRoutine(SetUpMusic());
    SetUpSwitchButton(musicButton, SaveData::MusicOnOff, {-150, 250, 0});
    SetUpSwitchButton(sfxButton, SaveData::SFXOnOff, {150, 250, 0});
    if (rankingButton) rankingButton->Object().SetActive(false);
    if (mixItemManager) mixItemManager->SetActive(true);
    MyAD::Instance()->InitAD();
}

void GameManager::SetUpSwitchButton(const Ref<Button>& button, const std::string& onOff, Vec3 position) {
    if (!button) return;
    if (auto* swapper = button->Object().Find<SpriteSwapper>()) swapper->SetEnabled(IsOn(onOff));
    button->Object().localPosition = position;
}

void GameManager::OnFrame() {
    if (Keys::Released(Key::Escape) || Keys::Released(Key::Backspace)) OnBackKey();
}

void GameManager::OnBackKey() {
    if (bPopup) {
        if (funcHidePopup)
            funcHidePopup();
        else
            LoadScene(currentScene);
    } else if (CurrentSceneName() == kMenu) {
        ExitGame();
    } else {
        ReturnToMenuAfterAD();
    }
}

// --- Scene controls ---

void GameManager::PlayGame() {
    PlayButtonSound();
    LoadScene("Game");
}

void GameManager::ReplayAfterAD() {
    PlayButtonSound();
    sPlay = STATE_REPLAY;
    ShowAd();
}

void GameManager::ToMenuAfterAD() {
    PlayButtonSound();
    sPlay = STATE_TOMENU;
    ShowAd();
}

void GameManager::ReloadScene() { MyAD::Instance()->RequestPopupAds(); }

void GameManager::OnMoreAppButtonPressed() { App::OpenLink(moreAppsLink); }

void GameManager::ExitGame() { App::Quit(); }

// --- Music and sound switches ---

Routine GameManager::SetUpMusic() {
    musicAudioSource = Object().Find<AudioSource>();
    co_await Until([this] { return static_cast<bool>(musicAudioSource); });
    if (IsOn(SaveData::MusicOnOff))
        musicAudioSource->Play();
    else
        musicAudioSource->Stop();
}

void GameManager::OnMusicButtonPressed() {
    PlayButtonSound();
    SaveData::LoadOption();
    if (IsOn(SaveData::MusicOnOff)) {
        SaveData::MusicOnOff = "OFF";
        if (musicAudioSource) musicAudioSource->Stop();
    } else {
        SaveData::MusicOnOff = "ON";
        if (musicAudioSource) musicAudioSource->Play();
    }
    SaveData::SaveOption();
}

void GameManager::OnSoundButtonPressed() {
    // The click comes first, so it is heard exactly when sounds were on before the press.
    PlayButtonSound();
    SaveData::LoadOption();
    SaveData::SFXOnOff = IsOn(SaveData::SFXOnOff) ? "OFF" : "ON";
    SaveData::SaveOption();
}

// --- The shuffle item ---

void GameManager::UseMixItem() {
    ItemManager* item = mixItemManager ? mixItemManager->Find<ItemManager>() : nullptr;
    if (!item) return;
    if (item->UseItem()) {
        SFXManager::Instance()->PlaySFX(Clip::UseItem);
        BoardManager::Instance()->ResetBoardSprite();
    } else {
        PlayButtonSound();
        item->ShowPopup();
    }
}

void GameManager::LoadItemsInfo() {
    if (ItemManager* item = mixItemManager ? mixItemManager->Find<ItemManager>() : nullptr) item->LoadItemInfo();
}

void GameManager::SaveItemsInfo() {
    if (ItemManager* item = mixItemManager ? mixItemManager->Find<ItemManager>() : nullptr) item->SaveItemInfo();
}

// --- Leaving a game through the advertisement opportunity ---

void GameManager::ShowAd() { MyAD::Instance()->RequestPopupAds(); }

void GameManager::AfterAd() {
    ++afterAdCount;
    if (sPlay == STATE_REPLAY)
        LoadScene(Engine::Current().Scenes().ActiveName());
    else if (sPlay == STATE_TOMENU)
        LoadScene(kMenu);
    else
        ReturnToMenu();
}

void GameManager::ReturnToMenuAfterAD() {
    sPlay = STATE_RETURNTOMENU;
    iPlayState = WAIT_STATE;  // the clock and the board stop at once, before any advertisement
    ShowAd();
}

void GameManager::ReturnToMenu() {
    if (isReturning || currentScene == kMenu) return;
    StopAllRoutines();
    LoadScene(kMenu);
    isReturning = true;
}

// --- Scene changes ---

void GameManager::LoadScene(const std::string& sceneName) {
    // A scene that cannot load must not leave the fader over a scene that stays.
    if (!Engine::Current().Scenes().IsRegistered(sceneName)) {
        Log::Error("No scene \"" + sceneName + "\" to load");
        return;
    }
    // One change of scene at a time: a newer request replaces the pending load, and its
    // fade-out goes on from wherever the fader stands, so exactly one fade ends by letting
    // exactly the newest load in. The fade-in ends too: it would undo the fade-out step by step.
    StopRoutine(fadeInRoutine);
    StopRoutine(loadRoutine);
    StopRoutine(fadeOutRoutine);
    loadRoutine = StartRoutine(Load(sceneName));
    fadeOutRoutine = StartRoutine(FadeOut(faderObj, faderImg));
}

Routine GameManager::Load(std::string sceneName) {
    async = Engine::Current().Scenes().LoadAsync(sceneName);  // held back until ActivateScene
    currentScene = sceneName;
    const std::shared_ptr<SceneLoad> load = async;
    while (load && !load->IsDone()) co_await NextFrame{};
    isReturning = false;
}

// Each step of a fade lasts fadeSpeed of game time, however long the frames: on a slow device
// a frame takes every step that fell due within it, so a fade lasts 25 steps' time anywhere
// (and the clock of a game fading in loses no more than that).
Routine GameManager::FadeOut(Ref<SceneObject> fader, Ref<UiImage> image) {
    if (fader) fader->SetActive(true);
    Cadence steps(fadeSpeed);
    while (image && image->color.a < 1.0f) {
        image->color = image->color + fadeTransparency;
        co_await steps.Next();
    }
    ActivateScene();
}

Routine GameManager::FadeIn(Ref<SceneObject> fader, Ref<UiImage> image) {
    Cadence steps(fadeSpeed);
    while (image && image->color.a > 0.0f) {
        image->color = image->color - fadeTransparency;
        co_await steps.Next();
    }
    if (fader) fader->SetActive(false);
}

void GameManager::ActivateScene() {
    if (async) async->allowActivation = true;
}
