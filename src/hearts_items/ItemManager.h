#pragma once
// A stored, consumable item (the shuffle item "Mix"): its count, kept under the item's name
// and written after every change, and the popup offered when none is left. While the popup is
// open during a game it holds the clock.
#include <cstdint>
#include <string>

#include "common/GameConfig.h"
#include "common/qvfSingleton.h"
#include "engine/SceneObject.h"
#include "engine/ui/TextLabel.h"

class ItemManager : public qvfSingleton<ItemManager> {
public:
    // Set on the scene node.
    Ref<TextLabel> itemAmountLabel;  // optional
    std::string itemName;            // also the store key of the count
    Ref<SceneObject> popupPanel;
    Ref<TextLabel> popupTitle;  // optional: says how many are in hand
    Ref<TextLabel> popupText;   // optional: what a watched ad adds
    std::int32_t INIT_VALUE = GameConfig::ITEM_INIT_VALUE;

    std::int32_t itemAmount = 0;

    void OnCreate() override;
    void OnAppQuit() override;

    void LoadItemInfo();
    void SaveItemInfo();
    // Spends one when there is one.
    bool UseItem();
    void OnClickUseItem();
    void ShowPopup();
    void HidePopup();
    // The reward of a watched advertisement.
    void AddItem1_OK();
    void TemporaryAddItem1();
    void InitValue();

    // The popup's words for a count in hand, under the item's name.
    static std::string PopupTitle(const std::string& itemName, std::int32_t amount);
    static std::string PopupText(const std::string& itemName);

private:
    void ShowAmount();
};
