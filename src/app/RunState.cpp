#include "app/RunState.h"

#include "board/BoardManager.h"
#include "board/EffectTile.h"
#include "board/Tile.h"
#include "hearts_items/HeartRechargeManager.h"
#include "persistence/SaveData.h"
#include "services/MyAD.h"
#include "shell/GameManager.h"

void ResetRunState() {
    SaveData::SaveDate = "(non)";
    SaveData::HighScore = 0;
    SaveData::MusicOnOff = "ON";
    SaveData::SFXOnOff = "ON";
    GameManager::gameOver = false;
    GameManager::bPopup = false;
    GameManager::afterAdCount = 0;
    MyAD::popupRequestCount = 0;
    BoardManager::IsShifting = false;
    BoardManager::IsMatching = false;
    BoardManager::tilesize = 0;
    BoardManager::combo = 0;
    BoardManager::onColumnCredited = nullptr;
    EffectTile::target = nullptr;
    Tile::swapTile = nullptr;
    Tile::bNewMouseDown = false;
    HeartRechargeManager::m_RechargeRemainTime = 0;
    MyAD::ForgetRun();
}
