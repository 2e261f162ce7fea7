// Placeholder bodies until the scene flow lands.
#include "shell/GameManager.h"

void GameManager::OnCreate() { bPopup = false; }
void GameManager::OnSceneLoaded(const std::string& sceneName) { currentScene = sceneName; }
void GameManager::OnStart() {}
void GameManager::OnFrame() {}
void GameManager::PlayGame() {}
void GameManager::ReplayAfterAD() {}
void GameManager::ToMenuAfterAD() {}
void GameManager::ReloadScene() {}
void GameManager::OnMoreAppButtonPressed() {}
void GameManager::ExitGame() {}
void GameManager::OnMusicButtonPressed() {}
void GameManager::OnSoundButtonPressed() {}
void GameManager::UseMixItem() {}
void GameManager::LoadItemsInfo() {}
void GameManager::SaveItemsInfo() {}
void GameManager::ShowAd() {}
void GameManager::AfterAd() {}
void GameManager::ReturnToMenuAfterAD() {}
void GameManager::ReturnToMenu() {}
void GameManager::LoadScene(const std::string&) {}
void GameManager::ActivateScene() {}
