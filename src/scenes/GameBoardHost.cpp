#include "scenes/GameBoardHost.h"

#include "engine/Engine.h"
#include "engine/SceneManager.h"
#include "hearts_items/ItemManager.h"
#include "play/GUIManager.h"
#include "play/PlayFeedback.h"
#include "shell/GameManager.h"
#include "shell/SFXManager.h"

bool GameBoardHost::IsPlaying() const { return GameManager::Instance()->iPlayState == GameManager::PLAY_STATE; }

void GameBoardHost::PlaySound(Clip clip) { SFXManager::Instance()->PlaySFX(clip); }

void GameBoardHost::MoveMade() {
    GUIManager* gui = GUIManager::Instance();
    gui->SetMoveCounter(gui->MoveCounter() - 1);
}

void GameBoardHost::ColumnCredited(const ColumnCredit& credit, int combo, Vec2 where) {
    GUIManager* gui = GUIManager::Instance();
    if (credit.clearCount) gui->SetClearCount(*credit.clearCount);
    gui->SetScore(gui->Score() + credit.points);
    // Looked up, never made: a scene built without the feedback layer shows nothing; nor is
    // it looked for where nobody sees the frames (the search walks the scene).
    if (!Engine::Current().framesSeen) return;
    if (auto* shown = Engine::Current().Scenes().FindActive<PlayFeedback>())
        shown->Credited(where, credit.points, combo, credit.clearCount ? gui->LastBonus() : 0);
}

SceneObject* GameBoardHost::EffectTarget() const { return GUIManager::Instance()->imageTimerBarCenter.Get(); }

int GameBoardHost::ShufflesInHand() const {
    // Looked up, never made: a board shown without the item has none in hand.
    auto* item = Engine::Current().Scenes().FindActive<ItemManager>();
    return item ? item->itemAmount : 0;
}
