/*
 * Puts the shell's controls on the Game scene's canvas. The managers come first, because the later
 * builders store pointers in the shell that BuildManagers returns.
 */
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "hearts_items/ItemManager.h"
#include "scenes/GameScene.h"
#include "scenes/ShellParts.h"
#include "shell/GameManager.h"

using namespace shellparts;

void BuildGameShell(Scene& scene, SceneObject& canvas) {
    GameManager& shell = BuildManagers(scene);
    BuildLogos(scene, canvas, shell, {-420, 890, 0});
    BuildSwitches(scene, canvas, shell, {330, 620, 0});
    BuildLeaderboardButton(scene, canvas, shell, {330, 870, 0});

    ItemManager& item = BuildItemNode(scene, canvas, shell, {-420, 780, 0});
    // BuildItemNode has just set mixItemManager, which is dereferenced here as the button's
    // parent.
    AnimatedButton& shuffle = BuildButton(scene, "ShuffleButton", *shell.mixItemManager, {170, 0, 0}, {130, 130}, "button_shuffle");
    shuffle.onClick.Add([&shell] { shell.UseMixItem(); });
    BuildItemPopup(scene, canvas, item);
    BuildFader(scene, canvas, shell);
}
