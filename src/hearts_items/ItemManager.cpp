/*
 * Keeps one item's count in step between memory, the store and the labels, and runs the popup that
 * goes with it. Spending and rewards change the count and then save it; a reward or a reset also
 * loads it back. ShowPopup() and HidePopup() are a pair: the first pauses a game in play and
 * leaves its hide function with the shell, the second closes the panel and clears that function.
 */
#include "hearts_items/ItemManager.h"

#include <cstdint>

#include "engine/Log.h"
#include "persistence/SaveData.h"
#include "play/GUIManager.h"
#include "shell/GameManager.h"
#include "shell/SFXManager.h"

namespace {
void Play(Clip clip) { SFXManager::Instance()->PlaySFX(clip); }
}  // namespace

void ItemManager::OnCreate() { LoadItemInfo(); }

void ItemManager::OnAppQuit() {
    Log::Info("GoodsRechargeTester: OnApplicationQuit()");
    SaveItemInfo();
}

// A negative count reads as none left, by the same test as in UseItem().
std::string ItemManager::PopupTitle(const std::string& itemName, std::int32_t amount) {
    if (amount < 1) return "No " + itemName + " left";
    return itemName + ": " + std::to_string(amount) + " in hand";
}

std::string ItemManager::PopupText(const std::string& itemName) {
    return "Watch an ad for " + std::to_string(GameConfig::ADD_NUM_OF_RESET_ITEM1) + " more " + itemName;
}

void ItemManager::ShowAmount() {
    if (itemAmountLabel) itemAmountLabel->text = std::to_string(itemAmount);
    // The popup may be open as the count changes (a watched ad), so it follows every change.
    if (popupTitle) popupTitle->text = PopupTitle(itemName, itemAmount);
    if (popupText) popupText->text = PopupText(itemName);
}

void ItemManager::LoadItemInfo() {
    itemAmount = SaveData::LoadItemInfo(itemName, GameConfig::ITEM_INIT_VALUE);
    ShowAmount();
}

void ItemManager::SaveItemInfo() { SaveData::SaveItemInfo(itemName, itemAmount); }

bool ItemManager::UseItem() {
    // Refuses before anything is changed or saved.
    if (itemAmount < 1) return false;
    itemAmount -= 1;
    ShowAmount();
    SaveItemInfo();
    return true;
}

void ItemManager::OnClickUseItem() {
    Log::Info("OnClickUse" + itemName);
    // The result is dropped: with none left the press changes nothing and opens no popup.
    UseItem();
}

void ItemManager::ShowPopup() {
    GameManager* shell = GameManager::Instance();
    GameManager::bPopup = true;
    shell->funcHidePopup = GameManager::FuncHide(this, &ItemManager::HidePopup);
    Play(Clip::Button);
    // SHOP_STATE marks that play was paused here, and HidePopup() resumes the clock only on
    // finding it; a popup opened in another state leaves the state as it is.
    if (shell->iPlayState == GameManager::PLAY_STATE) {
        GUIManager::Instance()->pauseTimer();
        shell->iPlayState = GameManager::SHOP_STATE;
    }
    shell->PausePartices();
    if (popupPanel) popupPanel->SetActive(true);
}

void ItemManager::HidePopup() {
    GameManager* shell = GameManager::Instance();
    Play(Clip::Button);
    if (shell->iPlayState == GameManager::SHOP_STATE) GUIManager::Instance()->resumeTimer();
    shell->PlayPartices();
    if (popupPanel) popupPanel->SetActive(false);
    GameManager::bPopup = false;
    shell->funcHidePopup = {};
}

void ItemManager::AddItem1_OK() {
    Play(Clip::BuySuccessed);
    TemporaryAddItem1();
}

void ItemManager::TemporaryAddItem1() {
    // A count stored near the top of its range stays there rather than wrapping below zero.
    itemAmount = itemAmount > INT32_MAX - GameConfig::ADD_NUM_OF_RESET_ITEM1 ? INT32_MAX : itemAmount + GameConfig::ADD_NUM_OF_RESET_ITEM1;
    SaveItemInfo();
    LoadItemInfo();  // the label shows what the store now holds
}

void ItemManager::InitValue() {
    // Overwrites the stored count with this object's own INIT_VALUE, which can differ from the
    // constant LoadItemInfo() passes.
    itemAmount = INIT_VALUE;
    SaveItemInfo();
    LoadItemInfo();
}
